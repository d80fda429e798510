// Window objects and the window factory.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "foundation/IWindowFactory.h"
#include "foundation/Window.h"

using namespace Vesko::WindowApiHelpers;

namespace {

// Runs the window operations and the shared factory against real windows, and checks their answers
// against what Windows itself reports for the same handle. Each test gets a new top-level window
// without a message handler, and adds children to it where a parent matters. The raw handle is
// kept beside the object because a test may drop the object while the window lives on, and
// TearDown destroys by handle. Children need no cleanup of their own, since destroying their
// parent destroys them.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, GetSharedWindowFactory(m_factory.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, m_factory->CreateWithoutHandler(30, 40, 320, 240, nullptr, m_window.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, m_window->GetWindowHandle(&m_hwnd));
        ASSERT_TRUE(IsWindow(m_hwnd));
    }
    void TearDown() override {
        if (IsWindow(m_hwnd))
            DestroyWindow(m_hwnd);
    }

    ComPointer<IWindowFactory> m_factory;
    ComPointer<IWindow> m_window;
    // Null until SetUp has a window, so TearDown does nothing when creation failed.
    HWND m_hwnd = nullptr;
};

} // namespace

TEST_F(WindowTest, FactoryIsSharedAndStylesFollowTheParent) {
    ComPointer<IWindowFactory> again;
    ASSERT_EQ(S_OK, GetSharedWindowFactory(again.ReleaseAndGetAddressOf()));
    EXPECT_EQ(m_factory.Get(), again.Get());
    EXPECT_EQ(E_POINTER, GetSharedWindowFactory(nullptr));

    DWORD topStyle = static_cast<DWORD>(GetWindowLongW(m_hwnd, GWL_STYLE));
    // The mask holds exactly the bits of the two expected styles. Others, such as the
    // WS_CLIPSIBLINGS that Windows adds to top-level windows, do not disturb the comparison.
    EXPECT_EQ(static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), topStyle & 0x02CF0000);
    EXPECT_EQ(0u, topStyle & WS_CHILD);

    ComPointer<IWindow> child;
    ASSERT_EQ(S_OK, m_factory->CreateWithoutHandler(1, 2, 30, 20, m_window, child.ReleaseAndGetAddressOf()));
    HWND childHwnd = nullptr, parentHwnd = nullptr;
    child->GetWindowHandle(&childHwnd);
    child->GetParentWindowHandle(&parentHwnd);
    EXPECT_EQ(m_hwnd, parentHwnd);
    // The mask equals the expected value, so each of these bits must be set while other bits may
    // have either value.
    EXPECT_EQ(0x56000000u, static_cast<DWORD>(GetWindowLongW(childHwnd, GWL_STYLE)) & 0x56000000u);
}

TEST_F(WindowTest, GeometryOperations) {
    int width = 0, height = 0;
    // Either output may be null, so a caller can ask for one dimension alone.
    EXPECT_EQ(S_OK, m_window->GetSize(&width, nullptr));
    EXPECT_EQ(320, width);
    EXPECT_EQ(S_OK, m_window->GetSize(nullptr, &height));
    EXPECT_EQ(240, height);
    EXPECT_EQ(E_POINTER, m_window->GetRect(nullptr));
    EXPECT_EQ(E_POINTER, m_window->GetParentRect(nullptr));

    // A child, so that no minimum size of a top-level window interferes.
    ComPointer<IWindow> child;
    ASSERT_EQ(S_OK, m_factory->CreateWithoutHandler(0, 0, 30, 20, m_window, child.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, child->SetRect(10, 20, 110, 70));
    RECT rect, parentRect, client;
    ASSERT_EQ(S_OK, child->GetRect(&rect));
    ASSERT_EQ(S_OK, child->GetParentRect(&parentRect));
    ASSERT_EQ(S_OK, m_window->GetClientRect(&client));
    // SetRect takes a child's edges in the parent's client coordinates, while GetRect answers in
    // screen coordinates. The client origin on the screen is the difference: left is origin.x +
    // 10, and the width is 110 - 10 = 100.
    POINT origin = {0, 0};
    ClientToScreen(m_hwnd, &origin);
    EXPECT_EQ(origin.x + 10, rect.left);
    EXPECT_EQ(origin.y + 20, rect.top);
    EXPECT_EQ(100, rect.right - rect.left);
    EXPECT_EQ(50, rect.bottom - rect.top);
    RECT own;
    m_window->GetRect(&own);
    // The parent rectangle is the parent's whole window with its frame, the same one its own
    // GetRect gives.
    EXPECT_EQ(own.left, parentRect.left);
    EXPECT_EQ(own.bottom, parentRect.bottom);

    // Moving must keep the size just set, so both are read back together after the second call.
    ASSERT_EQ(S_OK, m_window->SetSize(150, 90));
    ASSERT_EQ(S_OK, m_window->SetPosition(5, 6));
    ASSERT_EQ(S_OK, m_window->GetRect(&rect));
    EXPECT_EQ(5, rect.left);
    EXPECT_EQ(6, rect.top);
    EXPECT_EQ(150, rect.right - rect.left);
    EXPECT_EQ(90, rect.bottom - rect.top);

    RECT area = {0, 0, 10, 10};
    // Success is 1 here, not S_OK. SUCCEEDED accepts it, but a comparison with S_OK does not.
    EXPECT_EQ(1, m_window->InvalidateRect(&area, false));
    EXPECT_EQ(E_POINTER, m_window->SetZOrderWindow(nullptr));

    // A destroyed window's operations report the system's error.
    DestroyWindow(m_hwnd);
    EXPECT_TRUE(FAILED(m_window->GetRect(&rect)));
    EXPECT_TRUE(FAILED(m_window->GetSize(&width, &height)));
    EXPECT_TRUE(FAILED(m_window->SetTitle(L"gone")));
}

TEST_F(WindowTest, TitleIconsCaptureAndFocus) {
    ASSERT_EQ(S_OK, m_window->SetTitle(L"Pellatix"));
    std::wstring title;
    EXPECT_EQ(S_OK, m_window->GetTitle(&title));
    EXPECT_EQ(L"Pellatix", title);
    wchar_t text[32] = {};
    GetWindowTextW(m_hwnd, text, 32);
    EXPECT_STREQ(L"Pellatix", text);

    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512)); // IDI_APPLICATION
    HICON got = nullptr;
    EXPECT_EQ(S_OK, m_window->SetLargeIcon(icon));
    EXPECT_EQ(S_OK, m_window->GetLargeIcon(&got));
    EXPECT_EQ(icon, got);
    // Asks the window directly, which shows that the icon was really set on it and not just
    // remembered by the object.
    EXPECT_EQ(icon, reinterpret_cast<HICON>(SendMessageW(m_hwnd, WM_GETICON, ICON_BIG, 0)));
    EXPECT_EQ(S_OK, m_window->SetSmallIcon(icon));
    EXPECT_EQ(S_OK, m_window->GetSmallIcon(&got));
    EXPECT_EQ(icon, got);

    bool capture = true;
    m_window->Show(true);
    EXPECT_EQ(S_OK, m_window->SetCapture());
    EXPECT_EQ(S_OK, m_window->HasCapture(&capture));
    EXPECT_TRUE(capture);
    EXPECT_EQ(S_OK, m_window->ReleaseCapture());
    EXPECT_EQ(S_OK, m_window->HasCapture(&capture));
    EXPECT_FALSE(capture);
}

TEST_F(WindowTest, ToolTipUpdateReplacesTheText) {
    EXPECT_EQ(nullptr, m_window->GetToolTipHandle());
    ASSERT_EQ(S_OK, m_window->CreateToolTip(L"Snapshot"));
    HWND tip = m_window->GetToolTipHandle();
    ASSERT_TRUE(IsWindow(tip));
    EXPECT_EQ(m_hwnd, GetWindow(tip, GW_OWNER));

    auto toolText = [&]() {
        wchar_t text[80] = {};
        TOOLINFOW info = {};
        // This size leaves out the reserved last field of the structure, which older common
        // controls refuse.
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = m_hwnd;
        // The window handle and this id together name the tool, so both must match the ones
        // CreateToolTip registered.
        info.uId = 0;
        info.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
        return std::wstring(text);
    };
    EXPECT_EQ(1, SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
    EXPECT_EQ(L"Snapshot", toolText());

    ASSERT_EQ(S_OK, m_window->UpdateToolTip(L"Record"));
    ASSERT_EQ(S_OK, m_window->UpdateToolTip(L"Stop recording"));
    // The count is still one after two updates: the text is changed in place and no second tool is
    // added.
    EXPECT_EQ(1, SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
    EXPECT_EQ(L"Stop recording", toolText());
    EXPECT_EQ(S_OK, m_window->HideToolTip());

    // The tooltip goes with its object; the window itself stays.
    m_window = nullptr;
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_TRUE(IsWindow(m_hwnd));
}

TEST_F(WindowTest, WindowOutlivingItsObjectFallsBackToTheDefaultProcedure) {
    // No handler holds this object: dropping it must not leave the handle pointing at it.
    m_window = nullptr;
    EXPECT_EQ(0, GetWindowLongPtrW(m_hwnd, GWLP_USERDATA));
    EXPECT_TRUE(SetWindowTextW(m_hwnd, L"still works"));
    // The default procedure stored the new title and now reports its length, 5 + 1 + 5 = 11.
    EXPECT_EQ(11, SendMessageW(m_hwnd, WM_GETTEXTLENGTH, 0, 0));
}
