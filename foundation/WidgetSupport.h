#pragma once
// Pieces shared by the custom-drawn widgets (buttons, slider, text label): the owner
// reference the window layout hands them, the resource thread that creates their drawing
// resources, the bounded repaint after a failed draw and the tooltip placement next to the
// cursor.

#include <windows.h>

#include <d2d1.h>

#include <atomic>

#include "foundation/ComPointer.h"
#include "foundation/IWindowLayout.h"
#include "foundation/IWindowMessageHandler.h"

namespace WidgetSupport {

// The IWindowLayoutChild part of a widget: keeps a counted reference to the owner until the
// layout makes it let go.
class LayoutChild : public Vesko::WindowApiHelpers::IWindowLayoutChild {
public:
    HRESULT STDMETHODCALLTYPE SetOwner(IUnknown* owner) override {
        m_owner = owner;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseOwner() override {
        m_owner = nullptr;
        return S_OK;
    }

protected:
    ComPointer<IUnknown> m_owner;
};

using ResourceProcedure = void (*)(void* widget);

// Runs procedure(widget) on a short-lived thread. The thread holds a reference to `owner` (the
// widget's identity) for its whole run, so the widget cannot go away under it, and the thread
// handle is closed at once. The threads run their procedures one at a time, in the order they
// were started; the caller does not wait for its turn. When no thread can be made,
// `readyEvent` is signalled and the procedure runs on the calling thread.
void StartResourceThread(IUnknown* owner, ResourceProcedure procedure, void* widget, HANDLE readyEvent);

// While held, no resource thread begins its turn (one already running finishes); threads may
// still be started and queue up. Holds are counted; each is released once, and a release
// without a hold does nothing.
void HoldResourceTurns();
void ReleaseResourceTurns();
// Set while every resource thread started so far has finished its turn; reset while one waits
// or runs. The process keeps the event.
HANDLE ResourceTurnsDoneEvent();

// The same for a member function: runs (widget->*Run)() on the resource thread.
template <class Widget, void (Widget::*Run)()>
void StartResourceThread(IUnknown* owner, Widget* widget, HANDLE readyEvent) {
    StartResourceThread(
        owner, [](void* w) { (static_cast<Widget*>(w)->*Run)(); }, widget, readyEvent);
}

// Asks the widget's window to be painted again (with a later WM_PAINT, not at once).
void InvalidateWidget(Vesko::WindowApiHelpers::IWindowMessageHandler* widget);

// Every widget's EndDraw result passes through here. A test can install a hook that changes
// it, to drive the paths of a lost device or a failing target; null restores the plain
// pass-through. Returns the hook it replaces.
using EndDrawHook = HRESULT (*)(HRESULT result);
EndDrawHook SetEndDrawHook(EndDrawHook hook);
HRESULT AfterEndDraw(HRESULT result);

// A render target for the widget window `hwnd` of client size `client`, at the desktop DPI
// fitted to the work area, B8G8R8A8 premultiplied. Callers make it outside their widget lock:
// creating a window's target may wait on the window's thread, which may wait for that lock.
HRESULT CreateWindowRenderTarget(ID2D1Factory* factory, HWND hwnd, const RECT& client, D2D1_RENDER_TARGET_TYPE type,
                                 D2D1_PRESENT_OPTIONS options, ID2D1HwndRenderTarget** out);

// The same for the window of `widget` at its present client size; E_POINTER while the widget
// has no window.
HRESULT CreateWidgetRenderTarget(ID2D1Factory* factory, Vesko::WindowApiHelpers::IWindowMessageHandler* widget,
                                 D2D1_RENDER_TARGET_TYPE type, D2D1_PRESENT_OPTIONS options,
                                 ID2D1HwndRenderTarget** out);

// The side lengths of an icon bitmap in DIPs at the user-interface scale, in whole DIPs.
SIZE IconSize(ID2D1Bitmap* icon);

// True when the manual-reset event is signalled (zero wait).
bool IsSignalled(HANDLE event);

// Counts the failed draws in a row. A failed draw asks for a repaint only while the count is
// within the limit, and never synchronously: the repaint comes with a later WM_PAINT, so a
// failure that persists ends instead of re-entering drawing without bound.
class RepaintBudget {
public:
    static constexpr unsigned kLimit = 3;

    // Records one failed draw; true when another repaint may still be requested.
    bool TakeRetry() { return m_failures.fetch_add(1) < kLimit; }
    void Reset() { m_failures.store(0); }
    bool Exhausted() const { return m_failures.load() >= kLimit; }

    // After a failed draw: asks the widget's window for a later repaint while the budget lasts.
    void RequestRepaint(Vesko::WindowApiHelpers::IWindowMessageHandler* widget);

    // Settles one draw of `widget`. A draw that failed (`hr`) or had no render target asks for
    // a repaint within the budget and returns E_FAIL; a good one renews the budget.
    HRESULT FinishDraw(HRESULT hr, bool haveTarget, bool occluded,
                       Vesko::WindowApiHelpers::IWindowMessageHandler* widget);

    // What a paint reports for the draw's result: once the retries are spent the paint counts
    // as done, so that no further paint is queued.
    HRESULT PaintResult(HRESULT drawResult) const { return (FAILED(drawResult) && Exhausted()) ? S_OK : drawResult; }

private:
    std::atomic<unsigned> m_failures{0};
};

// EnumDisplayMonitors callback body: places `toolTip` next to the cursor when the cursor is on
// `monitor`, keeping it inside that monitor's work area.
void PlaceToolTipOnMonitor(HMONITOR monitor, HWND toolTip);

// For the tooltip's TTN_SHOW notification (WM_NOTIFY): places the widget's tooltip next to the
// cursor and returns true. Any other message is left alone (false).
bool PlaceToolTip(Vesko::WindowApiHelpers::IWindowMessageHandler* widget, UINT message, LPARAM lParam);

} // namespace WidgetSupport
