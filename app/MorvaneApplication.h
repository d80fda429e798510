#pragma once
// MorvaneApplication: the program's application object. It owns the main window and its seven
// child windows (top, bottom, bottom-right, left and right bars, the full-view bar and the
// preview window), lays them out, follows the display and the Windows session, and routes every
// command that reaches the main window.
//
// Start-up (Initialize): Media Foundation, the window base (COM, the window factory, the main
// window), the executable folder, the localised texts and the language (stored "LanguageID" or
// the system's), title and icon, the children from the window area table, the layout, and the
// display-power and session notifications. The main window's destruction deletes the temporary
// picture folder and lets the children drop their owner; the object's own destruction releases
// the imaging factory and shuts the microphone model down before COM is shut down.
//
// The class is spread over files by concern, with this one header:
//   MorvaneApplication.cpp           start-up, child windows, display and session messages,
//                                    minimum size, teardown
//   MorvaneApplication_Layout.cpp    resizing and the full view (bars moved off the client area)
//   MorvaneApplication_Commands.cpp  the command router: mode, layout and state codes, the rest
//                                    forwarded to the preview window, engine events to their bar
//
// Everything runs on the user-interface thread.

#include "app/IWindowPreview.h"
#include "foundation/IWindowLayout.h"
#include "foundation/WindowApplication.h"

class MorvaneApplication : public Vesko::WindowApiHelpers::WindowApplication {
public:
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // Creates one visible child window of the main window from a rectangle in design units.
    HRESULT CreateChildWindow(Vesko::WindowApiHelpers::IWindow** out,
                              Vesko::WindowApiHelpers::IWindowMessageHandler* handler, int x, int y, int width,
                              int height);

    HRESULT STDMETHODCALLTYPE OnMessageReceived(Vesko::WindowApiHelpers::IWindow* window, UINT message, WPARAM wParam,
                                                LPARAM lParam, LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE OnSize(UINT width, UINT height) override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;
    HRESULT STDMETHODCALLTYPE OnGetMinMaxInfo(MINMAXINFO* info) override;
    // The command router. Its result is what a sender's SendMessageW returns: 0, or 1 when the
    // user declined to leave the current mode.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The identifier under which the shell groups the program's windows.
    static constexpr const wchar_t* kAppUserModelId = L"Coravelit.Morvane";
    // The folder of selection pictures in the temporary folder, deleted when the main window closes.
    static constexpr const wchar_t* kPictureFolderName = L"MorvaneSoftware";

protected:
    MorvaneApplication() = default;
    ~MorvaneApplication() override;

private:
    HRESULT CreateChildren();
    HRESULT CreateLayout();
    void SelectStoredLanguage();
    void SetWindowIcon();

    // Display-power and session messages; true when the message is answered here.
    bool OnPowerBroadcast(WPARAM wParam, LPARAM lParam);
    void OnSessionChange(WPARAM wParam);
    // Places the children for the current state: the layout while the bars are shown, else the
    // full view. Then the main window is redrawn.
    void RelayoutAndRedraw();

    // Layout (MorvaneApplication_Layout.cpp).
    // Shows the bars (the layout's placement) or moves them just outside the client area with
    // the preview filling it; sets the bars-shown flag. Then the preview is redrawn.
    void ShowBars(bool shown);
    void PlaceFullView();

    // Router (MorvaneApplication_Commands.cpp).
    HRESULT SwitchMode(int mode, IWindowPreview* preview);
    void RouteEngineNotification(WORD event, WPARAM wParam, LPARAM lParam);
    static void SetBarMode(Vesko::WindowApiHelpers::IWindow* bar, int mode);
    static HWND HandleOf(Vesko::WindowApiHelpers::IWindow* window);

    ComPointer<Vesko::WindowApiHelpers::IWindowLayout> m_layout;
    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> m_previewHandler;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_topBarWindow;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_bottomBarWindow;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_bottomRBarWindow;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_leftBarWindow;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_rightBarWindow;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_previewWindow;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_fullScreenWindow;
    int m_lastDisplayState = 1; // 0 off, 1 on, 2 dimmed
    bool m_barsShown = true;    // false while the full view is in force
};
