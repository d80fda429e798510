#include "foundation/Window.h"

#include <commctrl.h>

namespace Vesko {
namespace WindowApiHelpers {

HRESULT LastError() {
    DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

namespace {

// The Window a handle's user data points to (a plain pointer, uncounted), or null.
IWindow* WindowOfHandle(HWND hwnd) {
    return reinterpret_cast<IWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void BindWindow(HWND hwnd, IWindow* window) {
    if (!window)
        return;
    window->SetWindowHandle(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
}

// Finds the Window and handler of a message. Both come back with references of their own so
// that neither can be freed while the message is being handled, not even by a handler that
// detaches itself or drops the last outside reference during WM_DESTROY.
//
// A window is bound on WM_NCCREATE, a dialog on its first WM_INITDIALOG (the creation
// parameter). Any later WM_INITDIALOG, which anybody could send, binds nothing: its lParam is
// not trusted as a pointer.
void FindTargets(HWND hwnd, UINT message, LPARAM lParam, bool dialog, ComPointer<IWindow>* window,
                 ComPointer<IWindowMessageHandler>* handler) {
    if (!dialog && message == WM_NCCREATE) {
        BindWindow(hwnd, static_cast<IWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    } else if (dialog && message == WM_INITDIALOG && !WindowOfHandle(hwnd)) {
        BindWindow(hwnd, reinterpret_cast<IWindow*>(lParam));
    }
    *window = WindowOfHandle(hwnd);
    if (*window)
        (*window)->GetMessageHandler(handler->ReleaseAndGetAddressOf());
}

} // namespace

Window::~Window() {
    if (m_toolTip)
        DestroyWindow(m_toolTip);
    // A window that outlives its object must not keep pointing at it.
    if (m_hwnd && IsWindow(m_hwnd) && WindowOfHandle(m_hwnd) == this)
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
}

HRESULT Window::Show(bool show) {
    ShowWindow(m_hwnd, show ? SW_SHOWNORMAL : SW_HIDE);
    return S_OK;
}

HRESULT Window::Invalidate(bool erase) {
    ::InvalidateRect(m_hwnd, nullptr, erase);
    return S_OK;
}

HRESULT Window::Redraw() {
    RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return S_OK;
}

HRESULT Window::Update() {
    UpdateWindow(m_hwnd);
    return S_OK;
}

HRESULT Window::Minimize() {
    // CloseWindow minimises; it does not close.
    if (!CloseWindow(m_hwnd))
        return LastError();
    return S_OK;
}

namespace {

// The one tool of a window's tooltip: its whole client area.
void FillToolInfo(HWND hwnd, TOOLINFOW* info, const wchar_t* text) {
    *info = TOOLINFOW();
    info->cbSize = TTTOOLINFOW_V2_SIZE;
    info->uFlags = TTF_SUBCLASS;
    info->hwnd = hwnd;
    info->uId = 0;
    ::GetClientRect(hwnd, &info->rect);
    info->lpszText = const_cast<wchar_t*>(text ? text : L"");
}

} // namespace

HRESULT Window::CreateToolTip(const wchar_t* text) {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // A second call replaces the tooltip instead of leaking the first one.
    if (m_toolTip) {
        DestroyWindow(m_toolTip);
        m_toolTip = nullptr;
    }
    m_toolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr,
                                reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_hwnd, GWLP_HINSTANCE)), nullptr);
    TOOLINFOW info;
    FillToolInfo(m_hwnd, &info, text);
    SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    return S_OK;
}

HRESULT Window::HideToolTip() {
    ShowWindow(m_toolTip, SW_HIDE);
    return S_OK;
}

HRESULT Window::UpdateToolTip(const wchar_t* text) {
    // Replaces the one tool's text and rectangle; adding the tool again would leave the old
    // text showing beside the new one.
    TOOLINFOW info;
    FillToolInfo(m_hwnd, &info, text);
    SendMessageW(m_toolTip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(m_toolTip, TTM_ACTIVATE, TRUE, 0);
    return S_OK;
}

HRESULT Window::GetTitle(std::wstring* title) {
    if (!title)
        return E_POINTER;
    *title = m_title;
    return S_OK;
}

HRESULT Window::SetTitle(const std::wstring& title) {
    if (!SetWindowTextW(m_hwnd, title.c_str()))
        return LastError();
    m_title = title;
    return S_OK;
}

HRESULT Window::GetLargeIcon(HICON* icon) {
    if (!icon)
        return E_POINTER;
    *icon = m_largeIcon;
    return S_OK;
}

HRESULT Window::SetLargeIcon(HICON icon) {
    m_largeIcon = icon;
    SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    return S_OK;
}

HRESULT Window::GetSmallIcon(HICON* icon) {
    if (!icon)
        return E_POINTER;
    *icon = m_smallIcon;
    return S_OK;
}

HRESULT Window::SetSmallIcon(HICON icon) {
    m_smallIcon = icon;
    SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return S_OK;
}

HRESULT Window::GetSize(int* width, int* height) {
    RECT rect;
    if (!GetWindowRect(m_hwnd, &rect))
        return LastError();
    if (width)
        *width = rect.right - rect.left;
    if (height)
        *height = rect.bottom - rect.top;
    return S_OK;
}

HRESULT Window::SetSize(int width, int height) {
    if (!SetWindowPos(m_hwnd, nullptr, 0, 0, width, height,
                      SWP_ASYNCWINDOWPOS | SWP_DEFERERASE | SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOMOVE)) {
        return LastError();
    }
    return S_OK;
}

HRESULT Window::SetPosition(int x, int y) {
    if (!SetWindowPos(m_hwnd, nullptr, x, y, 0, 0,
                      SWP_ASYNCWINDOWPOS | SWP_DEFERERASE | SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOSIZE)) {
        return LastError();
    }
    return S_OK;
}

HRESULT Window::GetRect(RECT* rect) {
    if (!rect)
        return E_POINTER;
    if (!GetWindowRect(m_hwnd, rect))
        return LastError();
    return S_OK;
}

HRESULT Window::GetParentRect(RECT* rect) {
    if (!rect)
        return E_POINTER;
    if (!GetWindowRect(GetParent(m_hwnd), rect))
        return LastError();
    return S_OK;
}

HRESULT Window::SetRect(int left, int top, int right, int bottom) {
    if (!SetWindowPos(m_hwnd, nullptr, left, top, right - left, bottom - top, SWP_NOZORDER))
        return E_FAIL;
    return S_OK;
}

HRESULT Window::SetZOrder(HWND after) {
    if (!SetWindowPos(m_hwnd, after, 0, 0, 0, 0, SWP_NOSENDCHANGING | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE)) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT Window::SetZOrderWindow(IWindow* after) {
    if (!after)
        return E_POINTER;
    HWND handle = nullptr;
    HRESULT hr = after->GetWindowHandle(&handle);
    if (FAILED(hr))
        return hr;
    return SetZOrder(handle);
}

HRESULT Window::GetWindowHandle(HWND* handle) {
    if (!handle)
        return E_POINTER;
    *handle = m_hwnd;
    return S_OK;
}

HRESULT Window::GetParentWindowHandle(HWND* handle) {
    if (!handle)
        return E_POINTER;
    *handle = GetParent(m_hwnd);
    return S_OK;
}

HRESULT Window::SetWindowHandle(HWND handle) {
    m_hwnd = handle;
    return S_OK;
}

HRESULT Window::GetMessageHandler(IWindowMessageHandler** handler) {
    if (!handler)
        return E_POINTER;
    return CopyToOut(handler, m_handler);
}

HRESULT Window::SetMessageHandler(IWindowMessageHandler* handler) {
    m_handler = handler;
    return S_OK;
}

HRESULT Window::GetClientRect(RECT* rect) {
    if (!rect)
        return E_POINTER;
    if (!::GetClientRect(m_hwnd, rect))
        return LastError();
    return S_OK;
}

HRESULT Window::SetCapture() {
    ::SetCapture(m_hwnd);
    return S_OK;
}

HRESULT Window::ReleaseCapture() {
    ::ReleaseCapture();
    return S_OK;
}

HRESULT Window::SetFocus() {
    ::SetFocus(m_hwnd);
    return S_OK;
}

HRESULT Window::HasCapture(bool* capture) {
    if (!capture)
        return E_POINTER;
    *capture = m_hwnd && GetCapture() == m_hwnd;
    return S_OK;
}

BOOL Window::InvalidateRect(const RECT* rect, bool erase) {
    return ::InvalidateRect(m_hwnd, rect, erase);
}

HWND Window::GetToolTipHandle() {
    return m_toolTip;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ComPointer<IWindow> window;
    ComPointer<IWindowMessageHandler> handler;
    FindTargets(hwnd, message, lParam, false, &window, &handler);

    HRESULT hr = E_NOTIMPL;
    if (window && handler) {
        LRESULT result = 0;
        hr = handler->OnMessageReceived(window, message, wParam, lParam, &result);
    }
    // From here on the dying window's messages go straight to the default procedure.
    if (message == WM_DESTROY)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);

    // A handled message answers with the HRESULT itself: 0 for S_OK, 1 for S_FALSE.
    if (SUCCEEDED(hr))
        return static_cast<LRESULT>(hr);
    // A failed render has run its paint cycle and asked for another paint; the default
    // procedure's own paint cycle would validate that request and lose it.
    if (message == WM_PAINT && window && handler && hr != E_NOTIMPL)
        return 0;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ComPointer<IWindow> window;
    ComPointer<IWindowMessageHandler> handler;
    FindTargets(hwnd, message, lParam, true, &window, &handler);

    // A dialog answers with the result its handler wrote, whatever the HRESULT; 0 lets the
    // dialog manager do its default processing.
    LRESULT result = 0;
    if (window && handler)
        handler->OnMessageReceived(window, message, wParam, lParam, &result);
    if (message == WM_DESTROY)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return static_cast<INT_PTR>(result);
}

} // namespace WindowApiHelpers
} // namespace Vesko
