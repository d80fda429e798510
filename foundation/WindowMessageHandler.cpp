/*
 * Translates raw window messages into calls on overridable typed methods and turns their answers
 * into a message result. OnMessageReceived is the centre: it stores the window on WM_CREATE, which
 * the other paths need to find their HWND, and detaches the handler on WM_DESTROY. An answer of
 * S_FALSE routes a message onward: mouse button, move and pointer messages go up to the parent,
 * while keys and the wheel go down to the child under the cursor. The previous zoom distance is
 * shared state that outlives a single message.
 */
#include "foundation/WindowMessageHandler.h"

#include <windowsx.h>

#include "foundation/DisplayScaling.h"

namespace Vesko {
namespace WindowApiHelpers {

namespace {

// The finger distance of the last zoom gesture step, shared by all windows.
double g_previousZoomDistance = 1.0;

// For these messages success sets the result to 0, and S_FALSE also sends the message to the
// parent. Keys and the wheel are absent because their S_FALSE goes to a child instead.
bool IsPassedToParentOnFalse(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_POINTERDOWN:
    case WM_POINTERUP:
        return true;
    default:
        return false;
    }
}

WindowMessageHandler::CursorPositionSource& CurrentCursorPositionSource() {
    static WindowMessageHandler::CursorPositionSource source = GetCursorPos;
    return source;
}

} // namespace

WindowMessageHandler::CursorPositionSource
WindowMessageHandler::ReplaceCursorPositionSource(CursorPositionSource source) {
    CursorPositionSource previous = CurrentCursorPositionSource();
    CurrentCursorPositionSource() = source ? source : GetCursorPos;
    return previous;
}

// Success guarantees a non-null handle. Before WM_CREATE has stored the window, or when the window
// has no handle, the answer is E_UNEXPECTED.
HRESULT WindowMessageHandler::WindowHandle(HWND* hwnd) {
    *hwnd = nullptr;
    if (!m_window)
        return E_UNEXPECTED;
    HRESULT hr = m_window->GetWindowHandle(hwnd);
    if (SUCCEEDED(hr) && !*hwnd)
        hr = E_UNEXPECTED;
    return hr;
}

void WindowMessageHandler::PassToParent(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd;
    if (FAILED(WindowHandle(&hwnd)))
        return;
    // The parent's handler sees the child's client coordinates.
    HWND parent = GetParent(hwnd);
    // For a parent on the same thread SendNotifyMessageW calls its window procedure before it
    // returns, so the parent's handler runs inside this call. Only a parent on another thread is
    // not waited for.
    if (parent)
        SendNotifyMessageW(parent, message, wParam, lParam);
}

LRESULT WindowMessageHandler::PassToChildUnderCursor(UINT message, WPARAM wParam, LPARAM lParam) {
    POINT cursor;
    if (!CurrentCursorPositionSource()(&cursor))
        return 0;
    HWND hwnd;
    if (FAILED(WindowHandle(&hwnd)))
        return 0;
    // IsChild accepts descendants at any depth but not the window itself, so a message is never
    // sent back to this window from here. A window of another program lying on top also ends in 0.
    HWND under = WindowFromPoint(cursor);
    if (!under || !IsChild(hwnd, under))
        return 0;
    return SendMessageW(under, message, wParam, lParam);
}

// Zoom is reported step by step, relative to the last step that OnZoom accepted. If the fingers
// begin 200 apart, OnZoom gets 1.0; at 300 it gets 300 / 200 = 1.5, and at 330 it gets 330 / 300 =
// 1.1. When OnZoom fails the stored distance stays, so the next factor covers both steps. S_FALSE
// updates the distance but does not count as handled.
HRESULT WindowMessageHandler::DispatchGesture(const GESTUREINFO& info, bool* handled) {
    *handled = false;
    HRESULT hr = E_NOTIMPL;
    switch (info.dwID) {
    case GID_ZOOM: {
        // For a zoom, the low 32 bits of the arguments hold the distance between the two fingers.
        const double distance = static_cast<double>(static_cast<UINT32>(info.ullArguments));
        if (info.dwFlags == GF_BEGIN) {
            hr = OnZoom(1.0f);
        } else if (info.dwFlags == 0) {
            // A gesture that began with the fingers together has no ratio to give yet.
            double factor = g_previousZoomDistance > 0.0 ? distance / g_previousZoomDistance : 1.0;
            hr = OnZoom(static_cast<float>(factor));
        } else {
            return hr; // end and inertia steps
        }
        if (SUCCEEDED(hr))
            g_previousZoomDistance = distance;
        *handled = hr == S_OK;
        return hr;
    }
    case GID_PAN:
        // The gesture location is relative to the screen's origin, not to the client area.
        hr = OnPan(PixelsToDipsPoint(static_cast<float>(info.ptsLocation.x), static_cast<float>(info.ptsLocation.y)),
                   info.dwFlags);
        *handled = hr == S_OK;
        return hr;
    default:
        return hr;
    }
}

// The returned code tells the caller whether the message was dealt with; it starts as E_NOTIMPL,
// so messages without a case are left to default processing. Some cases, such as WM_SIZE and
// WM_COMMAND, leave the caller's result value untouched.
HRESULT WindowMessageHandler::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* resultOut) {
    LRESULT ignored = 0;
    LRESULT* result = resultOut ? resultOut : &ignored;
    HRESULT hr = E_NOTIMPL;

    switch (message) {
    case WM_CREATE:
        // Stored before OnCreate runs, so that an override can already reach its window.
        m_window = window;
        // E_NOTIMPL counts as consent. Any other failure answers -1, which makes Windows destroy
        // the new window and the creation call return null.
        hr = OnCreate();
        *result = (SUCCEEDED(hr) || hr == E_NOTIMPL) ? 0 : -1;
        break;

    case WM_DESTROY:
        hr = OnDestroy();
        if (SUCCEEDED(hr))
            *result = 0;
        // Ends the window-handler reference cycle. The window procedure holds its own
        // reference to this handler until the call returns.
        if (window)
            window->SetMessageHandler(nullptr);
        break;

    case WM_SIZE:
        // The low word is the width and the high word the height, in pixels: 0x02580320 gives 800
        // by 600.
        hr = OnSize(LOWORD(lParam), HIWORD(lParam));
        break;

    case WM_PAINT:
    case WM_DISPLAYCHANGE: {
        HWND hwnd;
        hr = WindowHandle(&hwnd);
        if (FAILED(hr))
            break;
        PAINTSTRUCT paint;
        // BeginPaint validates the update region even if nothing is drawn, which stops further
        // WM_PAINT messages. A new paint request must therefore come after it. E_NOTIMPL makes no
        // such request, or a handler that does not draw would be repainted without end.
        BeginPaint(hwnd, &paint);
        hr = OnRender();
        EndPaint(hwnd, &paint);
        // The handler dropped what it lost; a new paint lets it draw again. A dialog answers
        // that the paint was dealt with, so that its default processing does not validate the
        // new request at once.
        if (FAILED(hr) && hr != E_NOTIMPL) {
            ::InvalidateRect(hwnd, nullptr, TRUE);
            *result = 1;
        }
        break;
    }

    case WM_CLOSE:
        hr = OnClose();
        break;

    case WM_ERASEBKGND:
        // A result of 1 says the background is done. If the method declines, default processing
        // fills it with the class brush.
        hr = OnEraseBackground();
        if (SUCCEEDED(hr))
            *result = 1;
        break;

    case WM_SETCURSOR:
        // A result of 1 stops further cursor processing; the window class has no cursor to fall
        // back on.
        hr = OnSetCursor();
        *result = SUCCEEDED(hr) ? 1 : 0;
        break;

    case WM_GETMINMAXINFO:
        hr = OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        *result = SUCCEEDED(hr) ? 1 : 0;
        break;

    case WM_WINDOWPOSCHANGED:
        hr = OnWindowPositionChanged();
        break;

    case WM_KEYDOWN:
        hr = OnKeyDown(static_cast<UINT>(wParam));
        if (SUCCEEDED(hr))
            *result = hr == S_FALSE ? PassToChildUnderCursor(message, wParam, lParam) : 0;
        break;

    case WM_MOUSEMOVE: {
        D2D1_POINT_2F point = PointFromLParam(lParam);
        // Leave tracking is used up by one WM_MOUSELEAVE, which clears the flag. The next move
        // then asks for it again and reports the entry, so OnMouseEnter comes before OnMouseMove
        // with the same point.
        if (!m_mouseTracking) {
            HWND hwnd;
            if (SUCCEEDED(WindowHandle(&hwnd))) {
                m_mouseTracking = true;
                TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd, 0};
                TrackMouseEvent(&track);
                OnMouseEnter(point);
            }
        }
        hr = OnMouseMove(point);
        break;
    }

    case WM_LBUTTONDOWN: {
        HWND hwnd;
        // The focus moves first, so that key messages go to the clicked window and the handler may
        // still move the focus elsewhere.
        if (SUCCEEDED(WindowHandle(&hwnd)))
            ::SetFocus(hwnd);
        hr = OnLeftButtonDown(PointFromLParam(lParam));
        break;
    }
    case WM_LBUTTONUP:
        hr = OnLeftButtonUp(PointFromLParam(lParam));
        break;
    case WM_LBUTTONDBLCLK:
        hr = OnLeftButtonDoubleClick(PointFromLParam(lParam));
        break;
    case WM_RBUTTONDOWN:
        hr = OnRightButtonDown(PointFromLParam(lParam));
        break;
    case WM_RBUTTONUP:
        hr = OnRightButtonUp(PointFromLParam(lParam));
        break;
    case WM_POINTERDOWN:
        hr = OnPointerDown(PointFromLParam(lParam));
        break;
    case WM_POINTERUP:
        hr = OnPointerUp(PointFromLParam(lParam));
        break;

    case WM_MOUSEWHEEL:
        // The wheel point is in screen coordinates; the delta is signed (towards the user is
        // negative).
        hr = OnMouseWheel(PointFromLParam(lParam), GET_WHEEL_DELTA_WPARAM(wParam), GET_KEYSTATE_WPARAM(wParam));
        if (SUCCEEDED(hr))
            *result = hr == S_FALSE ? PassToChildUnderCursor(message, wParam, lParam) : 0;
        break;

    case WM_MOUSELEAVE:
        m_mouseTracking = false;
        hr = OnMouseLeave();
        if (SUCCEEDED(hr))
            *result = 0;
        break;

    case WM_APPCOMMAND: {
        // Other commands keep E_NOTIMPL and so get their default processing.
        const short command = GET_APPCOMMAND_LPARAM(lParam);
        if (command == APPCOMMAND_BROWSER_BACKWARD) {
            hr = OnAppCommandBrowserBackward();
        } else if (command == APPCOMMAND_BROWSER_FORWARD) {
            hr = OnAppCommandBrowserForward();
        }
        if (SUCCEEDED(hr))
            *result = 1;
        break;
    }

    case WM_GESTURE: {
        GESTUREINFO info = {};
        // GetGestureInfo fails unless the size is filled in first.
        info.cbSize = sizeof(info);
        HGESTUREINFO gesture = reinterpret_cast<HGESTUREINFO>(lParam);
        if (!GetGestureInfo(gesture, &info))
            break;
        bool handled = false;
        hr = DispatchGesture(info, &handled);
        // Whoever consumes the gesture must close its handle, and only once.
        if (handled) {
            CloseGestureInfoHandle(gesture);
            *result = 0;
        } else {
            // Not handled: the default procedure receives the message and closes the handle.
            *result = 1;
            // S_FALSE would otherwise pass as success and hide the message from the default
            // procedure.
            if (SUCCEEDED(hr))
                hr = E_NOTIMPL;
        }
        break;
    }

    case WM_COMMAND:
        hr = OnCommand(wParam, lParam);
        break;

    default:
        break;
    }

    // S_FALSE is also a success code, so a message passed to the parent still gets the result 0
    // here.
    if (hr == S_FALSE && IsPassedToParentOnFalse(message))
        PassToParent(message, wParam, lParam);
    if (SUCCEEDED(hr) && IsPassedToParentOnFalse(message))
        *result = 0;
    return hr;
}

HRESULT WindowMessageHandler::GetWindow(IWindow** window) {
    if (!window)
        return E_POINTER;
    return CopyToOut(window, m_window);
}

HRESULT WindowMessageHandler::OnLeftButtonDown(D2D1_POINT_2F) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnLeftButtonUp(D2D1_POINT_2F) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnRightButtonDown(D2D1_POINT_2F) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnRightButtonUp(D2D1_POINT_2F) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnPointerDown(D2D1_POINT_2F) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnPointerUp(D2D1_POINT_2F) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnLeftButtonDoubleClick(D2D1_POINT_2F) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnMouseMove(D2D1_POINT_2F) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnMouseWheel(D2D1_POINT_2F, short, UINT) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnMouseEnter(D2D1_POINT_2F) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnMouseLeave() {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnWindowPositionChanged() {
    return E_NOTIMPL;
}
// An override that succeeds must have covered the background itself, since the class brush is then
// not used.
HRESULT WindowMessageHandler::OnEraseBackground() {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnRender() {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnSize(UINT, UINT) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnCreate() {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnDestroy() {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnClose() {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnSetCursor() {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnKeyDown(UINT) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::Reserved() {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnAppCommandBrowserBackward() {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnAppCommandBrowserForward() {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnPan(D2D1_POINT_2F, DWORD) {
    return E_NOTIMPL;
}
// An override should multiply its current scale by the factor, which is relative to the previous
// accepted step and not to the start of the gesture.
HRESULT WindowMessageHandler::OnZoom(float) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnGetMinMaxInfo(MINMAXINFO*) {
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnCommand(WPARAM, LPARAM) {
    return E_NOTIMPL;
}
// OnMessageReceived has no case for WM_INITDIALOG and does not call this.
HRESULT WindowMessageHandler::OnInitDialog(WPARAM) {
    return E_NOTIMPL;
}

} // namespace WindowApiHelpers
} // namespace Vesko
