#pragma once
// IWindowFactory: makes every window and modeless dialog of the program, bound to a handler.

#include "foundation/IWindowMessageHandler.h"

namespace Vesko {
namespace WindowApiHelpers {

MIDL_INTERFACE("B2F92698-7D01-4FEB-B6D0-EEB3C9042FEA")
IWindowFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateStyledWindow(int x, int y, int width, int height,
                                                         IWindowMessageHandler* handler, IWindow* parent, DWORD style,
                                                         IWindow** out) = 0;
    // A visible clipping child window when a parent is given, else an overlapped top-level one.
    virtual HRESULT STDMETHODCALLTYPE Create(int x, int y, int width, int height, IWindowMessageHandler* handler,
                                             IWindow* parent, IWindow** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWithoutHandler(int x, int y, int width, int height, IWindow* parent,
                                                           IWindow** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDialogWindow(UINT templateId, IWindowMessageHandler * handler, HWND parent,
                                                         IWindow * *out) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateChildDialog(UINT templateId, IWindowMessageHandler * handler,
                                                        IWindow * parent, IWindow * *out) = 0;
};

// The one factory of the process, made on first use.
HRESULT GetSharedWindowFactory(IWindowFactory** out);

} // namespace WindowApiHelpers
} // namespace Vesko

__CRT_UUID_DECL(Vesko::WindowApiHelpers::IWindowFactory, 0xB2F92698, 0x7D01, 0x4FEB, 0xB6, 0xD0, 0xEE, 0xB3, 0xC9, 0x04,
                0x2F, 0xEA)
