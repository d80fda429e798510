#pragma once
// IWindowApplication: the application base: the main window, the window factory and the
// message loop of the user-interface thread.

#include "foundation/IWindowFactory.h"

namespace Vesko {
namespace WindowApiHelpers {

MIDL_INTERFACE("A624D983-3728-46A9-91B4-3F08FE244D7E")
IWindowApplication : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow * *window) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow * window) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindowFactory(IWindowFactory * *factory) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWindowFactory(IWindowFactory * factory) = 0;
    // Gets, translates and dispatches the thread's messages until WM_QUIT.
    virtual HRESULT STDMETHODCALLTYPE RunMessageLoop() = 0;
};

} // namespace WindowApiHelpers
} // namespace Vesko

__CRT_UUID_DECL(Vesko::WindowApiHelpers::IWindowApplication, 0xA624D983, 0x3728, 0x46A9, 0x91, 0xB4, 0x3F, 0x08, 0xFE,
                0x24, 0x4D, 0x7E)
