/*
 * Builds a real application object on a fake display with fake child windows, and takes it down
 * after the test. SetUp leaves the main window's handle in m_mainHandle, from which the size,
 * layout and teardown helpers work. Tests compare the box LaidOut computes from the window area
 * table with the one BoxInParent measures.
 */
#include "tests/app/application/ApplicationFixture.h"

#include <ostream>

#include "tests/support/CommandRecordingParent.h"

using namespace Vesko::WindowApiHelpers;

namespace AppTest {

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "(" << box.x << ", " << box.y << ", " << box.width << " x " << box.height << ")";
}

Box BoxInParent(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    // The RECT is passed as two points, its corners; the null source window means screen
    // coordinates.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void ApplicationTest::SetUp() {
    // The display and the fake creators go in first, because the application's child windows are
    // made through those creators.
    m_display = std::make_unique<TestSupport::FakeDisplay>(96.0f, 1920, 1040, 23);
    m_fakes = std::make_unique<ChildFakes>();
    ASSERT_EQ(S_OK, SharedObject<MorvaneApplication>::Create(m_app.ReleaseAndGetAddressOf()));
    ComPointer<IWindow> main;
    ASSERT_EQ(S_OK, m_app->GetMainWindow(main.ReleaseAndGetAddressOf()));
    main->GetWindowHandle(&m_mainHandle);
    ASSERT_TRUE(IsWindow(m_mainHandle));
    for (int area = 0; area < AreaCount; ++area)
        ASSERT_TRUE(IsWindow(Child(area))) << kWindowAreaTable[area].name;
    // Calls journalled during start-up are dropped, so a test begins with an empty journal.
    Journal().clear();
}

void ApplicationTest::DestroyMain() {
    // A test may already have called this; the check then lets the call from TearDown skip the
    // destruction.
    if (IsWindow(m_mainHandle))
        DestroyWindow(m_mainHandle);
    // The destruction posts the quit message of the program's loop; this test has none.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void ApplicationTest::TearDown() {
    DestroyMain();
    m_app = nullptr;
    m_fakes.reset();
    m_display.reset();
}

SIZE ApplicationTest::ClientSize() const {
    RECT client = {};
    GetClientRect(m_mainHandle, &client);
    return {client.right, client.bottom};
}

void ApplicationTest::SetClientSize(int width, int height) {
    RECT window = {}, client = {};
    GetWindowRect(m_mainHandle, &window);
    GetClientRect(m_mainHandle, &client);
    // A client rectangle starts at 0,0, so client.right is its width. With a window 1016 wide and
    // a client area of 1000, the frame is 16, and asking for 1400 sets 1416.
    const int frameWidth = (window.right - window.left) - client.right;
    const int frameHeight = (window.bottom - window.top) - client.bottom;
    SetWindowPos(m_mainHandle, nullptr, 0, 0, width + frameWidth, height + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    TestSupport::PumpMessagesFor(0);
}

// The right bar shares the left bar's width and the bottom bars the top bar's height; the preview,
// in the default case, fills the whole client area behind them.
Box ApplicationTest::LaidOut(int area) const {
    const SIZE client = ClientSize();
    const int W = client.cx, H = client.cy;
    const int top = kWindowAreaTable[AreaTopBar].height;
    const int bottomRight = kWindowAreaTable[AreaBottomRightBar].width;
    const int left = kWindowAreaTable[AreaLeftBar].width;
    const int fullView = kWindowAreaTable[AreaFullScreen].width;
    switch (area) {
    case AreaTopBar:
        return {0, 0, W, top};
    case AreaBottomBar:
        return {0, H - top, W - bottomRight, top};
    case AreaBottomRightBar:
        return {W - bottomRight, H - top, bottomRight, top};
    case AreaLeftBar:
        return {0, top, left, H - 2 * top};
    case AreaRightBar:
        return {W - left, top, left, H - 2 * top};
    case AreaFullScreen:
        return {W - 2 * left - 10, top + 10, fullView, fullView};
    default:
        return {0, 0, W, H};
    }
}

} // namespace AppTest
