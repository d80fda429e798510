/*
 * Collects engine notifications through a hidden window and lets a test read them back as a list.
 * Sent messages enter WindowProc directly, while posted ones wait until Pump dispatches them; both
 * end up in the same event list. Reading, clearing and waiting all pump first, so they act on
 * everything posted so far. They must run on the thread that created the window, as its queue
 * belongs to that thread.
 */
#include "tests/support/EngineEventWindow.h"

#include <algorithm>
#include <optional>

#include "app/CommandCodes.h"
#include "drawing/EngineNotification.h"

namespace TestSupport {

namespace {

const wchar_t kClassName[] = L"PellatixTestEngineEvents";

} // namespace

// The window class is registered once for all objects of this type; each object then creates its
// own window.
EngineEventWindow::EngineEventWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClassName;
        RegisterClassW(&wc);
        registered = true;
    }
    // Passes `this` to WM_NCCREATE, where WindowProc stores it with the window. The window keeps
    // that address, so the object must stay in place.
    m_hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this);
}

EngineEventWindow::~EngineEventWindow() {
    if (m_hwnd)
        DestroyWindow(m_hwnd);
}

LRESULT CALLBACK EngineEventWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Still null for a message that comes before WM_NCCREATE; such a message goes to the default
    // handling.
    auto* self = reinterpret_cast<EngineEventWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_COMMAND && self && LOWORD(wParam) == ToolbarCommand::EngineNotification) {
        // Pump raises m_dispatching around each posted message, so an event that arrives while it
        // is down was sent.
        Event event = {HIWORD(wParam), lParam, L"", L"", 0, !self->m_dispatching};
        const WORD code = HIWORD(wParam);
        // A ShowTip without a tip is still recorded, with empty texts. The contents are copied now
        // because the sender's data may change or go away after the call.
        if (code == EngineNotification::ShowTip && lParam) {
            const std::optional<TipInfo> tip = EngineNotification::Unpack<EngineNotification::ShowTip>(lParam);
            event.text = tip->text;
            event.icon = tip->iconPath;
            event.iconNumber = tip->iconNumber;
        } else if (code == EngineNotification::RecordTime || code == EngineNotification::CanvasTip) {
            event.text = EngineNotification::TextPayload::Unpack(lParam);
        }
        self->m_events.push_back(event);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void EngineEventWindow::Pump() {
    MSG msg;
    // Takes this window's messages alone and leaves those of the thread's other windows queued.
    // Messages sent from other threads are also delivered during this call, with the flag down.
    while (PeekMessageW(&msg, m_hwnd, 0, 0, PM_REMOVE)) {
        m_dispatching = true;
        DispatchMessageW(&msg);
        m_dispatching = false;
    }
}

std::vector<EngineEventWindow::Event> EngineEventWindow::Events() {
    Pump();
    return m_events;
}

std::vector<WORD> EngineEventWindow::Codes() {
    std::vector<WORD> codes;
    for (const Event& e : Events())
        codes.push_back(e.code);
    return codes;
}

void EngineEventWindow::Clear() {
    // Handles waiting messages first, so that they are dropped too instead of turning up after the
    // clear.
    Pump();
    m_events.clear();
}

// Searches the whole list, so an event from before the call counts as well; call Clear first to
// wait for a new one.
bool EngineEventWindow::WaitForEvent(WORD code, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        const std::vector<WORD> codes = Codes();
        if (std::find(codes.begin(), codes.end(), code) != codes.end())
            return true;
        // The unsigned difference stays right when the tick counter wraps around to 0.
        if (GetTickCount() - start > timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

} // namespace TestSupport
