/*
 * Wraps the operations on a window handle in one COM interface, from visibility, geometry and
 * stacking order to icons, tooltip, mouse capture and focus. A window and its message handler are
 * tied together here: the handler is set and read through this interface, and
 * IWindowMessageHandler in turn receives an IWindow with the messages it is given. The raw handle
 * stays reachable for system calls that need it.
 */
#pragma once
// IWindow: one object per window handle. The program reaches its windows only through it.

#include <windows.h>

#include <string>

#include "foundation/ComPointer.h"

namespace Vesko {
namespace WindowApiHelpers {

// A forward declaration is enough for the pointers below, and it is needed:
// IWindowMessageHandler.h includes this header, so including it here would make a circle.
struct IWindowMessageHandler;

// The order of the methods fixes their vtable slots, so inserting or moving one means rebuilding
// the implementers and callers together. Most methods return an HRESULT and pass values out
// through pointers; the last two return their value directly and so have no separate error code.
MIDL_INTERFACE("FEC0E939-41BF-46E3-AA13-A6E66A8CA2F2")
IWindow : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Show(bool show) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invalidate(bool erase) = 0;
    virtual HRESULT STDMETHODCALLTYPE Redraw() = 0;
    virtual HRESULT STDMETHODCALLTYPE Update() = 0;
    virtual HRESULT STDMETHODCALLTYPE Minimize() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateToolTip(const wchar_t* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE HideToolTip() = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateToolTip(const wchar_t* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTitle(std::wstring * title) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTitle(const std::wstring& title) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLargeIcon(HICON * icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLargeIcon(HICON icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSmallIcon(HICON * icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSmallIcon(HICON icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSize(int* width, int* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(int width, int height) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPosition(int x, int y) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRect(RECT * rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParentRect(RECT * rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRect(int left, int top, int right, int bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetZOrder(HWND after) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetZOrderWindow(IWindow * after) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindowHandle(HWND * handle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParentWindowHandle(HWND * handle) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWindowHandle(HWND handle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMessageHandler(IWindowMessageHandler * *handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMessageHandler(IWindowMessageHandler * handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClientRect(RECT * rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCapture() = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseCapture() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
    virtual HRESULT STDMETHODCALLTYPE HasCapture(bool* capture) = 0;
    // The system's result itself: nonzero when the rectangle was invalidated.
    virtual BOOL STDMETHODCALLTYPE InvalidateRect(const RECT* rect, bool erase) = 0;
    virtual HWND STDMETHODCALLTYPE GetToolTipHandle() = 0;
};

} // namespace WindowApiHelpers
} // namespace Vesko

// Stands outside the namespaces because the macro specialises a global template, which is why the
// type is named in full.
__CRT_UUID_DECL(Vesko::WindowApiHelpers::IWindow, 0xFEC0E939, 0x41BF, 0x46E3, 0xAA, 0x13, 0xA6, 0xE6, 0x6A, 0x8C, 0xA2,
                0xF2)
