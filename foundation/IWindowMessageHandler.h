#pragma once
// IWindowMessageHandler: the object that drives a window. The window procedure hands it every
// message; WindowMessageHandler turns them into the typed operations below.
//
// Results: S_OK = handled; S_FALSE = handled and passed on (mouse and pointer messages to the
// parent, wheel and key messages to the child under the cursor); negative (E_NOTIMPL when not
// handled) = the default processing runs.

#include <windows.h>
#include <d2d1.h>

#include "foundation/IWindow.h"

namespace Vesko {
namespace WindowApiHelpers {

MIDL_INTERFACE("4459495C-350B-4959-915B-190915CFB15C")
IWindowMessageHandler : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow * window, UINT message, WPARAM wParam, LPARAM lParam,
                                                        LRESULT * result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindow(IWindow * *window) = 0;
    // Points are in device-independent pixels.
    virtual HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnRightButtonDown(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnRightButtonUp(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnPointerDown(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnPointerUp(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLeftButtonDoubleClick(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F point) = 0;
    // delta: signed wheel distance (WHEEL_DELTA per notch, negative towards the user);
    // keys: the MK_* flags. The point is in screen coordinates, converted to DIPs.
    virtual HRESULT STDMETHODCALLTYPE OnMouseWheel(D2D1_POINT_2F point, short delta, UINT keys) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseLeave() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEraseBackground() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnRender() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSize(UINT width, UINT height) = 0;
    // WM_CREATE. A failure (negative, other than E_NOTIMPL) makes WindowMessageHandler write -1
    // as the message result, but the window procedure answers every negative HRESULT with
    // DefWindowProcW, so the window is created all the same, with what the handler built before
    // it failed: the failure counts only for a caller that reads OnMessageReceived's HRESULT or
    // result itself. A handler whose OnCreate fails leaves its window safe to use half-built.
    virtual HRESULT STDMETHODCALLTYPE OnCreate() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDestroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnClose() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSetCursor() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnKeyDown(UINT virtualKey) = 0;
    // Kept free; never dispatched.
    virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAppCommandBrowserBackward() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAppCommandBrowserForward() = 0;
    // point: the gesture's location (screen coordinates) in DIPs; flags: the GF_* flags.
    virtual HRESULT STDMETHODCALLTYPE OnPan(D2D1_POINT_2F point, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnZoom(float factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnGetMinMaxInfo(MINMAXINFO * info) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnInitDialog(WPARAM wParam) = 0;
};

} // namespace WindowApiHelpers
} // namespace Vesko

__CRT_UUID_DECL(Vesko::WindowApiHelpers::IWindowMessageHandler, 0x4459495C, 0x350B, 0x4959, 0x91, 0x5B, 0x19, 0x09,
                0x15, 0xCF, 0xB1, 0x5C)
