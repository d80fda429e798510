/*
 * Makes a parent window that records commands, and pumps the thread's message queue so that tests
 * can wait for what their windows do. Make must succeed before AddChild, which uses the parent's
 * window and remembers the child's handle for DestroyChildren. Commands reach OnCommand and pile
 * up until the test clears them. The waiting functions all come down to PumpMessagesUntil or a
 * pump passed in its place, and must run on the thread that owns the windows, since a thread can
 * dispatch only its own messages.
 */
#include "tests/support/CommandRecordingParent.h"

using Vesko::WindowApiHelpers::IWindow;
using Vesko::WindowApiHelpers::IWindowFactory;
using Vesko::WindowApiHelpers::IWindowMessageHandler;

namespace TestSupport {

HRESULT CommandRecordingParent::Make(int clientWidth, int clientHeight, ComPointer<CommandRecordingParent>* out) {
    ComPointer<IWindowMessageHandler> handler;
    HRESULT hr = SharedObject<CommandRecordingParent>::Create(handler.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPointer<IWindowFactory> factory;
    hr = Vesko::WindowApiHelpers::GetSharedWindowFactory(factory.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    // A popup without frame: under a virtual display without window manager, a framed window
    // costs seconds to map and to withdraw.
    ComPointer<IWindow> window;
    // WS_CLIPCHILDREN keeps the parent's background fill off the areas its children cover.
    hr = factory->CreateStyledWindow(40, 40, clientWidth, clientHeight, handler, nullptr,
                                     WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, window.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    window->Show(true);
    window->Update();
    *out = static_cast<CommandRecordingParent*>(static_cast<WindowMessageHandler*>(handler.Get()));
    return S_OK;
}

CommandRecordingParent::~CommandRecordingParent() = default;

HRESULT CommandRecordingParent::AddChild(int x, int y, int width, int height, IWindowMessageHandler* handler,
                                         ComPointer<IWindow>* child) {
    ComPointer<IWindowFactory> factory;
    HRESULT hr = Vesko::WindowApiHelpers::GetSharedWindowFactory(factory.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    hr = factory->Create(x, y, width, height, handler, m_window, child->ReleaseAndGetAddressOf());
    // Keeps the bare handle, not a reference, so this list does not hold the child's object alive.
    // A failed creation adds nothing.
    if (SUCCEEDED(hr))
        m_children.push_back(HandleOf(*child));
    return hr;
}

void CommandRecordingParent::DestroyChildren() {
    // A test may have destroyed a child already, so each handle is checked first.
    for (HWND child : m_children)
        if (IsWindow(child))
            DestroyWindow(child);
    m_children.clear();
}

HRESULT CommandRecordingParent::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                  LRESULT* result) {
    // Fills the client area here and sets a nonzero result, which tells the system that the
    // background is erased.
    if (message == WM_ERASEBKGND) {
        HWND hwnd = nullptr;
        window->GetWindowHandle(&hwnd);
        RECT client = {};
        GetClientRect(hwnd, &client);
        HBRUSH brush = CreateSolidBrush(kBackground);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        DeleteObject(brush);
        *result = 1;
        return S_OK;
    }
    return WindowMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
}

HRESULT CommandRecordingParent::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Recorded raw and in order of arrival; S_OK goes back for every command, whatever its code.
    m_commands.push_back({wParam, lParam});
    return S_OK;
}

// The condition is tested after the queue has been emptied, and at least once even with a timeout
// of 0.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG msg;
        // No window filter, so messages without a window, such as those of thread timers, are
        // dispatched too.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        // Sleeps until a message arrives but for no more than 10 ms, so a condition that changes
        // without a message is noticed soon. With 3 ms left to the deadline it waits 3 ms.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 10)),
                                  QS_ALLINPUT);
    }
}

void PumpMessagesFor(DWORD ms) {
    // The condition never holds, so the pump runs to its deadline.
    PumpMessagesUntil([] { return false; }, ms);
}

namespace {
// A plain flag is enough: the timer's callback runs inside DispatchMessageW on the thread that set
// the timer, the same one that reads the flag.
bool g_markerTicked = false;
void CALLBACK MarkerTick(HWND, UINT, UINT_PTR, DWORD) {
    g_markerTicked = true;
}
} // namespace

bool PumpUntilMarkerTimerTicks(UINT periodMs, const PumpUntilFunction& pumpUntil) {
    g_markerTicked = false;
    // Without a window the system ignores the id passed in and returns one of its own, which
    // KillTimer needs.
    const UINT_PTR marker = SetTimer(nullptr, 0, periodMs, &MarkerTick);
    if (!marker)
        return false;
    const bool ticked = pumpUntil([] { return g_markerTicked; }, 60000);
    // Stopped on a timeout as well, or a late tick could set the flag during a later call.
    KillTimer(nullptr, marker);
    return ticked;
}

bool PumpUntilMarkerTimerTicks(UINT periodMs) {
    return PumpUntilMarkerTimerTicks(periodMs, &PumpMessagesUntil);
}

// Null for a null window.
HWND HandleOf(IWindow* window) {
    HWND hwnd = nullptr;
    if (window)
        window->GetWindowHandle(&hwnd);
    return hwnd;
}

// Returns after the window has handled the message. Button-down and move messages report the left
// button as held, so a move counts as a drag; others report no key. The WORD casts keep negative
// coordinates within their half: -1 travels as 0xFFFF and reads back as -1 when taken as signed.
void SendMouse(IWindow* window, UINT message, int x, int y) {
    const WPARAM keys = (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE) ? MK_LBUTTON : 0;
    SendMessageW(HandleOf(window), message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

} // namespace TestSupport
