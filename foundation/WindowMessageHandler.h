#pragma once
// WindowMessageHandler: the base of every window, bar and widget handler. It turns the raw
// messages into the typed operations of IWindowMessageHandler, converts mouse points to DIPs,
// decides the message result and passes messages on when a handler answers S_FALSE.
// Every typed operation returns E_NOTIMPL here, so the default processing runs until a
// derived class overrides it.
//
// A derived class lists IWindowMessageHandler in its interface list and leaves IUnknown to
// SharedObject.

#include "foundation/IWindowMessageHandler.h"

namespace Vesko {
namespace WindowApiHelpers {

class WindowMessageHandler : public IWindowMessageHandler {
public:
    // Where the cursor is, in screen pixels (GetCursorPos); tests replace it. Returns the one
    // replaced; null restores GetCursorPos.
    using CursorPositionSource = BOOL(WINAPI*)(LPPOINT);
    static CursorPositionSource ReplaceCursorPositionSource(CursorPositionSource source);

    HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE GetWindow(IWindow** window) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnRightButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnRightButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnPointerDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnPointerUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonDoubleClick(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseWheel(D2D1_POINT_2F point, short delta, UINT keys) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnRender() override;
    HRESULT STDMETHODCALLTYPE OnSize(UINT width, UINT height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;
    HRESULT STDMETHODCALLTYPE OnClose() override;
    HRESULT STDMETHODCALLTYPE OnSetCursor() override;
    HRESULT STDMETHODCALLTYPE OnKeyDown(UINT virtualKey) override;
    HRESULT STDMETHODCALLTYPE Reserved() override;
    HRESULT STDMETHODCALLTYPE OnAppCommandBrowserBackward() override;
    HRESULT STDMETHODCALLTYPE OnAppCommandBrowserForward() override;
    HRESULT STDMETHODCALLTYPE OnPan(D2D1_POINT_2F point, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE OnZoom(float factor) override;
    HRESULT STDMETHODCALLTYPE OnGetMinMaxInfo(MINMAXINFO* info) override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE OnInitDialog(WPARAM wParam) override;

protected:
    WindowMessageHandler() = default;
    virtual ~WindowMessageHandler() = default;

    // Calls OnZoom or OnPan for one gesture. *handled tells whether the gesture counts as
    // handled (the caller then closes its handle). Separate from GetGestureInfo so that
    // gestures can be driven with made-up input.
    HRESULT DispatchGesture(const GESTUREINFO& info, bool* handled);

    // Sends the message, unchanged, to the parent window (without waiting for it).
    void PassToParent(UINT message, WPARAM wParam, LPARAM lParam);
    // Sends the message to the child window under the cursor; its answer, or 0 when the
    // cursor is over no child of this window.
    LRESULT PassToChildUnderCursor(UINT message, WPARAM wParam, LPARAM lParam);

    // User-interface thread only.
    ComPointer<IWindow> m_window; // stored on WM_CREATE (WM_INITDIALOG for dialogs)
    bool m_mouseTracking = false; // leave tracking requested; cleared on WM_MOUSELEAVE

private:
    HRESULT WindowHandle(HWND* hwnd);
};

} // namespace WindowApiHelpers
} // namespace Vesko
