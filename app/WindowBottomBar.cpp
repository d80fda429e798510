#include "app/WindowBottomBar.h"

#include <algorithm>

#include "app/BarSupport.h"
#include "app/CommandCodes.h"
#include "foundation/DisplayScaling.h"
#include "foundation/DrawingSizeDialogHandler.h"
#include "foundation/FileHelpers.h"
#include "foundation/ILinearLayout.h"
#include "foundation/IWindowFactory.h"
#include "foundation/LinearLayout.h"
#include "foundation/Settings.h"
#include "foundation/UniqueHandle.h"

using namespace BarSupport;
using Vesko::WindowApiHelpers::DrawingSizeDialogHandler;
using Vesko::WindowApiHelpers::ILinearLayout;
using Vesko::WindowApiHelpers::IWindow;
using Vesko::WindowApiHelpers::IWindowFactory;
using Vesko::WindowApiHelpers::IWindowLayout;
using Vesko::WindowApiHelpers::IWindowMessageHandler;
using Vesko::WindowApiHelpers::LinearLayout;

namespace {

const WidgetRow BottomBarLiveControls[] = {
    {{L"Setting", 5, 5, 40, 40},
     WidgetKind::Button,
     L"tfg-oN-jLy.ibShadowedToolTip",
     L"Resources\\button_settings.png"},
    {{L"Recording", 50, 5, 40, 40},
     WidgetKind::Button,
     L"Nvt-kJ-GxR.ibShadowedToolTip",
     WindowBottomBar::kRecordStartIcon},
    {{L"RecordingTime", 95, 5, 80, 40}, WidgetKind::Text, nullptr, nullptr},
    {{L"AutoFocus", 180, 5, 40, 40},
     WidgetKind::Button,
     L"1Mg-pb-JXp.ibShadowedToolTip",
     L"Resources\\button_autofocus.png"},
    {{L"ZoomOut", 225, 5, 40, 40},
     WidgetKind::ZoomButton,
     L"WqB-lw-VEo.ibShadowedToolTip",
     L"Resources\\button_zoom_out.png"},
    {{L"ZoomIn", 270, 5, 40, 40},
     WidgetKind::ZoomButton,
     L"elP-l3-u0i.ibShadowedToolTip",
     L"Resources\\button_zoom_in.png"},
    {{L"Brightness", 315, 5, 140, 40},
     WidgetKind::Slider,
     L"TNX-Nf-CZV.ibShadowedToolTip",
     L"Resources\\tip_brightness.png"},
    {{L"Rotate", 455, 5, 140, 40}, WidgetKind::Slider, L"ey5-aO-vcO.ibShadowedToolTip", L"Resources\\tip_rotate.png"},
};

const WidgetRow BottomBarPlaybackControls[] = {
    {{L"Open", 5, 5, 40, 40}, WidgetKind::Button, L"T1e-EI-riC.ibShadowedToolTip", L"Resources\\button_openfile.png"},
    {{L"Play", 50, 5, 40, 40}, WidgetKind::Button, L"EN4-zG-JBy.ibShadowedToolTip", WindowBottomBar::kPlayStartIcon},
    {{L"PlayingTime", 95, 5, 60, 40}, WidgetKind::Text, nullptr, nullptr},
    {{L"PlayingSlider", 160, 5, 300, 40}, WidgetKind::Slider, L"", nullptr},
    {{L"StopTime", 465, 5, 60, 40}, WidgetKind::Text, nullptr, nullptr},
    {{L"Volume", 530, 5, 100, 40}, WidgetKind::Slider, L"bvp-xY-akd.ibShadowedToolTip", L"Resources\\tip_volume.png"},
};

// Row 1 is the canvas-size drop-down, a child dialog rather than a widget of its own kind.
const WidgetRow BottomBarDrawingControls[] = {
    {{L"AspectRatio", 5, 5, 40, 40},
     WidgetKind::Button,
     L"9SA-yf-aE8.ibShadowedToolTip",
     L"Resources\\tip_aspectratio.png"},
    {{L"SizeCombox", 50, 5, 120, 40}, WidgetKind::Text, nullptr, nullptr},
    {{L"White", 175, 5, 40, 40},
     WidgetKind::Button,
     L"9Fr-fK-5Ok.ibShadowedToolTip",
     L"Resources\\button_pagewhite.png"},
    {{L"Black", 220, 5, 40, 40},
     WidgetKind::Button,
     L"Iiv-up-qj6.ibShadowedToolTip",
     L"Resources\\button_pageblack.png"},
};

const wchar_t kZeroTime[] = L"00:00:00";
const D2D1_COLOR_F kRecordingRed = {1.0f, 0.0f, 0.0f, 1.0f};

// Builds a widget with its slider settings; hidden right after it is built when asked.
HRESULT BuildSlider(IWindowMessageHandler* bar, const WidgetRow& row, int minimum, int maximum, int value, int ticks,
                    bool hidden, ComPointer<IWindow>* out) {
    HRESULT hr = BuildWidget(bar, row, out, nullptr, !hidden);
    ComPointer<ISlider> slider;
    if (SUCCEEDED(hr)) {
        slider = WidgetAs<ISlider>(*out);
        hr = slider ? S_OK : E_NOINTERFACE;
    }
    if (SUCCEEDED(hr) && row.iconFile)
        slider->SetIconFile(GetModuleDirectory() + row.iconFile);
    if (SUCCEEDED(hr)) {
        slider->SetMinimum(minimum);
        slider->SetMaximum(maximum);
        if (value >= 0)
            slider->SetValue(value);
        if (ticks > 0)
            slider->SetTicks(TRUE, ticks);
    }
    return hr;
}

HRESULT BuildHidden(IWindowMessageHandler* bar, const WidgetRow& row, ComPointer<IWindow>* out) {
    return BuildWidget(bar, row, out, nullptr, false);
}

void SetLabelText(IWindow* label, const wchar_t* text) {
    if (!text)
        return;
    if (ComPointer<IText> t = WidgetAs<IText>(label))
        t->SetText(text);
}

} // namespace

HRESULT WindowBottomBar::Initialize() {
    DWORD stored = 0;
    const LONG status = ReadSettingDword(L"VolumeValue", &stored);
    // The engine writes 0 to 100; anything else stored there is brought into that range.
    if (status == ERROR_SUCCESS)
        m_volume = static_cast<float>(std::min<DWORD>(stored, 100));
    return static_cast<HRESULT>(status);
}

HRESULT WindowBottomBar::ReleaseOwner() {
    m_owner = nullptr;
    m_liveGroup = nullptr;
    m_openGroup = nullptr;
    return S_OK;
}

HRESULT WindowBottomBar::OnMouseEnter(D2D1_POINT_2F) {
    return ShowArrowCursor();
}

HRESULT WindowBottomBar::OnCreate() {
    HRESULT hr = BuildLiveWidgets();
    if (SUCCEEDED(hr))
        hr = BuildPlaybackWidgets();
    if (SUCCEEDED(hr))
        hr = BuildDrawingWidgets();
    return hr;
}

HRESULT WindowBottomBar::BuildLiveWidgets() {
    const WidgetRow* rows = BottomBarLiveControls;
    HRESULT hr = BuildWidget(this, rows[0], &m_settingsButton);
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, rows[1], &m_recordButton);
    // Disabled until a camera is open.
    if (SUCCEEDED(hr))
        SetButtonState(m_recordButton, ButtonStateDisabled);
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, rows[2], &m_recordingTimeLabel, &m_recordingTimeHandler, false);
    if (SUCCEEDED(hr)) {
        if (ComPointer<IText> label = WidgetAs<IText>(m_recordingTimeLabel))
            label->SetTextColor(kRecordingRed.r, kRecordingRed.g, kRecordingRed.b, kRecordingRed.a);
    }
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, rows[3], &m_autoFocusButton);
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, rows[4], &m_zoomOutButton);
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, rows[5], &m_zoomInButton);
    if (SUCCEEDED(hr))
        hr = BuildSlider(this, rows[6], 0, 1000, -1, 7, false, &m_brightnessSlider);
    if (SUCCEEDED(hr))
        hr = BuildSlider(this, rows[7], 0, 360, 180, 5, false, &m_rotationSlider);
    if (SUCCEEDED(hr))
        hr = MakeGroup({m_settingsButton, m_recordButton, m_autoFocusButton, m_zoomOutButton, m_zoomInButton,
                        m_brightnessSlider, m_rotationSlider},
                       &m_liveGroup);
    return hr;
}

HRESULT WindowBottomBar::BuildPlaybackWidgets() {
    const WidgetRow* rows = BottomBarPlaybackControls;
    HRESULT hr = BuildHidden(this, rows[0], &m_openButton);
    if (SUCCEEDED(hr))
        hr = BuildHidden(this, rows[1], &m_playButton);
    if (SUCCEEDED(hr))
        hr = BuildHidden(this, rows[2], &m_elapsedTimeLabel);
    if (SUCCEEDED(hr))
        SetLabelText(m_elapsedTimeLabel, kZeroTime);
    if (SUCCEEDED(hr))
        hr = BuildSlider(this, rows[3], 0, 1000, 0, 0, true, &m_positionSlider);
    if (SUCCEEDED(hr))
        hr = BuildHidden(this, rows[4], &m_endTimeLabel);
    if (SUCCEEDED(hr))
        SetLabelText(m_endTimeLabel, kZeroTime);
    if (SUCCEEDED(hr))
        hr = BuildSlider(this, rows[5], 0, 100, static_cast<int>(m_volume), 0, true, &m_volumeSlider);
    if (SUCCEEDED(hr))
        hr = MakeGroup({m_openButton}, &m_openGroup);
    if (SUCCEEDED(hr))
        hr = MakeGroup({m_playButton, m_elapsedTimeLabel, m_positionSlider, m_endTimeLabel, m_volumeSlider},
                       &m_playGroup);
    return hr;
}

HRESULT WindowBottomBar::BuildDrawingWidgets() {
    const WidgetRow* rows = BottomBarDrawingControls;
    HRESULT hr = BuildHidden(this, rows[0], &m_aspectRatioButton);
    // The aspect-ratio button only shows its icon: it takes no clicks.
    if (SUCCEEDED(hr))
        SetButtonState(m_aspectRatioButton, ButtonStateInert);
    if (SUCCEEDED(hr))
        hr = BuildCanvasSizeDropDown();
    if (SUCCEEDED(hr))
        hr = BuildHidden(this, rows[2], &m_whitePageButton);
    if (SUCCEEDED(hr))
        hr = BuildHidden(this, rows[3], &m_blackPageButton);
    if (SUCCEEDED(hr))
        hr = MakeGroup({m_aspectRatioButton, m_canvasSizeDropDown, m_whitePageButton, m_blackPageButton},
                       &m_drawingGroup);
    return hr;
}

HRESULT WindowBottomBar::BuildCanvasSizeDropDown() {
    ComPointer<IWindowMessageHandler> handler;
    HRESULT hr = SharedObject<DrawingSizeDialogHandler>::Create(handler.ReleaseAndGetAddressOf());
    ComPointer<IWindowFactory> factory;
    if (SUCCEEDED(hr))
        hr = Vesko::WindowApiHelpers::GetSharedWindowFactory(factory.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = factory->CreateChildDialog(kCanvasSizeDialogId, handler, m_window,
                                        m_canvasSizeDropDown.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && !m_canvasSizeDropDown)
        hr = E_FAIL;
    if (FAILED(hr))
        return hr;

    const float s = GetUiScale();
    const PixelRect rect = ToPixels(BottomBarDrawingControls[1].row);
    HWND dialog = nullptr;
    m_canvasSizeDropDown->GetWindowHandle(&dialog);
    const HWND combo = GetDlgItem(dialog, Vesko::WindowApiHelpers::kDrawingSizeComboId);
    // One font for the list, kept for the life of the process.
    static UniqueGdiObject font(CreateFontW(-static_cast<int>(ScaleLengthToDpi(13.0f / s)), 0, 0, 0, 0, FALSE, FALSE,
                                            FALSE, EASTEUROPE_CHARSET, 0, 0, 0, 0, nullptr));
    SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
    m_canvasSizeDropDown->SetPosition(rect.x, static_cast<int>(ScaleLengthToDpi(12.0f / s)));
    m_canvasSizeDropDown->SetSize(rect.width, rect.height);
    // The opened list is four rows of the bar high.
    SetWindowPos(combo, nullptr, 0, 0, rect.width, 4 * rect.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS);
    m_canvasSizeDropDown->Show(false);
    return S_OK;
}

HRESULT WindowBottomBar::MakeGroup(std::initializer_list<IWindow*> members, ComPointer<IWindowLayout>* group) {
    HRESULT hr = SharedObject<LinearLayout>::Create(group->ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = (*group)->SetMainWindow(m_window);
    for (IWindow* member : members) {
        unsigned index = 0;
        if (SUCCEEDED(hr))
            hr = (*group)->InsertChildWindow(member, &index);
    }
    return hr;
}

void WindowBottomBar::ShowGroup(IWindowLayout* group, bool show) {
    ComPointer<ILinearLayout> linear;
    if (group && SUCCEEDED(group->QueryInterface(__uuidof(ILinearLayout),
                                                 reinterpret_cast<void**>(linear.ReleaseAndGetAddressOf()))))
        linear->ShowChildWindows(show);
}

HRESULT WindowBottomBar::SetMode(int mode) {
    if (mode == m_currentMode)
        return S_OK;
    const HWND main = MainWindowOf(this);
    if (m_recordingTimeLabel)
        m_recordingTimeLabel->Show(false);
    m_currentMode = mode;
    ShowGroup(m_liveGroup, mode == 0);
    ShowGroup(m_openGroup, mode == 1);
    ShowGroup(m_playGroup, mode == 1 && m_playbackShown == 1);
    ShowGroup(m_drawingGroup, mode == 2);
    if (mode == 0 || mode == 2) {
        // Leaving the playback stops it where it is.
        SetButtonIcon(m_playButton, kPlayStartIcon);
        if (main)
            SendMessageW(main, WM_COMMAND, ToolbarCommand::Pause, 0);
    }
    return S_OK;
}

HRESULT WindowBottomBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND main = MainWindowOf(this);
    if (!main)
        return S_OK;
    if (LOWORD(wParam) == ToolbarCommand::EngineNotification)
        OnEngineEvent(HIWORD(wParam), lParam, main);
    else
        OnWidget(wParam, lParam, main);
    return S_OK;
}

void WindowBottomBar::OnWidget(WPARAM wParam, LPARAM lParam, HWND main) {
    IWindow* sender = reinterpret_cast<IWindow*>(lParam);
    const WORD low = LOWORD(wParam);
    const WORD high = HIWORD(wParam);
    enum {
        Settings,
        Open,
        Record,
        Rotation,
        ZoomOut,
        ZoomIn,
        Brightness,
        AutoFocus,
        WhitePage,
        BlackPage,
        CanvasSize,
        Play,
        Position,
        Volume
    };
    switch (
        FindSender(lParam, {m_settingsButton, m_openButton, m_recordButton, m_rotationSlider, m_zoomOutButton,
                            m_zoomInButton, m_brightnessSlider, m_autoFocusButton, m_whitePageButton, m_blackPageButton,
                            m_canvasSizeDropDown, m_playButton, m_positionSlider, m_volumeSlider})) {
    case Settings:
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, ToolbarCommand::OpenSettings, 0, lParam);
        break;
    case Open:
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, ToolbarCommand::OpenMedia, 0, lParam);
        break;
    case Record:
        // The icon is the state: start asks to record, stop asks to stop. The icon itself
        // changes only with the recording events.
        if (ButtonIconIs(sender, kRecordStartIcon)) {
            // Locked before the command goes: a start refused at once unlocks them again
            // ("record stopped") before the command returns.
            SetButtonState(m_settingsButton, ButtonStateDisabled);
            SendCommand(main, ToolbarCommand::Record, 1, lParam);
        } else if (ButtonIconIs(sender, kRecordStopIcon)) {
            SendCommand(main, ToolbarCommand::Record, 0, lParam);
            SetButtonState(m_settingsButton, ButtonStateNormal);
        }
        break;
    case Rotation:
        PostCommand(main, ToolbarCommand::Rotate, high, lParam);
        break;
    case ZoomOut:
        SendCommand(main, ToolbarCommand::ZoomOut, high, lParam);
        break;
    case ZoomIn:
        PostCommand(main, ToolbarCommand::ZoomIn, high, lParam);
        break;
    case Brightness:
        PostCommand(main, ToolbarCommand::Brightness, high, lParam);
        break;
    case AutoFocus:
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, ToolbarCommand::AutoFocus, 0, lParam);
        break;
    case WhitePage:
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, ToolbarCommand::PageWhite, 0, lParam);
        break;
    case BlackPage:
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, ToolbarCommand::PageBlack, 0, lParam);
        break;
    case CanvasSize:
        SendMessageW(main, WM_COMMAND, wParam, lParam);
        break;
    case Play:
        SetButtonState(sender, ButtonStateNormal);
        if (ButtonIconIs(sender, kPlayStartIcon)) {
            SetButtonIcon(sender, kPlayStopIcon);
            SendCommand(main, ToolbarCommand::Play, 0, lParam);
        } else if (ButtonIconIs(sender, kPlayStopIcon)) {
            SetButtonIcon(sender, kPlayStartIcon);
            SendCommand(main, ToolbarCommand::Pause, 0, lParam);
        }
        SetButtonState(sender, ButtonStateNormal);
        break;
    case Position:
        SendCommand(main, ToolbarCommand::Seek, low, high);
        break;
    case Volume:
        SendCommand(main, ToolbarCommand::Volume, low, high);
        break;
    default:
        break;
    }
}

void WindowBottomBar::OnEngineEvent(WORD event, LPARAM value, HWND main) {
    const wchar_t* text = reinterpret_cast<const wchar_t*>(value);
    switch (event) {
    case EngineNotification::BrightnessValue:
        if (ComPointer<ISlider> slider = WidgetAs<ISlider>(m_brightnessSlider))
            slider->SetValue(static_cast<int>(value));
        break;
    case EngineNotification::PlaybackDuration: {
        if (m_playbackShown == 0) {
            ShowGroup(m_playGroup, true);
            m_playbackShown = 1;
        }
        SetLabelText(m_endTimeLabel, text);
        int volume = 0;
        if (ComPointer<ISlider> slider = WidgetAs<ISlider>(m_volumeSlider))
            slider->GetValue(&volume);
        SendCommand(main, ToolbarCommand::Volume, 0, volume);
        break;
    }
    case EngineNotification::PlaybackElapsed:
        SetLabelText(m_elapsedTimeLabel, text);
        break;
    case EngineNotification::PlaybackPosition:
        if (ComPointer<ISlider> slider = WidgetAs<ISlider>(m_positionSlider))
            slider->SetValue(static_cast<int>(value));
        break;
    case EngineNotification::PlaybackOpened:
        SetButtonIcon(m_playButton, kPlayStopIcon);
        SetButtonState(m_playButton, ButtonStateNormal);
        break;
    case EngineNotification::PlaybackEnded:
        SetButtonIcon(m_playButton, kPlayStartIcon);
        SetButtonState(m_playButton, ButtonStateNormal);
        SetLabelText(m_elapsedTimeLabel, kZeroTime);
        if (ComPointer<ISlider> slider = WidgetAs<ISlider>(m_positionSlider))
            slider->SetValue(0);
        break;
    case EngineNotification::PlaybackClosed:
        ShowGroup(m_playGroup, false);
        m_playbackShown = 0;
        break;
    case EngineNotification::RecordTime:
        SetLabelText(m_recordingTimeLabel, text);
        break;
    case EngineNotification::RecordStarted:
        SetButtonIcon(m_recordButton, kRecordStopIcon);
        SetButtonState(m_recordButton, ButtonStateNormal);
        if (m_recordingTimeLabel)
            m_recordingTimeLabel->Show(true);
        if (ComPointer<IText> label = WidgetAs<IText>(m_recordingTimeLabel)) {
            label->SetFont(L"Arial", nullptr, static_cast<DWRITE_FONT_WEIGHT>(900), DWRITE_FONT_STYLE_NORMAL,
                           DWRITE_FONT_STRETCH_NORMAL, 15.0f / GetUiScale(), L"en-us");
            label->SetText(kZeroTime);
            label->SetTextColor(kRecordingRed.r, kRecordingRed.g, kRecordingRed.b, kRecordingRed.a);
        }
        break;
    case EngineNotification::RecordStopped:
        SetButtonIcon(m_recordButton, kRecordStartIcon);
        SetButtonState(m_recordButton, ButtonStateNormal);
        if (m_recordingTimeLabel)
            m_recordingTimeLabel->Show(false);
        SetButtonState(m_settingsButton, ButtonStateNormal);
        break;
    case EngineNotification::CameraOpened:
        SetButtonState(m_recordButton, value ? ButtonStateNormal : ButtonStateDisabled);
        break;
    case EngineNotification::VideoResolution:
        if (text) {
            if (ComPointer<ISlider> slider = WidgetAs<ISlider>(m_positionSlider))
                slider->SetLabel(text);
        }
        break;
    default:
        break;
    }
}
