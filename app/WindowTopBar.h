#pragma once
// WindowTopBar: the bar across the top of the main window. It holds the three mode buttons
// (live camera, playback, drawing board), the About button at the right end and, left of it,
// the tip label that shows the engines' on-screen tips.
//
// A mode button sends its mode code to the main window; the main window answers 0 when it
// accepted the mode change and 1 when the user declined leaving the current mode, and only an
// accepted change moves the selection. User-interface thread only.

#include "drawing/TipInfo.h"
#include "foundation/IButton.h"
#include "foundation/Initializable.h"
#include "foundation/SharedObject.h"
#include "foundation/WidgetSupport.h"
#include "foundation/WindowMessageHandler.h"

class WindowTopBar : public WidgetSupport::LayoutChild,
                     public IInitializable,
                     public Vesko::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    // The about dialog's template.
    static constexpr UINT kAboutDialogId = 103;

    HRESULT STDMETHODCALLTYPE Initialize() override { return S_OK; }

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnSize(UINT width, UINT height) override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE OnMessageReceived(Vesko::WindowApiHelpers::IWindow* window, UINT message, WPARAM wParam,
                                                LPARAM lParam, LRESULT* result) override;

protected:
    WindowTopBar() = default;
    ~WindowTopBar() override = default;

private:
    void OnModeButton(Vesko::WindowApiHelpers::IWindow* sender, WORD code, HWND main, LPARAM lParam);
    void ShowTip(LPARAM lParam);
    // Shows m_tip on the label. A label that cannot draw yet refuses it: it is shown as soon as
    // the label can, checked on a timer, and given up (logged) after a while.
    void ShowKeptTip();
    void StopTipTimer();

    ComPointer<Vesko::WindowApiHelpers::IWindow> m_liveModeButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_playbackModeButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_drawingModeButton;
    ComPointer<IButton> m_selectedModeButton; // the live mode button after OnCreate
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_aboutButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_tipLabel;
    TipInfo m_tip;           // the last tip shown, copied from its sender
    int m_tipChecksLeft = 0; // while above 0, m_tip waits for the label on the tip timer
};
