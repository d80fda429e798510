/*
 * Registers one window class on first use and creates windows and dialogs on it, each paired with
 * a Window object. The object is made first and gets its handler before any HWND exists; its
 * IWindow pointer then travels as the creation parameter, so the window procedure can find it
 * while the creation messages arrive. The simpler creation methods only work out a style or a
 * parent handle and forward to the two that do the work. GetSharedWindowFactory hands out one
 * instance for the process.
 */
#include "foundation/WindowFactory.h"

#include "foundation/Window.h"

namespace Vesko {
namespace WindowApiHelpers {

namespace {

// The class background, kept for the life of the process.
HBRUSH ClassBackground() {
    static HBRUSH brush = CreateSolidBrush(RGB(235, 235, 235));
    return brush;
}

} // namespace

// The flag is set only after success, so a failed registration is tried again at the next
// creation. A class that already exists counts as success, because another factory object in the
// process may have registered it.
HRESULT WindowFactory::RegisterWindowClass() {
    if (m_registered)
        return S_OK;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    // Without CS_DBLCLKS no double-click messages would arrive. The two redraw styles repaint the
    // whole client area when the width or height changes.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 4;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = ClassBackground();
    wc.lpszClassName = kClassName;
    // No cursor: each window sets its own.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return LastError();
    m_registered = true;
    return S_OK;
}

HRESULT WindowFactory::NewWindow(IWindowMessageHandler* handler, ComPointer<IWindow>* window) {
    HRESULT hr = SharedObject<Window>::Create(window->ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    if (handler)
        (*window)->SetMessageHandler(handler);
    return S_OK;
}

HRESULT WindowFactory::CreateStyledWindow(int x, int y, int width, int height, IWindowMessageHandler* handler,
                                          IWindow* parent, DWORD style, IWindow** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = RegisterWindowClass();
    if (FAILED(hr))
        return hr;

    HWND parentHandle = nullptr;
    if (parent) {
        hr = parent->GetWindowHandle(&parentHandle);
        if (FAILED(hr))
            return hr;
    }
    ComPointer<IWindow> window;
    hr = NewWindow(handler, &window);
    if (FAILED(hr))
        return hr;

    // The pointer passes through a void pointer, so it is cast to IWindow first and must be read
    // back as exactly that type.
    HWND hwnd = CreateWindowExW(0, kClassName, nullptr, style, x, y, width, height, parentHandle, nullptr,
                                GetModuleHandleW(nullptr), static_cast<IWindow*>(window.Get()));
    if (!hwnd) {
        // The error code is read before the handler is detached, since releasing objects may
        // change the thread's last error.
        hr = LastError();
        window->SetMessageHandler(nullptr); // the handler may hold the window: end that cycle
        return hr;
    }
    return CopyToOut(out, window);
}

HRESULT WindowFactory::Create(int x, int y, int width, int height, IWindowMessageHandler* handler, IWindow* parent,
                              IWindow** out) {
    // A child is visible at once. A top-level window lacks WS_VISIBLE and stays hidden until
    // someone shows it.
    DWORD style =
        parent ? (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN) : (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
    return CreateStyledWindow(x, y, width, height, handler, parent, style, out);
}

HRESULT WindowFactory::CreateWithoutHandler(int x, int y, int width, int height, IWindow* parent, IWindow** out) {
    return Create(x, y, width, height, nullptr, parent, out);
}

HRESULT WindowFactory::CreateDialogWindow(UINT templateId, IWindowMessageHandler* handler, HWND parent, IWindow** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = RegisterWindowClass();
    if (FAILED(hr))
        return hr;
    ComPointer<IWindow> window;
    hr = NewWindow(handler, &window);
    if (FAILED(hr))
        return hr;

    // The pointer reaches the dialog procedure as the lParam of WM_INITDIALOG.
    HWND hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), parent, DialogProc,
                                   reinterpret_cast<LPARAM>(static_cast<IWindow*>(window.Get())));
    if (!hwnd) {
        hr = LastError();
        window->SetMessageHandler(nullptr);
        return hr;
    }
    return CopyToOut(out, window);
}

HRESULT WindowFactory::CreateChildDialog(UINT templateId, IWindowMessageHandler* handler, IWindow* parent,
                                         IWindow** out) {
    HWND parentHandle = nullptr;
    if (parent) {
        HRESULT hr = parent->GetWindowHandle(&parentHandle);
        if (FAILED(hr))
            return hr;
    }
    return CreateDialogWindow(templateId, handler, parentHandle, out);
}

HRESULT GetSharedWindowFactory(IWindowFactory** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Made once even when several threads ask first; released when the process exits.
    static ComPointer<IWindowFactory> factory = [] {
        // The initialiser runs once, so a failed creation is not retried: the pointer stays null
        // and each later call returns E_OUTOFMEMORY.
        ComPointer<IWindowFactory> made;
        SharedObject<WindowFactory>::Create(made.ReleaseAndGetAddressOf());
        return made;
    }();
    if (!factory)
        return E_OUTOFMEMORY;
    return CopyToOut(out, factory);
}

} // namespace WindowApiHelpers
} // namespace Vesko
