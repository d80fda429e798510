#pragma once
// WindowLeftBar: the vertical bar at the left edge of the main window with the work area's
// editing and camera buttons: undo, redo, erase all, snapshot, import, export, freeze, interval
// timer, horizontal and vertical flip, white balance. Freeze and the flips are toggles whose
// look is their state (selected = on); the white balance button keeps its on/off state in a
// flag of the bar. The five camera-only buttons are hidden outside the live mode.
// User-interface thread only.

#include "app/BarCommandRow.h"
#include "app/IWindowBar.h"
#include "foundation/Initializable.h"
#include "foundation/SharedObject.h"
#include "foundation/WidgetSupport.h"
#include "foundation/WindowMessageHandler.h"

class WindowLeftBar : public WidgetSupport::LayoutChild,
                      public IInitializable,
                      public IWindowBar,
                      public Vesko::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable, IWindowBar,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    // How far the interval-timer dialog opens right of and above the button, in pixels.
    static constexpr int kIntervalDialogGapX = 3;
    static constexpr int kIntervalDialogRise = 160;

    HRESULT STDMETHODCALLTYPE Initialize() override { return S_OK; }

    // IWindowBar: mode 0 shows, any other mode hides the camera-only buttons.
    HRESULT STDMETHODCALLTYPE SetMode(int mode) override;

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowLeftBar() = default;
    ~WindowLeftBar() override = default;

private:
    // The bar's table: each button's row, command and window, from top to bottom.
    static const BarSupport::CommandRow<WindowLeftBar> kControls[];

    void OnEngineEvent(WORD event, LPARAM value);
    void OnToggle(Vesko::WindowApiHelpers::IWindow* sender, WORD code, WORD onHigh, WORD offHigh, HWND main,
                  LPARAM lParam);
    void OnIntervalTimer(Vesko::WindowApiHelpers::IWindow* sender, HWND main);

    ComPointer<Vesko::WindowApiHelpers::IWindow> m_undoButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_redoButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_eraseAllButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_snapshotButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_importButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_exportButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_freezeButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_intervalTimerButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_flipVerticalButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_flipHorizontalButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_whiteBalanceButton;
    // Whether the bar regards the white-balance panel as open; its value is the high word that
    // the white-balance button sends.
    enum WhiteBalancePanel : int { PanelClosed = 0, PanelOpen = 1 };
    WhiteBalancePanel m_whiteBalanceOpen = PanelClosed;
};
