#pragma once
// WindowBottomBar: the bar along the bottom of the main window, left of the bottom-right bar.
// It carries one group of widgets per work mode, all made at the start and shown or hidden as a
// group:
//   live:     settings, record with its recording-time label, autofocus, zoom out, zoom in,
//             brightness and rotation sliders;
//   playback: the open button, and once a file is open the play/pause button, elapsed time,
//             position slider, end time and volume slider;
//   drawing:  an aspect-ratio icon, the canvas-size drop-down, white page and black page.
// The record and play buttons tell their two states by their icon files. The bar reads the
// stored playback volume once. User-interface thread only.

#include <initializer_list>

#include "app/BarCommandRow.h"
#include "app/IWindowBar.h"
#include "foundation/IWindowLayout.h"
#include "foundation/Initializable.h"
#include "foundation/SharedObject.h"
#include "foundation/WidgetSupport.h"
#include "foundation/WindowMessageHandler.h"

class WindowBottomBar : public WidgetSupport::LayoutChild,
                        public IInitializable,
                        public IWindowBar,
                        public Vesko::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable, IWindowBar,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    static constexpr const wchar_t* kRecordStartIcon = L"Resources\\button_recordstart.png";
    static constexpr const wchar_t* kRecordStopIcon = L"Resources\\button_recordstop.png";
    static constexpr const wchar_t* kPlayStartIcon = L"Resources\\button_playstart.png";
    static constexpr const wchar_t* kPlayStopIcon = L"Resources\\button_playstop.png";
    static constexpr UINT kCanvasSizeDialogId = 101;

    // IInitializable: reads "VolumeValue"; returns the read's Win32 status (never negative).
    HRESULT STDMETHODCALLTYPE Initialize() override;
    // IWindowLayoutChild: also lets go of the live and open groups.
    HRESULT STDMETHODCALLTYPE ReleaseOwner() override;
    // IWindowBar
    HRESULT STDMETHODCALLTYPE SetMode(int mode) override;

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowBottomBar() = default;
    ~WindowBottomBar() override = default;

private:
    // Each mode's table: each widget's row, command and window, from left to right.
    static const BarSupport::CommandRow<WindowBottomBar> kLiveControls[];
    static const BarSupport::CommandRow<WindowBottomBar> kPlaybackControls[];
    static const BarSupport::CommandRow<WindowBottomBar> kDrawingControls[];

    HRESULT BuildLiveWidgets();
    HRESULT BuildPlaybackWidgets();
    HRESULT BuildDrawingWidgets();
    HRESULT BuildCanvasSizeDropDown();
    HRESULT MakeGroup(std::initializer_list<Vesko::WindowApiHelpers::IWindow*> members,
                      ComPointer<Vesko::WindowApiHelpers::IWindowLayout>* group);
    void ShowGroup(Vesko::WindowApiHelpers::IWindowLayout* group, bool show);
    void OnWidget(WPARAM wParam, LPARAM lParam, HWND main);
    void OnEngineEvent(WORD event, LPARAM value, HWND main);

    ComPointer<Vesko::WindowApiHelpers::IWindowLayout> m_liveGroup;
    ComPointer<Vesko::WindowApiHelpers::IWindowLayout> m_openGroup;
    ComPointer<Vesko::WindowApiHelpers::IWindowLayout> m_playGroup;
    ComPointer<Vesko::WindowApiHelpers::IWindowLayout> m_drawingGroup;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_settingsButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_recordButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_recordingTimeLabel;
    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> m_recordingTimeHandler;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_autoFocusButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_brightnessSlider;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_rotationSlider;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_zoomOutButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_zoomInButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_openButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_playButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_elapsedTimeLabel;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_positionSlider;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_endTimeLabel;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_volumeSlider;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_aspectRatioButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_canvasSizeDropDown;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_whitePageButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_blackPageButton;
    // Whether the play group has been shown for an opened file.
    enum PlaybackShown : int { PlaybackNotShown = 0, PlaybackShownForFile = 1 };
    PlaybackShown m_playbackShown = PlaybackNotShown;
    int m_currentMode = 0;   // 0 live, 1 playback, 2 drawing
    float m_volume = 50.0f;  // 0 to 100
};
