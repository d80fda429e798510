// The about box opened from the top bar: its texts, its size, its icon, how it closes, and the
// browser control that cannot be made (as under Wine without its HTML engine): the failure is
// shown once, the box still works and the control is released. With a stand-in control and
// page: the box activates, sizes and navigates the control, and the browser host's event sink
// opens the page's links in windows of their own.

#include <gtest/gtest.h>

#include <exdispid.h>

#include <string>
#include <vector>

#include "BarHost.h"
#include "app/AboutDialog.h"
#include "app/WebBrowser.h"
#include "app/WindowTopBar.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "tests/support/FakeBrowserControl.h"
#include "tests/support/FakeDisplay.h"
#include "tests/support/FakeHtmlPage.h"
#include "tests/support/ModalDialogDriver.h"

using namespace BarTesting;
using TestSupport::FakeBrowserControl;
using TestSupport::FakeHtmlPage;
using TestSupport::ModalDialogDriver;
using TestSupport::WindowText;

namespace {

// Messages the browser host would have shown to the user. Global because the presenter is a plain
// function pointer and has no room for a test object; both fixtures empty it in SetUp.
std::vector<std::wstring> g_errors;
void RecordError(const wchar_t* text) {
    g_errors.push_back(text);
}

// Has the signature of OleCreate and fails as a machine without the browser control does. The out
// pointer is cleared, as COM asks of a failing creator.
HRESULT WINAPI ClassNotRegistered(REFCLSID, REFIID, DWORD, LPFORMATETC, LPOLECLIENTSITE, LPSTORAGE, LPVOID* out) {
    *out = nullptr;
    return REGDB_E_CLASSNOTREG;
}

// What the helper thread saw while the box was open. It holds copies because the dialog is gone
// when the tests look; `browserHost` is by then only a value to compare, not a usable window.
struct Seen {
    bool found = false;
    std::wstring title, version;
    bool openAfterEscape = false;
    bool closedByEnter = false;
    SIZE size = {};
    bool iconShown = false;
    HWND browserHost = nullptr;
    SIZE browserHostSize = {};
    bool browserWindowShown = false; // a window inside the browser's host
};

// Swaps in known texts and the recording presenter for each test and puts the former ones back,
// since both are shared by the whole process.
class AboutDialogTest : public BarFixture {
protected:
    void SetUp() override {
        BarFixture::SetUp();
        g_errors.clear();
        // The texts of the built-in English table.
        for (const auto& text : kTexts) {
            // The old text is read before it is replaced and stored at the same index as its key,
            // which TearDown uses to pair them again.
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
        // Must exist before the click: the box is modal, so Click does not return until it closes,
        // and only this thread can inspect and close it.
        ModalDialogDriver driver([&](HWND dialog) {
            seen.title = WindowText(dialog);
            seen.version = WindowText(GetDlgItem(dialog, AboutDialog::kVersionLabelId));
            RECT rect = {};
            GetWindowRect(dialog, &rect);
            seen.size = {rect.right - rect.left, rect.bottom - rect.top};
            // STM_GETICON gives the icon the static control holds, or 0 if none was ever set.
            seen.iconShown = SendDlgItemMessageW(dialog, AboutDialog::kIconId, STM_GETICON, 0, 0) != 0;
            seen.browserHost = GetDlgItem(dialog, AboutDialog::kBrowserHostId);
            GetWindowRect(seen.browserHost, &rect);
            seen.browserHostSize = {rect.right - rect.left, rect.bottom - rect.top};
            // The first child window of the host, null if the control made none, as when its
            // creation or activation fails.
            const HWND browserWindow = GetWindow(seen.browserHost, GW_CHILD);
            seen.browserWindowShown = browserWindow && IsWindowVisible(browserWindow);
            // Esc (IDCANCEL) leaves it open; Enter (IDOK) closes it.
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            // SendMessageW waits for the dialog's own thread to handle IDCANCEL, so a close caused
            // by it would already show here.
            seen.openAfterEscape = IsWindow(dialog) && IsWindowVisible(dialog);
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            // The modal loop takes the window down only after the IDOK handler has returned, so it
            // may outlive the message briefly. Polls for up to 100 x 20 ms, about two seconds.
            for (int i = 0; i < 100 && IsWindow(dialog); ++i)
                Sleep(20);
            seen.closedByEnter = !IsWindow(dialog);
        });
        Click(bar, 900, 25);
        // `seen` is written by the helper thread; only after the join are its values complete and
        // free of a race.
        driver.Join();
        seen.found = driver.Found();
        return seen;
    }

    // Key and replacement text of each string the tests compare: the box's title and the program
    // name that starts the version line.
    const std::pair<const wchar_t*, const wchar_t*> kTexts[2] = {{L"5kV-Vb-QxS.title", L"About Pellatix Pro"},
                                                                 {L"1Xt-HY-uBw.title", L"Pellatix Pro"}};
    std::vector<std::wstring> m_oldTexts;
    WebBrowser::ErrorPresenter m_presenter = nullptr;
};

} // namespace

TEST_F(AboutDialogTest, ShowsTheVersionLineAndClosesWithEnterOnly) {
    // Fails at creation, so no control exists at all and the box has to work with an empty host.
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
    // Comparing the whole list checks the wording and that the message came exactly once.
    EXPECT_EQ(std::vector<std::wstring>{L"Cannot create oleObject CLSID_WebBrowser"}, g_errors);
}

// The control is created here but refuses its activation, so the host already holds references
// that it must give up on the failure path.
TEST_F(AboutDialogTest, RefusedActivationIsShownOnceAndTheControlIsReleased) {
    // Declared before the box opens and alive after it has closed, so its counters show what the
    // host left behind.
    FakeBrowserControl control;
    control.refuseActivation = true;
    WebBrowser::SetObjectCreator(&FakeBrowserControl::Create);
    Seen seen = OpenFromTopBar();
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.closedByEnter);
    EXPECT_EQ(std::vector<std::wstring>{L"oleObject->DoVerb() failed"}, g_errors);
    EXPECT_EQ(0, control.References()) << "the host keeps no reference to the control";
    EXPECT_EQ(1, control.closes);
    // The host takes back its client site as well; otherwise the control would keep a pointer into
    // a host that is gone.
    EXPECT_EQ(nullptr, control.site);
}

TEST_F(AboutDialogTest, TheControlIsActivatedInItsHostSizedToItAndShownTheAboutPage) {
    FakeBrowserControl control;
    WebBrowser::SetObjectCreator(&FakeBrowserControl::Create);
    Seen seen = OpenFromTopBar();
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.closedByEnter);
    EXPECT_EQ(std::vector<std::wstring>{}, g_errors);
    EXPECT_TRUE(IsEqualCLSID(CLSID_WebBrowser, control.createdClass));
    EXPECT_EQ(OLEIVERB_INPLACEACTIVATE, control.activationVerb);
    // The control was activated with the dialog's host window as parent, not with the dialog
    // itself.
    EXPECT_EQ(seen.browserHost, control.activationParent);
    EXPECT_TRUE(seen.browserWindowShown) << "the control's window was not shown in its host";

    // The control fills its host: its rectangle at the host's origin, its extent in HIMETRIC.
    const RECT expected = {0, 0, seen.browserHostSize.cx, seen.browserHostSize.cy};
    EXPECT_TRUE(EqualRect(&expected, &control.objectRect))
        << control.objectRect.right << " x " << control.objectRect.bottom << " for a host of "
        << seen.browserHostSize.cx << " x " << seen.browserHostSize.cy;
    // OLE measures extents in hundredths of a millimetre, 2540 to the inch, so at 96 DPI 96 pixels
    // make 2540. The pixel rectangle checked above and this extent must describe the same size.
    const SIZEL extent = WebBrowser::PixelsToHiMetric(seen.browserHostSize.cx, seen.browserHostSize.cy);
    EXPECT_EQ(extent.cx, control.extent.cx);
    EXPECT_EQ(extent.cy, control.extent.cy);

    // A blank page first, then the about page beside the program, neither kept in the history.
    const std::wstring urls[] = {L"about:blank", GetModuleDirectory() + L"Resources\\About.html"};
    // ASSERT and not EXPECT, because the loop below indexes two entries.
    ASSERT_EQ(2u, control.navigations.size());
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(urls[i], control.navigations[i].url);
        // The flags travel in a VARIANT, so its type is checked along with its value.
        EXPECT_EQ(VT_I4, control.navigations[i].flagsType);
        EXPECT_EQ(navNoHistory, control.navigations[i].flags);
    }

    // Closing the box disconnects the sink and lets the control go.
    EXPECT_EQ(1, control.advises);
    EXPECT_EQ(nullptr, control.sink) << "the event sink is still advised";
    EXPECT_EQ(1, control.closes);
    EXPECT_EQ(nullptr, control.site);
    EXPECT_EQ(0, control.References()) << "references to the control were kept";
}

// No object creator is installed here, so the host uses the system's own control.
TEST_F(AboutDialogTest, TheSystemControlEitherWorksOrItsFailureIsShownOnce) {
    // Whatever this machine's browser control does, the box opens, closes and tells at most once.
    Seen seen = OpenFromTopBar();
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.closedByEnter);
    // None if the control works and one if it fails; a second message would mean that one failure
    // was reported twice.
    EXPECT_LE(g_errors.size(), 1u);
}

// The stored size is scaled by dpi / 96 first and each side is then limited to the work area by
// itself. At 144 DPI 500 x 900 becomes 750 x 1350, and the height is cut to 1000 while the width
// stays 750.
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
        // Made anew for each row, before the size is computed, because the DPI is not an argument
        // of FitDialogSize.
        TestSupport::FakeDisplay display(c.dpi, 1600, 1000, 23);
        const SIZE size = AboutDialog::FitDialogSize(c.width, c.height, workArea);
        EXPECT_EQ(c.expectedWidth, size.cx) << c.dpi << " " << c.width;
        EXPECT_EQ(c.expectedHeight, size.cy) << c.dpi << " " << c.height;
    }
}

TEST(AboutDialogIcon, TheGroupIconGivesIts128PixelImage) {
    HICON icon = AboutDialog::LoadGroupIconResource(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(109));
    ASSERT_NE(nullptr, icon);
    // GetIconInfo hands out copies of the icon's bitmaps that belong to the caller, which is why
    // they are deleted below apart from the icon.
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap = {};
    // A monochrome icon has no colour bitmap. Its mask is twice as high but just as wide, so the
    // width can be checked either way.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    EXPECT_EQ(128, bitmap.bmWidth);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    // An id without a group icon gives null, not some default icon.
    EXPECT_EQ(nullptr, AboutDialog::LoadGroupIconResource(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(4321)));
}

namespace {

// The browser host on a window of its own, with the stand-in control.
class WebBrowserHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(nullptr, m_host);
        g_errors.clear();
        m_presenter = WebBrowser::SetErrorPresenter(&RecordError);
        WebBrowser::SetObjectCreator(&FakeBrowserControl::Create);
    }
    // The browser is a local of the test body and already destroyed here, so its host window can
    // go last.
    void TearDown() override {
        WebBrowser::SetObjectCreator(nullptr);
        WebBrowser::SetErrorPresenter(m_presenter);
        DestroyWindow(m_host);
    }

    HWND m_host = nullptr;
    WebBrowser::ErrorPresenter m_presenter = nullptr;
};

// The value both top-level nodes of the page must have once the host has rewritten them.
const std::wstring kRewrittenNode = L"DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"";

} // namespace

TEST_F(WebBrowserHostTest, TheSinkTakesTheControlsEventsAndNoOthers) {
    FakeBrowserControl control;
    FakeHtmlPage page(2);
    // Given to the control before the browser is made, so the page is in place when the events are
    // fired.
    control.SetDocument(page.Document());
    WebBrowser browser(m_host);
    // The constructor creates the control and connects the sink at once. ASSERT, because firing
    // events without a sink would test nothing.
    ASSERT_TRUE(browser.HasControl());
    ASSERT_NE(nullptr, control.sink) << "no event sink advised";

    struct Case {
        DISPID event;
        HRESULT expected;
    } cases[] = {
        {DISPID_STATUSTEXTCHANGE, S_OK},
        {DISPID_COMMANDSTATECHANGE, S_OK},
        {DISPID_BEFORENAVIGATE2, S_OK},
        {DISPID_NAVIGATECOMPLETE2, S_OK},
        {DISPID_NAVIGATEERROR, S_OK},
        {DISPID_NEWWINDOW3, S_OK},
        {DISPID_NEWWINDOW2, DISP_E_MEMBERNOTFOUND},
        {DISPID_TITLECHANGE, DISP_E_MEMBERNOTFOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, control.Fire(c.event)) << "event " << c.event;
    // A call for an interface other than the events' own is refused, the document's end too.
    EXPECT_EQ(E_INVALIDARG, control.Fire(DISPID_STATUSTEXTCHANGE, IID_IDispatch));
    EXPECT_EQ(E_INVALIDARG, control.FireDocumentComplete(true, IID_IDispatch));
    // The page was never reported as loaded through the right interface, so none of the events may
    // have touched its links.
    for (const auto& link : page.LinkAttributes())
        EXPECT_TRUE(link.empty()) << "a link was changed by another event";
}

// Each row lets one call into the page fail and states how far the rewriting got. The links are
// changed only after both top-level nodes were rewritten; a failure before that leaves every link
// alone.
TEST_F(WebBrowserHostTest, TheLoadedPageOpensEveryLinkInAWindowOfItsOwnUnlessItsNodesCannotBeRewritten) {
    using Call = FakeHtmlPage::Call;
    struct Case {
        const char* name;
        Call failing;
        bool withFrame;
        // With no next sibling the first node is already done when the step to the second fails,
        // so the count is 1. Failures met on the first node give 0.
        size_t nodesRewritten; // of the two top-level nodes, in order
        bool linksRewritten;
    } cases[] = {
        {"the page", Call::None, true, 2, true},
        {"no frame", Call::None, false, 0, false},
        {"no document element", Call::DocumentElement, true, 0, false},
        {"no parent node", Call::ParentNode, true, 0, false},
        {"no first child", Call::FirstChild, true, 0, false},
        {"no node type", Call::NodeType, true, 0, false},
        {"no node name", Call::NodeName, true, 0, false},
        {"no node value", Call::NodeValue, true, 0, false},
        {"node value refused", Call::PutNodeValue, true, 0, false},
        {"no next sibling", Call::NextSibling, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBrowserControl control;
        FakeHtmlPage page(3);
        control.SetDocument(page.Document());
        WebBrowser browser(m_host);
        ASSERT_NE(nullptr, control.sink) << "no event sink advised";
        // Set only after the browser exists, so the failure hits the handler of the loaded page
        // and not the host's construction.
        page.Fail(c.failing);
        // Taken with the browser already connected, so the later comparison counts just what the
        // handler itself took and gave back.
        const LONG pageReferences = page.References();
        // The event is answered with S_OK in the failing rows too: trouble inside the page is not
        // passed on to the control.
        EXPECT_EQ(S_OK, control.FireDocumentComplete(c.withFrame));

        const std::vector<std::wstring> values = page.TopLevelValues();
        const std::wstring untouched[] = {L"DOCTYPE html", L""};
        // Nodes before the count carry the new value, the others their original one. With a count
        // of 1, node 0 is rewritten and node 1 is still empty.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(i < c.nodesRewritten ? kRewrittenNode : untouched[i], values[i]) << "top-level node " << i;
        for (const auto& link : page.LinkAttributes()) {
            if (!c.linksRewritten) {
                EXPECT_TRUE(link.empty()) << "a link was changed";
                continue;
            }
            // Exactly one attribute was set on the link, so the page is not processed twice for
            // one event.
            ASSERT_EQ(1u, link.size());
            EXPECT_EQ(L"target", link[0].name);
            EXPECT_EQ(L"_blank", link[0].value);
            EXPECT_EQ(1, link[0].flags);
        }
        // Must hold on the failing rows as well, where the handler leaves early and still has to
        // release what it got before.
        EXPECT_EQ(pageReferences, page.References()) << "references to the page were kept";
    }
    // Unlike a failed creation or activation, a page that cannot be rewritten is not reported to
    // the user.
    EXPECT_EQ(std::vector<std::wstring>{}, g_errors);
}
