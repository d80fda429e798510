#pragma once
// WindowFactory: registers the window class "VeskoWindowClass" once and makes windows and
// modeless dialogs bound to their handlers.

#include "foundation/IWindowFactory.h"
#include "foundation/SharedObject.h"

namespace Vesko {
namespace WindowApiHelpers {

class WindowFactory : public IWindowFactory {
public:
    using Interfaces = InterfaceList<IWindowFactory>;

    HRESULT STDMETHODCALLTYPE CreateStyledWindow(int x, int y, int width, int height, IWindowMessageHandler* handler,
                                                 IWindow* parent, DWORD style, IWindow** out) override;
    HRESULT STDMETHODCALLTYPE Create(int x, int y, int width, int height, IWindowMessageHandler* handler,
                                     IWindow* parent, IWindow** out) override;
    HRESULT STDMETHODCALLTYPE CreateWithoutHandler(int x, int y, int width, int height, IWindow* parent,
                                                   IWindow** out) override;
    HRESULT STDMETHODCALLTYPE CreateDialogWindow(UINT templateId, IWindowMessageHandler* handler, HWND parent,
                                                 IWindow** out) override;
    HRESULT STDMETHODCALLTYPE CreateChildDialog(UINT templateId, IWindowMessageHandler* handler, IWindow* parent,
                                                IWindow** out) override;

    static constexpr const wchar_t* kClassName = L"VeskoWindowClass";

protected:
    WindowFactory() = default;
    virtual ~WindowFactory() = default;

private:
    HRESULT RegisterWindowClass();
    // Creates an unbound Window with the handler attached, so that the handler receives the
    // creation messages.
    HRESULT NewWindow(IWindowMessageHandler* handler, ComPointer<IWindow>* window);

    bool m_registered = false; // user-interface thread only
};

} // namespace WindowApiHelpers
} // namespace Vesko
