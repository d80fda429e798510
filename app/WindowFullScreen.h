#pragma once
// WindowFullScreen: the small bar with the one button that switches between the normal layout,
// in which the other bars frame the work area, and the full view, in which the work area fills
// the main window. It keeps its own flag and tells the main window the new state with every
// click. It sits in the work area's top right corner, where the work area also draws its
// fading overlay button, and stays shown in both layouts so the way back is always in view.
// User-interface thread only.

#include "app/IWindowBar.h"
#include "foundation/Initializable.h"
#include "foundation/SharedObject.h"
#include "foundation/WidgetSupport.h"
#include "foundation/WindowMessageHandler.h"

class WindowFullScreen : public WidgetSupport::LayoutChild,
                         public IInitializable,
                         public IWindowBar,
                         public Vesko::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable, IWindowBar,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE Initialize() override { return S_OK; }
    // The bar is the same in every mode.
    HRESULT STDMETHODCALLTYPE SetMode(int) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowFullScreen() = default;
    ~WindowFullScreen() override = default;

private:
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_fullViewButton;
    int m_barsShown = 1; // 0 while the bar has asked for the full view
};
