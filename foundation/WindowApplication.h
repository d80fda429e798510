#pragma once
// WindowApplication: the base of the program's application object. Initialize starts COM on
// the user-interface thread, takes the shared window factory and opens the main window, sized
// to the work area and centred in it; RunMessageLoop then runs until the main window is
// destroyed. As the main window's handler it posts the quit message on WM_DESTROY.

#include "foundation/IWindowApplication.h"
#include "foundation/SharedObject.h"
#include "foundation/WindowMessageHandler.h"

namespace Vesko {
namespace WindowApiHelpers {

class WindowApplication : public IWindowApplication, public IInitializable, public WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowApplication, IInitializable, IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow** window) override;
    HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow* window) override;
    HRESULT STDMETHODCALLTYPE GetWindowFactory(IWindowFactory** factory) override;
    HRESULT STDMETHODCALLTYPE SetWindowFactory(IWindowFactory* factory) override;
    HRESULT STDMETHODCALLTYPE RunMessageLoop() override;

    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE OnDestroy() override;

    // The main window's start-up rectangle for the current display: 1000 x (caption + 630)
    // design units, shrunk to the work area and centred in it.
    static RECT MainWindowRect();

protected:
    WindowApplication() = default;
    virtual ~WindowApplication();

private:
    // User-interface thread only.
    ComPointer<IWindowFactory> m_windowFactory;
    ComPointer<IWindow> m_mainWindow;
    bool m_comInitialized = false; // CoInitialize succeeded and needs its CoUninitialize
};

} // namespace WindowApiHelpers
} // namespace Vesko
