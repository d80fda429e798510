// The about box opened from the top bar: its texts, its size, its icon, how it closes, and the
// browser control that cannot be made (as under Wine without its HTML engine): the failure is
// shown once, the box still works and the control is released.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarHost.h"
#include "app/AboutDialog.h"
#include "app/WebBrowser.h"
#include "app/WindowTopBar.h"
#include "foundation/Localization.h"
#include "tests/support/FakeDisplay.h"
#include "tests/support/ModalDialogDriver.h"

using namespace BarTesting;
using TestSupport::ModalDialogDriver;
using TestSupport::WindowText;

namespace {

std::vector<std::wstring> g_errors;
void RecordError(const wchar_t* text) {
    g_errors.push_back(text);
}

HRESULT WINAPI ClassNotRegistered(REFCLSID, REFIID, DWORD, LPFORMATETC, LPOLECLIENTSITE, LPSTORAGE, LPVOID* out) {
    *out = nullptr;
    return REGDB_E_CLASSNOTREG;
}

// A browser object that refuses in-place activation and counts what the host does with it.
class RefusingObject : public IOleObject {
public:
    LONG refs = 1;
    int closes = 0;
    IOleClientSite* site = nullptr;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleObject)) {
            *out = static_cast<IOleObject*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* s) override {
        site = s;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        ++closes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
};
RefusingObject* g_refusing = nullptr;

HRESULT WINAPI MakeRefusingObject(REFCLSID, REFIID, DWORD, LPFORMATETC, LPOLECLIENTSITE, LPSTORAGE, LPVOID* out) {
    g_refusing->AddRef();
    *out = static_cast<IOleObject*>(g_refusing);
    return S_OK;
}

struct Seen {
    bool found = false;
    std::wstring title, version;
    bool openAfterEscape = false;
    bool closedByEnter = false;
    SIZE size = {};
    bool iconShown = false;
};

class AboutDialogTest : public BarFixture {
protected:
    void SetUp() override {
        BarFixture::SetUp();
        g_errors.clear();
        // The texts of the built-in English table.
        for (const auto& text : kTexts) {
            m_oldTexts.push_back(GetLocalizedString(text.first));
            Localization::Instance().SetString(text.first, text.second);
        }
        m_presenter = WebBrowser::SetErrorPresenter(&RecordError);
    }
    void TearDown() override {
        WebBrowser::SetErrorPresenter(m_presenter);
        WebBrowser::SetObjectCreator(nullptr);
        for (size_t i = 0; i < m_oldTexts.size(); ++i)
            Localization::Instance().SetString(kTexts[i].first, m_oldTexts[i]);
        BarFixture::TearDown();
    }

    // Opens the box with the top bar's About button and looks at it from a helper thread.
    Seen OpenFromTopBar() {
        Bar bar = AddBar<WindowTopBar>(0, 0, 1000, 50);
        Seen seen;
        ModalDialogDriver driver([&](HWND dialog) {
            seen.title = WindowText(dialog);
            seen.version = WindowText(GetDlgItem(dialog, AboutDialog::kVersionLabelId));
            RECT rect = {};
            GetWindowRect(dialog, &rect);
            seen.size = {rect.right - rect.left, rect.bottom - rect.top};
            seen.iconShown = SendDlgItemMessageW(dialog, AboutDialog::kIconId, STM_GETICON, 0, 0) != 0;
            // Esc (IDCANCEL) leaves it open; Enter (IDOK) closes it.
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            seen.openAfterEscape = IsWindow(dialog) && IsWindowVisible(dialog);
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            for (int i = 0; i < 100 && IsWindow(dialog); ++i)
                Sleep(20);
            seen.closedByEnter = !IsWindow(dialog);
        });
        Click(bar, 900, 25);
        driver.Join();
        seen.found = driver.Found();
        return seen;
    }

    const std::pair<const wchar_t*, const wchar_t*> kTexts[2] = {{L"5kV-Vb-QxS.title", L"About Pellatix Pro"},
                                                                 {L"1Xt-HY-uBw.title", L"Pellatix Pro"}};
    std::vector<std::wstring> m_oldTexts;
    WebBrowser::ErrorPresenter m_presenter = nullptr;
};

} // namespace

TEST_F(AboutDialogTest, ShowsTheVersionLineAndClosesWithEnterOnly) {
    WebBrowser::SetObjectCreator(&ClassNotRegistered);
    Seen seen = OpenFromTopBar();
    ASSERT_TRUE(seen.found) << "no about box appeared";
    EXPECT_EQ(L"About Pellatix Pro", seen.title);
    EXPECT_EQ(L"Pellatix Pro Ver:1.0.0.0", seen.version);
    EXPECT_TRUE(seen.openAfterEscape);
    EXPECT_TRUE(seen.closedByEnter);
    EXPECT_TRUE(seen.iconShown);
    // No profile beside the test: 500 x 500 at 96 DPI.
    EXPECT_EQ(500, seen.size.cx);
    EXPECT_EQ(500, seen.size.cy);
    EXPECT_EQ(std::vector<std::wstring>{L"Cannot create oleObject CLSID_WebBrowser"}, g_errors);
}

TEST_F(AboutDialogTest, RefusedActivationIsShownOnceAndTheControlIsReleased) {
    RefusingObject object;
    g_refusing = &object;
    WebBrowser::SetObjectCreator(&MakeRefusingObject);
    Seen seen = OpenFromTopBar();
    g_refusing = nullptr;
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.closedByEnter);
    EXPECT_EQ(std::vector<std::wstring>{L"oleObject->DoVerb() failed"}, g_errors);
    EXPECT_EQ(1, object.refs) << "the host keeps no reference to the control";
    EXPECT_EQ(1, object.closes);
    EXPECT_EQ(nullptr, object.site);
}

TEST_F(AboutDialogTest, TheSystemControlEitherWorksOrItsFailureIsShownOnce) {
    // Whatever this machine's browser control does, the box opens, closes and tells at most once.
    Seen seen = OpenFromTopBar();
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.closedByEnter);
    EXPECT_LE(g_errors.size(), 1u);
}

TEST(AboutDialogSize, StoredSizeIsScaledAndFittedToTheWorkArea) {
    struct Case {
        float dpi;
        int width, height;
        LONG expectedWidth, expectedHeight;
    } cases[] = {
        {96.0f, 500, 500, 500, 500},
        {96.0f, 3000, 400, 1600, 400}, // wider than the work area: exactly as wide
        {144.0f, 500, 500, 750, 750},
        {144.0f, 500, 900, 750, 1000},
    };
    const RECT workArea = {0, 0, 1600, 1000};
    for (const Case& c : cases) {
        TestSupport::FakeDisplay display(c.dpi, 1600, 1000, 23);
        const SIZE size = AboutDialog::FitDialogSize(c.width, c.height, workArea);
        EXPECT_EQ(c.expectedWidth, size.cx) << c.dpi << " " << c.width;
        EXPECT_EQ(c.expectedHeight, size.cy) << c.dpi << " " << c.height;
    }
}

TEST(AboutDialogIcon, TheGroupIconGivesIts128PixelImage) {
    HICON icon = AboutDialog::LoadGroupIconResource(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(109));
    ASSERT_NE(nullptr, icon);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    EXPECT_EQ(128, bitmap.bmWidth);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    EXPECT_EQ(nullptr, AboutDialog::LoadGroupIconResource(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(4321)));
}
