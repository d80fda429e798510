// Message dispatch: the window procedure, the typed handlers, result rules and passing on.

#include <gtest/gtest.h>

#include <algorithm>

#include <d2d1.h>

#include "foundation/IWindowFactory.h"
#include "foundation/Window.h"
#include "tests/support/FakeDisplay.h"
#include "tests/support/RecordingHandler.h"

using namespace Vesko::WindowApiHelpers;
using TestSupport::RecordingHandler;

namespace {

// Drives real windows and dialogs with sent messages, and compares the calls a RecordingHandler
// logged with the expected text. Tests set the handler's answers with Answer(), clear the log
// where an exact list is compared, then send messages. Those answers decide the message result,
// whether the default procedure steps in, and whether a parent or child window gets the message as
// well. Messages sent on the window's own thread are handled before the send returns, so the log
// can be read at once; only posted messages need the pump here.
void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The handle starts as null, so a call that fails without writing it gives null, which IsWindow
// turns down in TearDown. The window pointer itself must not be null.
HWND HandleOf(IWindow* window) {
    HWND hwnd = nullptr;
    window->GetWindowHandle(&hwnd);
    return hwnd;
}

class DispatchTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can use m_factory without
    // checking it.
    void SetUp() override { ASSERT_EQ(S_OK, GetSharedWindowFactory(m_factory.ReleaseAndGetAddressOf())); }

    void TearDown() override {
        // IsWindow skips handles that are already dead. That happens within this loop too: a
        // parent is listed before its child, and destroying the parent destroys the child first.
        for (auto& w : m_windows) {
            HWND hwnd = HandleOf(w);
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        }
        // The tests share one thread and so one message queue. Emptying it keeps posted messages
        // from carrying over into the next test.
        PumpMessages();
    }

    // A window driven by a new recording handler; a top-level one when no parent is given.
    ComPointer<IWindow> MakeWindow(ComPointer<RecordingHandler>* handler, IWindow* parent = nullptr, int x = 0,
                                   int y = 0, int width = 200, int height = 150) {
        // The ASSERT_ macros can only be used in functions that return void, so this helper
        // records failures with EXPECT_ and goes on. Callers that depend on the window check the
        // returned pointer themselves.
        EXPECT_EQ(S_OK, RecordingHandler::Make(handler->ReleaseAndGetAddressOf()));
        ComPointer<IWindow> window;
        EXPECT_EQ(S_OK,
                  m_factory->Create(x, y, width, height, handler->Get(), parent, window.ReleaseAndGetAddressOf()));
        if (window)
            m_windows.push_back(window);
        return window;
    }

    ComPointer<IWindowFactory> m_factory;
    // These references keep the window objects alive until the fixture goes. A test about object
    // lifetime has to clear the list first.
    std::vector<ComPointer<IWindow>> m_windows;
    // At 96 dots per inch one pixel is one DIP, so the coordinates the tests expect are the ones
    // they send. The member is built before SetUp runs and so is in place before any window
    // exists.
    TestSupport::FakeDisplay m_display{96.0f, 1920, 1040, 23};
};

} // namespace

TEST_F(DispatchTest, CreationMessagesReachTheHandlerAndBindTheWindow) {
    ComPointer<RecordingHandler> handler;
    ComPointer<IWindow> window = MakeWindow(&handler);
    ASSERT_TRUE(window);
    const auto& messages = handler->Messages();
    ASSERT_GE(messages.size(), 2u);
    // Windows sends a sizable top-level window WM_GETMINMAXINFO before WM_NCCREATE. The handler
    // must not have logged it: the log begins with the message that binds the window.
    EXPECT_EQ(static_cast<UINT>(WM_NCCREATE), messages[0]);
    // Only the presence of WM_CREATE is checked, not its index, because Windows sends other
    // messages such as WM_NCCALCSIZE between the two.
    EXPECT_NE(messages.end(), std::find(messages.begin(), messages.end(), static_cast<UINT>(WM_CREATE)));
    EXPECT_NE(handler->Calls().end(), std::find(handler->Calls().begin(), handler->Calls().end(), "OnCreate()"));

    ComPointer<IWindow> stored;
    EXPECT_EQ(S_OK, handler->GetWindow(stored.ReleaseAndGetAddressOf()));
    // The handler must hand out the very object the factory returned, so the pointers are
    // compared, not just the handles.
    EXPECT_EQ(window.Get(), stored.Get());
    HWND hwnd = HandleOf(window);
    EXPECT_TRUE(IsWindow(hwnd));
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    EXPECT_STREQ(L"VeskoWindowClass", className);
}

TEST_F(DispatchTest, EachMessageKindReachesItsTypedHandler) {
    ComPointer<RecordingHandler> handler;
    ComPointer<IWindow> window = MakeWindow(&handler);
    HWND hwnd = HandleOf(window);
    handler->Answer("OnClose", S_OK); // else the default procedure destroys the window
    // The lParam of WM_GETMINMAXINFO is an address that the receiver reads and writes through, so
    // the message needs real storage that outlives the send.
    MINMAXINFO minMax = {};
    // Expected texts hold decimal values: VK_DELETE is 46, and the 8 that ends the first wheel
    // entry is MK_CONTROL from the low word of wParam. The high word of a WM_APPCOMMAND lParam
    // mixes the command with device bits, so the forward entry passes only if FAPPCOMMAND_MOUSE is
    // masked off before the command is compared.
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* expected;
    } cases[] = {
        {WM_LBUTTONUP, 0, MAKELPARAM(10, 20), "OnLeftButtonUp(10,20)"},
        {WM_LBUTTONDBLCLK, 0, MAKELPARAM(3, 4), "OnLeftButtonDoubleClick(3,4)"},
        {WM_RBUTTONDOWN, 0, MAKELPARAM(5, 6), "OnRightButtonDown(5,6)"},
        {WM_RBUTTONUP, 0, MAKELPARAM(7, 8), "OnRightButtonUp(7,8)"},
        {WM_POINTERDOWN, 0, MAKELPARAM(9, 10), "OnPointerDown(9,10)"},
        {WM_POINTERUP, 0, MAKELPARAM(11, 12), "OnPointerUp(11,12)"},
        // Captured drags outside the window carry negative coordinates.
        {WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-15), static_cast<WORD>(-2)), "OnLeftButtonUp(-15,-2)"},
        // The wheel delta is signed: one notch towards the user is -120.
        {WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(300, 400),
         "OnMouseWheel(300,400,-120,8)"},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), MAKELPARAM(1, 1), "OnMouseWheel(1,1,240,0)"},
        {WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480), "OnSize(640,480)"},
        {WM_KEYDOWN, VK_DELETE, 0, "OnKeyDown(46)"},
        {WM_CLOSE, 0, 0, "OnClose()"},
        {WM_SETCURSOR, 0, 0, "OnSetCursor()"},
        {WM_ERASEBKGND, 0, 0, "OnEraseBackground()"},
        {WM_WINDOWPOSCHANGED, 0, 0, "OnWindowPositionChanged()"},
        {WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&minMax), "OnGetMinMaxInfo(info)"},
        {WM_COMMAND, 34, 77, "OnCommand(34,77)"},
        {WM_APPCOMMAND, 0, MAKELPARAM(0, APPCOMMAND_BROWSER_BACKWARD), "OnAppCommandBrowserBackward()"},
        {WM_APPCOMMAND, 0, MAKELPARAM(0, APPCOMMAND_BROWSER_FORWARD | FAPPCOMMAND_MOUSE),
         "OnAppCommandBrowserForward()"},
        {WM_MOUSELEAVE, 0, 0, "OnMouseLeave()"},
    };
    for (const Case& c : cases) {
        handler->Clear();
        SendMessageW(hwnd, c.message, c.wParam, c.lParam);
        // Exactly one call is demanded, and the fatal check protects the index below from an empty
        // log. WM_MOUSEMOVE would not fit this table, since its first arrival logs an enter as
        // well as a move.
        ASSERT_EQ(1u, handler->Calls().size()) << c.expected;
        EXPECT_EQ(c.expected, handler->Calls()[0]);
    }

    // A command outside the two browser ones calls nothing.
    handler->Clear();
    SendMessageW(hwnd, WM_APPCOMMAND, 0, MAKELPARAM(0, APPCOMMAND_VOLUME_UP));
    EXPECT_TRUE(handler->Calls().empty());
}

TEST_F(DispatchTest, PointsAreConvertedToDips) {
    // This display takes over from the fixture's one for the rest of the test. Pixels shrink by
    // 96/144, so 30 becomes 20 and 60 becomes 40.
    TestSupport::FakeDisplay display(144.0f, 2560, 1400, 23);
    ComPointer<RecordingHandler> handler;
    ComPointer<IWindow> window = MakeWindow(&handler);
    handler->Clear();
    SendMessageW(HandleOf(window), WM_LBUTTONUP, 0, MAKELPARAM(30, 60));
    ASSERT_EQ(1u, handler->Calls().size());
    EXPECT_EQ("OnLeftButtonUp(20,40)", handler->Calls()[0]);
}

TEST_F(DispatchTest, HandlerResultIsTheMessageResultUnlessNegative) {
    ComPointer<RecordingHandler> handler;
    ComPointer<IWindow> window = MakeWindow(&handler);
    HWND hwnd = HandleOf(window);
    ASSERT_EQ(S_OK, window->SetTitle(L"abcd"));
    // An answer that is zero or positive becomes the result as it stands: S_OK gives 0 and S_FALSE
    // gives 1. A negative one, whether E_NOTIMPL or E_FAIL, lets the default procedure produce the
    // result.
    struct Case {
        const char* operation;
        HRESULT answer;
        UINT message;
        WPARAM wParam;
        LRESULT expected;
    } cases[] = {
        {"OnCommand", S_OK, WM_COMMAND, 5, 0},
        {"OnCommand", S_FALSE, WM_COMMAND, 5, 1},
        // The dispatcher writes 1 for a handled cursor, but the window procedure answers S_OK.
        {"OnSetCursor", S_OK, WM_SETCURSOR, 0, 0},
        {"OnEraseBackground", S_OK, WM_ERASEBKGND, 0, 0},
        // E_NOTIMPL: the default procedure answers (the erased background, the title's length).
        {"OnEraseBackground", E_NOTIMPL, WM_ERASEBKGND, 0, 1},
        {"OnEraseBackground", E_FAIL, WM_ERASEBKGND, 0, 1},
        {"none", E_NOTIMPL, WM_GETTEXTLENGTH, 0, 4},
    };
    for (const Case& c : cases) {
        handler->Answer(c.operation, c.answer);
        WPARAM wParam = c.wParam;
        HDC dc = nullptr;
        // The wParam of WM_ERASEBKGND is the device context to paint on, and the default procedure
        // needs a real one to erase with and answer 1. It is borrowed for a single case and given
        // back after the send.
        if (c.message == WM_ERASEBKGND) {
            dc = GetDC(hwnd);
            wParam = reinterpret_cast<WPARAM>(dc);
        }
        EXPECT_EQ(c.expected, SendMessageW(hwnd, c.message, wParam, 0)) << c.operation << " " << std::hex << c.answer;
        if (dc)
            ReleaseDC(hwnd, dc);
    }
}

TEST_F(DispatchTest, MouseEnterComesOncePerEntry) {
    ComPointer<RecordingHandler> handler;
    ComPointer<IWindow> window = MakeWindow(&handler);
    HWND hwnd = HandleOf(window);
    handler->Clear();
    // The first move after creation or after a leave logs an enter and then a move at the same
    // point, here 1,2 twice. The second move adds only itself. No pump runs between the sends, so
    // a leave message posted by Windows cannot slip into the list.
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 2));
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    std::vector<std::string> expected = {"OnMouseEnter(1,2)", "OnMouseMove(1,2)",  "OnMouseMove(3,4)",
                                         "OnMouseLeave()",    "OnMouseEnter(5,6)", "OnMouseMove(5,6)"};
    EXPECT_EQ(expected, handler->Calls());
}

TEST_F(DispatchTest, MouseFalsePassesTheMessageToTheParent) {
    ComPointer<RecordingHandler> parentHandler, childHandler;
    ComPointer<IWindow> parent = MakeWindow(&parentHandler);
    // The child sits at 10,10 in the parent, so its point 4,5 would be 14,15 in the parent's
    // client area. The expected 4,5 shows that the point is passed on unshifted.
    ComPointer<IWindow> child = MakeWindow(&childHandler, parent, 10, 10, 50, 50);
    ASSERT_TRUE(child);
    HWND childHwnd = HandleOf(child);
    EXPECT_EQ(HandleOf(parent), GetParent(childHwnd));

    struct Case {
        // Only S_FALSE sends the mouse message on to the parent. S_OK ends it at the child, and
        // E_NOTIMPL is negative, which leaves it to the default procedure instead.
        HRESULT childAnswer;
        bool parentSees;
    } cases[] = {{S_FALSE, true}, {S_OK, false}, {E_NOTIMPL, false}};
    for (const Case& c : cases) {
        childHandler->Answer("OnLeftButtonDown", c.childAnswer);
        childHandler->Answer("OnRightButtonUp", c.childAnswer);
        parentHandler->Clear();
        // The parent gets the child's own client coordinates.
        SendMessageW(childHwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 5));
        SendMessageW(childHwnd, WM_RBUTTONUP, 0, MAKELPARAM(6, 7));
        std::vector<std::string> expected;
        if (c.parentSees)
            expected = {"OnLeftButtonDown(4,5)", "OnRightButtonUp(6,7)"};
        EXPECT_EQ(expected, parentHandler->Calls()) << std::hex << c.childAnswer;
    }
}

namespace {

// A plain function pointer can't capture anything, so the test hands FakeCursorPosition its point
// through this global. The point is in screen coordinates.
POINT g_cursor = {};
BOOL WINAPI FakeCursorPosition(LPPOINT point) {
    *point = g_cursor;
    // Like GetCursorPos, a source reports success with a nonzero value.
    return TRUE;
}

// Swaps the cursor source for the length of a scope. The replace call returns the source it
// displaced, and the destructor puts that one back, even when a fatal assertion leaves the test
// early; otherwise later tests would go on reading g_cursor.
class CursorOverride {
public:
    CursorOverride()
        : m_previous(Vesko::WindowApiHelpers::WindowMessageHandler::ReplaceCursorPositionSource(FakeCursorPosition)) {}
    ~CursorOverride() { Vesko::WindowApiHelpers::WindowMessageHandler::ReplaceCursorPositionSource(m_previous); }

private:
    Vesko::WindowApiHelpers::WindowMessageHandler::CursorPositionSource m_previous;
};

} // namespace

TEST_F(DispatchTest, KeyAndWheelFalseGoToTheChildUnderTheCursor) {
    ComPointer<RecordingHandler> parentHandler, childHandler;
    ComPointer<IWindow> parent = MakeWindow(&parentHandler, nullptr, 100, 100, 300, 200);
    // WindowFromPoint ignores hidden windows, and a child counts as visible only while its parent
    // is shown.
    parent->Show(true);
    ComPointer<IWindow> child = MakeWindow(&childHandler, parent, 20, 20, 100, 80);
    PumpMessages();
    parentHandler->Answer("OnKeyDown", S_FALSE);
    parentHandler->Answer("OnMouseWheel", S_FALSE);
    childHandler->Answer("OnKeyDown", S_OK);
    childHandler->Answer("OnMouseWheel", S_FALSE);
    HWND parentHwnd = HandleOf(parent);

    RECT childRect;
    ASSERT_EQ(S_OK, child->GetRect(&childRect));
    // GetRect answers in screen coordinates, which is what both WindowFromPoint and the cursor
    // source work with. The middle of the child keeps clear of its edges.
    POINT inside = {(childRect.left + childRect.right) / 2, (childRect.top + childRect.bottom) / 2};
    // Stops the test if some other window covers the point, because the lookup would then not find
    // the child.
    ASSERT_EQ(HandleOf(child), WindowFromPoint(inside));
    // The cursor is placed through the handler's seam: a display may not move the real one.
    g_cursor = inside;
    CursorOverride cursor;

    childHandler->Clear();
    // The child's own answer comes back: S_FALSE from its wheel handler is 1.
    EXPECT_EQ(1, SendMessageW(parentHwnd, WM_KEYDOWN, VK_LEFT, 0));
    SendMessageW(parentHwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(inside.x, inside.y));
    ASSERT_EQ(2u, childHandler->Calls().size());
    EXPECT_EQ("OnKeyDown(37)", childHandler->Calls()[0]);
    // Only the name and the closing delta and key values are compared. The coordinates depend on
    // where the window lies on the screen, so they are left out.
    EXPECT_EQ(0u, childHandler->Calls()[1].find("OnMouseWheel("));
    EXPECT_NE(std::string::npos, childHandler->Calls()[1].find(",-120,0)"));

    // Over no child of the window: nothing else happens.
    g_cursor = POINT{5, 5};
    childHandler->Clear();
    EXPECT_EQ(1, SendMessageW(parentHwnd, WM_KEYDOWN, VK_LEFT, 0));
    EXPECT_TRUE(childHandler->Calls().empty());
}

TEST_F(DispatchTest, HandlerOutlivesItsOwnDetachDuringDestroy) {
    bool destroyed = false;
    // Starts as true so that the test also fails when the handler is never told of WM_DESTROY;
    // only the callback can turn it false.
    bool destroyedDuringCall = true;
    bool sawNcDestroy = false;
    ComPointer<IWindow> window;
    {
        ComPointer<RecordingHandler> handler;
        window = MakeWindow(&handler);
        // The fixture's own reference would keep the window object alive, and the handler with it,
        // past the destroy.
        m_windows.clear();
        handler->destroyedFlag = &destroyed;
        // The callback refers to locals, which is why they are declared outside the block: the
        // handler outlives that block and calls this during DestroyWindow.
        handler->afterMessage = [&destroyed, &destroyedDuringCall, &sawNcDestroy](UINT message, HRESULT) {
            if (message == WM_DESTROY)
                destroyedDuringCall = destroyed;
            if (message == WM_NCDESTROY)
                sawNcDestroy = true;
        };
    }
    // Only the window and the handler hold each other now; the handler's detach on WM_DESTROY
    // drops the window's reference, which is the last one but for the window procedure's.
    ComPointer<IWindowMessageHandler> check;
    window->GetMessageHandler(check.ReleaseAndGetAddressOf());
    ASSERT_TRUE(check);
    check = nullptr;
    // The handle has to be read before the last outside reference is dropped, as there is no
    // object left to ask afterwards.
    HWND hwnd = HandleOf(window);
    window = nullptr; // the handler still holds the window

    // DestroyWindow sends WM_DESTROY and then WM_NCDESTROY before it returns, so all three flags
    // are final here.
    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(destroyedDuringCall) << "the handler was freed while it handled WM_DESTROY";
    EXPECT_TRUE(destroyed) << "the handler outlived its window";
    EXPECT_FALSE(sawNcDestroy) << "a message after WM_DESTROY reached the handler";
}

TEST_F(DispatchTest, ZoomGestureGivesRatiosOfDistances) {
    ComPointer<RecordingHandler> handler;
    ASSERT_EQ(S_OK, RecordingHandler::Make(handler.ReleaseAndGetAddressOf()));
    handler->Answer("OnZoom", S_OK);
    handler->Answer("OnPan", S_FALSE);
    // The steps depend on their order, since the handler keeps a distance from one call to the
    // next. After a begin at 200, a distance of 220 gives 220/200 = 1.100. After a begin at 0, the
    // 50 gives 1.000 and becomes the new base, so 100 gives 100/50 = 2.000.
    struct Step {
        DWORD id, flags;
        ULONGLONG argument;
        const char* expected; // null: nothing is called
        bool handled;
    } steps[] = {
        {GID_ZOOM, GF_BEGIN, 200, "OnZoom(1.000)", true},
        {GID_ZOOM, 0, 200, "OnZoom(1.000)", true},
        {GID_ZOOM, 0, 220, "OnZoom(1.100)", true},
        {GID_ZOOM, GF_END, 300, nullptr, false},
        {GID_ZOOM, GF_INERTIA, 300, nullptr, false},
        // Fingers that start together give no ratio instead of an infinite one.
        {GID_ZOOM, GF_BEGIN, 0, "OnZoom(1.000)", true},
        {GID_ZOOM, 0, 50, "OnZoom(1.000)", true},
        {GID_ZOOM, 0, 100, "OnZoom(2.000)", true},
        {GID_PAN, GF_BEGIN, 0, "OnPan(30,40,1)", false},
        {GID_ROTATE, 0, 0, nullptr, false},
    };
    for (const Step& s : steps) {
        handler->Clear();
        GESTUREINFO info = {};
        info.cbSize = sizeof(info);
        info.dwID = s.id;
        info.dwFlags = s.flags;
        info.ullArguments = s.argument;
        info.ptsLocation = {30, 40};
        // Starts as the opposite of what is expected, so the dispatcher must write the flag itself
        // for false as well as for true.
        bool handled = !s.handled;
        handler->DispatchGesture(info, &handled);
        EXPECT_EQ(s.handled, handled) << s.id << " " << s.argument;
        if (s.expected) {
            ASSERT_EQ(1u, handler->Calls().size());
            EXPECT_EQ(s.expected, handler->Calls()[0]);
        } else {
            EXPECT_TRUE(handler->Calls().empty());
        }
    }
}

TEST_F(DispatchTest, DialogProcedureAnswersWithTheHandlersResult) {
    ComPointer<RecordingHandler> handler;
    ASSERT_EQ(S_OK, RecordingHandler::Make(handler.ReleaseAndGetAddressOf()));
    // WM_INITDIALOG is sent while the dialog is being created, so the answer has to be in place
    // before the factory call.
    handler->Answer("OnInitDialog", S_OK);
    ComPointer<IWindow> dialog;
    ASSERT_EQ(S_OK, m_factory->CreateDialogWindow(201, handler, nullptr, dialog.ReleaseAndGetAddressOf()));
    m_windows.push_back(dialog);
    HWND hwnd = HandleOf(dialog);
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_NE(handler->Calls().end(), std::find(handler->Calls().begin(), handler->Calls().end(), "OnInitDialog()"));
    ComPointer<IWindow> stored;
    handler->GetWindow(stored.ReleaseAndGetAddressOf());
    EXPECT_EQ(dialog.Get(), stored.Get());

    struct Case {
        const char* operation;
        HRESULT answer;
        UINT message;
        LPARAM lParam;
        INT_PTR expected;
    } cases[] = {
        {"OnInitDialog", S_OK, WM_INITDIALOG, reinterpret_cast<LPARAM>(static_cast<IWindow*>(dialog.Get())), 1},
        {"OnInitDialog", E_FAIL, WM_INITDIALOG, reinterpret_cast<LPARAM>(static_cast<IWindow*>(dialog.Get())), 0},
        // Unlike the window procedure, the dialog procedure returns the result written.
        {"OnSetCursor", S_OK, WM_SETCURSOR, 0, 1},
        {"OnSetCursor", E_NOTIMPL, WM_SETCURSOR, 0, 0},
        {"OnCommand", S_FALSE, WM_COMMAND, 0, 0},
    };
    for (const Case& c : cases) {
        handler->Answer(c.operation, c.answer);
        // The procedure is called directly because SendMessageW would go through the dialog
        // class's own procedure, which can put another result in place of this one.
        EXPECT_EQ(c.expected, DialogProc(hwnd, c.message, 0, c.lParam)) << c.operation;
    }

    // A stray WM_INITDIALOG from outside rebinds nothing: its lParam is no pointer of ours.
    handler->Answer("OnInitDialog", S_OK);
    EXPECT_EQ(1, DialogProc(hwnd, WM_INITDIALOG, 0, 0x1234));
    handler->GetWindow(stored.ReleaseAndGetAddressOf());
    EXPECT_EQ(dialog.Get(), stored.Get());

    ComPointer<RecordingHandler> windowHandler;
    ComPointer<IWindow> window = MakeWindow(&windowHandler);
    // An ordinary window can receive this message too. The WM_COMMAND that follows shows that the
    // window is still bound to the same handler and that 0x1234 was not taken for an object.
    SendMessageW(HandleOf(window), WM_INITDIALOG, 0, 0x1234);
    windowHandler->Clear();
    SendMessageW(HandleOf(window), WM_COMMAND, 1, 2);
    ASSERT_EQ(1u, windowHandler->Calls().size());
    EXPECT_EQ("OnCommand(1,2)", windowHandler->Calls()[0]);

    ComPointer<IWindow> missing;
    EXPECT_TRUE(FAILED(m_factory->CreateDialogWindow(999, handler, nullptr, missing.ReleaseAndGetAddressOf())));
    EXPECT_FALSE(missing);
}

TEST_F(DispatchTest, FailedCreateKeepsTheWindowAndFailedPaintAsksForAnother) {
    ComPointer<RecordingHandler> handler;
    ASSERT_EQ(S_OK, RecordingHandler::Make(handler.ReleaseAndGetAddressOf()));
    // Windows destroys a window whose WM_CREATE result is -1. A negative answer from the handler
    // goes to the default procedure instead, which returns 0, so the window stays.
    handler->Answer("OnCreate", E_FAIL);
    ComPointer<IWindow> window;
    ASSERT_EQ(S_OK, m_factory->Create(0, 0, 120, 90, handler, nullptr, window.ReleaseAndGetAddressOf()));
    m_windows.push_back(window);
    HWND hwnd = HandleOf(window);
    ASSERT_TRUE(IsWindow(hwnd));
    window->Show(true);
    // Uses up the first paints while no failing answer is set for OnRender. Windows produces
    // WM_PAINT for as long as an area is invalid, so a handler that keeps asking for a repaint
    // would keep this loop from ending.
    PumpMessages();

    struct Case {
        HRESULT answer;
        bool repaintRequested;
    } cases[] = {
        {S_OK, false}, {E_NOTIMPL, false}, {E_FAIL, true}, {static_cast<HRESULT>(D2DERR_RECREATE_TARGET), true}};
    for (const Case& c : cases) {
        handler->Answer("OnRender", c.answer);
        ::InvalidateRect(hwnd, nullptr, FALSE);
        handler->Clear();
        UpdateWindow(hwnd); // one WM_PAINT, sent at once
        EXPECT_NE(handler->Calls().end(), std::find(handler->Calls().begin(), handler->Calls().end(), "OnRender()"));
        RECT pending = {};
        // An area that is still invalid after the paint means another one was requested. The last
        // argument is FALSE so that the query itself does not erase the background.
        EXPECT_EQ(c.repaintRequested, GetUpdateRect(hwnd, &pending, FALSE) != FALSE) << std::hex << c.answer;
        // Clears what a failed paint left invalid, so each case starts from the same state.
        ValidateRect(hwnd, nullptr);
    }
}
