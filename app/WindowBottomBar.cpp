/*
 * Builds the widgets of the three work modes from tables, puts them into groups, and passes
 * messages between them and the main window. OnCreate makes everything once, with the live widgets
 * visible and the rest hidden, and SetMode then switches by showing and hiding groups. OnCommand
 * splits the traffic: a widget's message goes to OnWidget, which finds the table row and forwards
 * its command, while an engine notification goes to OnEngineEvent, which updates icons, labels and
 * sliders. Both paths meet in the button icons, which hold the recording and playing state.
 * Initialize has to run before OnCreate for the stored volume to reach its slider.
 */
#include "app/WindowBottomBar.h"

#include <algorithm>

#include "app/BarCommandRow.h"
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

// Each mode's widgets from left to right; the labels and the aspect-ratio picture send nothing.
const CommandRow<WindowBottomBar> WindowBottomBar::kLiveControls[] = {
    {{{L"Setting", 5, 5, 40, 40},
      WidgetKind::Button,
      L"tfg-oN-jLy.ibShadowedToolTip",
      L"Resources\\button_settings.png"},
     ToolbarCommand::OpenSettings,
     &WindowBottomBar::m_settingsButton},
    {{{L"Recording", 50, 5, 40, 40},
      WidgetKind::Button,
      L"Nvt-kJ-GxR.ibShadowedToolTip",
      WindowBottomBar::kRecordStartIcon},
     ToolbarCommand::Record,
     &WindowBottomBar::m_recordButton},
    {{{L"RecordingTime", 95, 5, 80, 40}, WidgetKind::Text, nullptr, nullptr},
     kNoCommand,
     &WindowBottomBar::m_recordingTimeLabel},
    {{{L"AutoFocus", 180, 5, 40, 40},
      WidgetKind::Button,
      L"1Mg-pb-JXp.ibShadowedToolTip",
      L"Resources\\button_autofocus.png"},
     ToolbarCommand::AutoFocus,
     &WindowBottomBar::m_autoFocusButton},
    {{{L"ZoomOut", 225, 5, 40, 40},
      WidgetKind::ZoomButton,
      L"WqB-lw-VEo.ibShadowedToolTip",
      L"Resources\\button_zoom_out.png"},
     ToolbarCommand::ZoomOut,
     &WindowBottomBar::m_zoomOutButton},
    {{{L"ZoomIn", 270, 5, 40, 40},
      WidgetKind::ZoomButton,
      L"elP-l3-u0i.ibShadowedToolTip",
      L"Resources\\button_zoom_in.png"},
     ToolbarCommand::ZoomIn,
     &WindowBottomBar::m_zoomInButton},
    {{{L"Brightness", 315, 5, 140, 40},
      WidgetKind::Slider,
      L"TNX-Nf-CZV.ibShadowedToolTip",
      L"Resources\\tip_brightness.png"},
     ToolbarCommand::Brightness,
     &WindowBottomBar::m_brightnessSlider},
    {{{L"Rotate", 455, 5, 140, 40}, WidgetKind::Slider, L"ey5-aO-vcO.ibShadowedToolTip", L"Resources\\tip_rotate.png"},
     ToolbarCommand::Rotate,
     &WindowBottomBar::m_rotationSlider},
};

// BuildPlaybackWidgets takes these rows by index, so a row moved here needs its index changed
// there too. OnWidget uses the same rows to get from a message back to the command and the member
// that holds the window.
const CommandRow<WindowBottomBar> WindowBottomBar::kPlaybackControls[] = {
    {{{L"Open", 5, 5, 40, 40}, WidgetKind::Button, L"T1e-EI-riC.ibShadowedToolTip", L"Resources\\button_openfile.png"},
     ToolbarCommand::OpenMedia,
     &WindowBottomBar::m_openButton},
    {{{L"Play", 50, 5, 40, 40}, WidgetKind::Button, L"EN4-zG-JBy.ibShadowedToolTip", WindowBottomBar::kPlayStartIcon},
     ToolbarCommand::Play,
     &WindowBottomBar::m_playButton},
    {{{L"PlayingTime", 95, 5, 60, 40}, WidgetKind::Text, nullptr, nullptr},
     kNoCommand,
     &WindowBottomBar::m_elapsedTimeLabel},
    {{{L"PlayingSlider", 160, 5, 300, 40}, WidgetKind::Slider, L"", nullptr},
     ToolbarCommand::Seek,
     &WindowBottomBar::m_positionSlider},
    {{{L"StopTime", 465, 5, 60, 40}, WidgetKind::Text, nullptr, nullptr}, kNoCommand, &WindowBottomBar::m_endTimeLabel},
    {{{L"Volume", 530, 5, 100, 40}, WidgetKind::Slider, L"bvp-xY-akd.ibShadowedToolTip", L"Resources\\tip_volume.png"},
     ToolbarCommand::Volume,
     &WindowBottomBar::m_volumeSlider},
};

// Row 1 is the canvas-size drop-down, a child dialog rather than a widget of its own kind.
const CommandRow<WindowBottomBar> WindowBottomBar::kDrawingControls[] = {
    {{{L"AspectRatio", 5, 5, 40, 40},
      WidgetKind::Button,
      L"9SA-yf-aE8.ibShadowedToolTip",
      L"Resources\\tip_aspectratio.png"},
     kNoCommand,
     &WindowBottomBar::m_aspectRatioButton},
    {{{L"SizeCombox", 50, 5, 120, 40}, WidgetKind::Text, nullptr, nullptr},
     ToolbarCommand::CanvasSize,
     &WindowBottomBar::m_canvasSizeDropDown},
    {{{L"White", 175, 5, 40, 40},
      WidgetKind::Button,
      L"9Fr-fK-5Ok.ibShadowedToolTip",
      L"Resources\\button_pagewhite.png"},
     ToolbarCommand::PageWhite,
     &WindowBottomBar::m_whitePageButton},
    {{{L"Black", 220, 5, 40, 40},
      WidgetKind::Button,
      L"Iiv-up-qj6.ibShadowedToolTip",
      L"Resources\\button_pageblack.png"},
     ToolbarCommand::PageBlack,
     &WindowBottomBar::m_blackPageButton},
};

namespace {

// Stands in the playback labels until the engine reports a time, and is put back when playback
// ends or a recording starts.
const wchar_t kZeroTime[] = L"00:00:00";
const D2D1_COLOR_F kRecordingRed = {1.0f, 0.0f, 0.0f, 1.0f};

// Builds a widget with its slider settings; hidden right after it is built when asked.
HRESULT BuildSlider(IWindowMessageHandler* bar, const WidgetRow& row, int minimum, int maximum, int value, int ticks,
                    bool hidden, ComPointer<IWindow>* out) {
    // The window stays in out even when a later step here fails; the caller has to go by the
    // returned result.
    HRESULT hr = BuildWidget(bar, row, out, nullptr, !hidden);
    ComPointer<ISlider> slider;
    if (SUCCEEDED(hr)) {
        // The row's kind decides what BuildWidget makes, so a row of another kind ends here with
        // E_NOINTERFACE instead of a null call below.
        slider = WidgetAs<ISlider>(*out);
        hr = slider ? S_OK : E_NOINTERFACE;
    }
    // Icon paths in the tables are relative to the program's module directory. A null path, as in
    // the PlayingSlider row, leaves the slider without an icon.
    if (SUCCEEDED(hr) && row.iconFile)
        slider->SetIconFile(GetModuleDirectory() + row.iconFile);
    if (SUCCEEDED(hr)) {
        slider->SetMinimum(minimum);
        slider->SetMaximum(maximum);
        // A negative value means "do not set one": brightness passes -1 and gets its value later
        // from the BrightnessValue event. Zero is a real value and is set.
        if (value >= 0)
            slider->SetValue(value);
        // Zero ticks leaves the tick setting untouched, as for the position and volume sliders.
        if (ticks > 0)
            slider->SetTicks(TRUE, ticks);
    }
    return hr;
}

// For widgets outside the live mode: they must start hidden because SetMode does nothing for the
// mode that is already current.
HRESULT BuildHidden(IWindowMessageHandler* bar, const WidgetRow& row, ComPointer<IWindow>* out) {
    return BuildWidget(bar, row, out, nullptr, false);
}

// Null text leaves the label as it is, and a window that is null or has no text interface is
// passed over.
void SetLabelText(IWindow* label, const wchar_t* text) {
    if (!text)
        return;
    if (ComPointer<IText> t = WidgetAs<IText>(label))
        t->SetText(text);
}

} // namespace

// A failed read keeps the default volume of 50. The Win32 status is cast unchanged, so a missing
// value (ERROR_FILE_NOT_FOUND, 2) is positive and still passes SUCCEEDED; a caller that wants to
// know must compare with ERROR_SUCCESS. The stored number is unsigned, so an upper limit is
// enough: 250 becomes 100.
HRESULT WindowBottomBar::Initialize() {
    DWORD stored = 0;
    const LONG status = ReadSettingDword(L"VolumeValue", &stored);
    // The engine writes 0 to 100; anything else stored there is brought into that range.
    if (status == ERROR_SUCCESS)
        m_volume = static_cast<float>(std::min<DWORD>(stored, 100));
    return static_cast<HRESULT>(status);
}

// ShowGroup tests for null, so a SetMode after this passes over the two released groups.
HRESULT WindowBottomBar::ReleaseOwner() {
    m_owner = nullptr;
    m_liveGroup = nullptr;
    m_openGroup = nullptr;
    return S_OK;
}

HRESULT WindowBottomBar::OnMouseEnter(D2D1_POINT_2F) {
    return ShowArrowCursor();
}

// Needs m_window, which the groups and the canvas-size dialog take as their parent. The first
// failure ends the build and is returned, leaving the later members null. The visibility set here
// matches the initial m_currentMode of 0, so no SetMode call is needed to show the live widgets.
HRESULT WindowBottomBar::OnCreate() {
    HRESULT hr = BuildLiveWidgets();
    if (SUCCEEDED(hr))
        hr = BuildPlaybackWidgets();
    if (SUCCEEDED(hr))
        hr = BuildDrawingWidgets();
    return hr;
}

// Rows are taken by their index in kLiveControls, and each step runs only if the one before
// succeeded.
HRESULT WindowBottomBar::BuildLiveWidgets() {
    const CommandRow<WindowBottomBar>* rows = kLiveControls;
    HRESULT hr = BuildWidget(this, rows[0].widget, &m_settingsButton);
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, rows[1].widget, &m_recordButton);
    // Disabled until a camera is open.
    if (SUCCEEDED(hr))
        SetButtonState(m_recordButton, ButtonStateDisabled);
    // Built hidden: the RecordStarted event shows it.
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, rows[2].widget, &m_recordingTimeLabel, &m_recordingTimeHandler, false);
    if (SUCCEEDED(hr)) {
        if (ComPointer<IText> label = WidgetAs<IText>(m_recordingTimeLabel))
            label->SetTextColor(kRecordingRed.r, kRecordingRed.g, kRecordingRed.b, kRecordingRed.a);
    }
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, rows[3].widget, &m_autoFocusButton);
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, rows[4].widget, &m_zoomOutButton);
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, rows[5].widget, &m_zoomInButton);
    // Range 0 to 1000 with 7 ticks; -1 leaves the starting value to the engine's report.
    if (SUCCEEDED(hr))
        hr = BuildSlider(this, rows[6].widget, 0, 1000, -1, 7, false, &m_brightnessSlider);
    // A range of 0 to 360 starting at 180 puts the thumb in the middle, so the user can turn
    // either way.
    if (SUCCEEDED(hr))
        hr = BuildSlider(this, rows[7].widget, 0, 360, 180, 5, false, &m_rotationSlider);
    // The recording-time label is left out on purpose: as a member it would appear with the live
    // mode even when nothing is being recorded.
    if (SUCCEEDED(hr))
        hr = MakeGroup({m_settingsButton, m_recordButton, m_autoFocusButton, m_zoomOutButton, m_zoomInButton,
                        m_brightnessSlider, m_rotationSlider},
                       &m_liveGroup);
    return hr;
}

// All of these start hidden. The open button and the playback widgets go into separate groups
// because they become visible at different moments.
HRESULT WindowBottomBar::BuildPlaybackWidgets() {
    const CommandRow<WindowBottomBar>* rows = kPlaybackControls;
    HRESULT hr = BuildHidden(this, rows[0].widget, &m_openButton);
    if (SUCCEEDED(hr))
        hr = BuildHidden(this, rows[1].widget, &m_playButton);
    if (SUCCEEDED(hr))
        hr = BuildHidden(this, rows[2].widget, &m_elapsedTimeLabel);
    if (SUCCEEDED(hr))
        SetLabelText(m_elapsedTimeLabel, kZeroTime);
    // The range is fixed at 0 to 1000 and is not changed to suit the length of the opened file.
    if (SUCCEEDED(hr))
        hr = BuildSlider(this, rows[3].widget, 0, 1000, 0, 0, true, &m_positionSlider);
    if (SUCCEEDED(hr))
        hr = BuildHidden(this, rows[4].widget, &m_endTimeLabel);
    if (SUCCEEDED(hr))
        SetLabelText(m_endTimeLabel, kZeroTime);
    // Takes m_volume as Initialize left it; this is the one place where the stored volume is used.
    // Afterwards the slider itself holds the current volume.
    if (SUCCEEDED(hr))
        hr = BuildSlider(this, rows[5].widget, 0, 100, static_cast<int>(m_volume), 0, true, &m_volumeSlider);
    // A group of one, so that playback mode can offer the button before any file is open.
    if (SUCCEEDED(hr))
        hr = MakeGroup({m_openButton}, &m_openGroup);
    if (SUCCEEDED(hr))
        hr = MakeGroup({m_playButton, m_elapsedTimeLabel, m_positionSlider, m_endTimeLabel, m_volumeSlider},
                       &m_playGroup);
    return hr;
}

// Row 1 is skipped here because BuildCanvasSizeDropDown makes that window from a dialog template.
// It joins the group like the other widgets, since it too is an IWindow.
HRESULT WindowBottomBar::BuildDrawingWidgets() {
    const CommandRow<WindowBottomBar>* rows = kDrawingControls;
    HRESULT hr = BuildHidden(this, rows[0].widget, &m_aspectRatioButton);
    // The aspect-ratio button only shows its icon: it takes no clicks.
    if (SUCCEEDED(hr))
        SetButtonState(m_aspectRatioButton, ButtonStateInert);
    if (SUCCEEDED(hr))
        hr = BuildCanvasSizeDropDown();
    if (SUCCEEDED(hr))
        hr = BuildHidden(this, rows[2].widget, &m_whitePageButton);
    if (SUCCEEDED(hr))
        hr = BuildHidden(this, rows[3].widget, &m_blackPageButton);
    if (SUCCEEDED(hr))
        hr = MakeGroup({m_aspectRatioButton, m_canvasSizeDropDown, m_whitePageButton, m_blackPageButton},
                       &m_drawingGroup);
    return hr;
}

// Creates the dialog with its own message handler, then places and sizes it from row 1 of the
// drawing table. Must run before the drawing group is made, which takes the resulting window as a
// member.
HRESULT WindowBottomBar::BuildCanvasSizeDropDown() {
    ComPointer<IWindowMessageHandler> handler;
    HRESULT hr = SharedObject<DrawingSizeDialogHandler>::Create(handler.ReleaseAndGetAddressOf());
    ComPointer<IWindowFactory> factory;
    if (SUCCEEDED(hr))
        hr = Vesko::WindowApiHelpers::GetSharedWindowFactory(factory.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = factory->CreateChildDialog(kCanvasSizeDialogId, handler, m_window,
                                        m_canvasSizeDropDown.ReleaseAndGetAddressOf());
    // Success without a window is turned into a failure, since the code below uses the pointer
    // without a further test.
    if (SUCCEEDED(hr) && !m_canvasSizeDropDown)
        hr = E_FAIL;
    if (FAILED(hr))
        return hr;

    // Lengths are divided by the UI scale before ScaleLengthToDpi: at a scale of 1.25 the font
    // length handed over is 13 / 1.25 = 10.4. The font below is static, so the scale at the first
    // call sets its height for the whole process.
    const float s = GetUiScale();
    // Supplies x, width and height; the row's y is not used, as the top comes from the length of
    // 12 below.
    const PixelRect rect = ToPixels(kDrawingControls[1].widget.row);
    HWND dialog = nullptr;
    m_canvasSizeDropDown->GetWindowHandle(&dialog);
    const HWND combo = GetDlgItem(dialog, Vesko::WindowApiHelpers::kDrawingSizeComboId);
    // One font for the list, kept for the life of the process.
    static UniqueGdiObject font(CreateFontW(-static_cast<int>(ScaleLengthToDpi(13.0f / s)), 0, 0, 0, 0, FALSE, FALSE,
                                            FALSE, EASTEUROPE_CHARSET, 0, 0, 0, 0, nullptr));
    // The control does not take ownership of a font set this way, so the font has to outlive it;
    // the static object sees to that.
    SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
    m_canvasSizeDropDown->SetPosition(rect.x, static_cast<int>(ScaleLengthToDpi(12.0f / s)));
    m_canvasSizeDropDown->SetSize(rect.width, rect.height);
    // The opened list is four rows of the bar high.
    SetWindowPos(combo, nullptr, 0, 0, rect.width, 4 * rect.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS);
    // Hidden like the other drawing widgets until SetMode shows their group.
    m_canvasSizeDropDown->Show(false);
    return S_OK;
}

// Makes a layout bound to the bar's window and inserts the members in the order given. After a
// failure the loop runs on without inserting, and the first error is returned; the group pointer
// may then hold a partly filled layout.
HRESULT WindowBottomBar::MakeGroup(std::initializer_list<IWindow*> members, ComPointer<IWindowLayout>* group) {
    HRESULT hr = SharedObject<LinearLayout>::Create(group->ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = (*group)->SetMainWindow(m_window);
    for (IWindow* member : members) {
        // Receives the position of the inserted child, which is not needed here.
        unsigned index = 0;
        if (SUCCEEDED(hr))
            hr = (*group)->InsertChildWindow(member, &index);
    }
    return hr;
}

// Showing and hiding belongs to ILinearLayout, while the members are held as IWindowLayout, hence
// the query. A null group, or one without that interface, is left alone.
void WindowBottomBar::ShowGroup(IWindowLayout* group, bool show) {
    ComPointer<ILinearLayout> linear;
    if (group && SUCCEEDED(group->QueryInterface(__uuidof(ILinearLayout),
                                                 reinterpret_cast<void**>(linear.ReleaseAndGetAddressOf()))))
        linear->ShowChildWindows(show);
}

// Modes are 0 live, 1 playback and 2 drawing; another number hides all the groups. Asking for the
// current mode changes nothing and sends nothing.
HRESULT WindowBottomBar::SetMode(int mode) {
    if (mode == m_currentMode)
        return S_OK;
    const HWND main = MainWindowOf(this);
    // This label is in no group, so it has to be hidden separately on each change of mode.
    if (m_recordingTimeLabel)
        m_recordingTimeLabel->Show(false);
    // Stored before the message below goes out, so a nested call for the same mode returns at the
    // first test.
    m_currentMode = mode;
    ShowGroup(m_liveGroup, mode == 0);
    ShowGroup(m_openGroup, mode == 1);
    // Entering playback without an open file shows just the open button; the rest follows with the
    // PlaybackDuration event.
    ShowGroup(m_playGroup, mode == 1 && m_playbackShown == PlaybackShownForFile);
    ShowGroup(m_drawingGroup, mode == 2);
    if (mode == 0 || mode == 2) {
        // Leaving the playback stops it where it is.
        SetButtonIcon(m_playButton, kPlayStartIcon);
        // Also sent on a change between live and drawing, so the main window can get Pause with
        // nothing playing. Being sent, not posted, it is handled before SetMode returns.
        if (main)
            SendMessageW(main, WM_COMMAND, ToolbarCommand::Pause, 0);
    }
    return S_OK;
}

// The low word of wParam tells the two kinds of message apart. For an engine notification the high
// word is the event and lParam its packed value; otherwise lParam identifies the widget. Without a
// main window both kinds are dropped, and the result is S_OK either way.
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

// Looks for the sender in the three tables in turn and acts on the command of the row found. A
// message from a window in none of them is ignored.
void WindowBottomBar::OnWidget(WPARAM wParam, LPARAM lParam, HWND main) {
    const WORD low = LOWORD(wParam);
    const WORD high = HIWORD(wParam);
    const CommandRow<WindowBottomBar>* row = FindRow(*this, kLiveControls, lParam);
    if (!row)
        row = FindRow(*this, kPlaybackControls, lParam);
    if (!row)
        row = FindRow(*this, kDrawingControls, lParam);
    if (!row)
        return;
    // The row holds a pointer to a member, so this reads the sender's window out of this bar.
    IWindow* sender = this->*row->window;
    switch (row->command) {
    case ToolbarCommand::OpenSettings:
    case ToolbarCommand::OpenMedia:
    case ToolbarCommand::AutoFocus:
    case ToolbarCommand::PageWhite:
    case ToolbarCommand::PageBlack:
        // Reset before the command goes, so the button does not stay pressed while the main window
        // handles it.
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, row->command, 0, lParam);
        break;
    case ToolbarCommand::Record:
        // The icon is the state: start asks to record, stop asks to stop. The icon itself
        // changes only with the recording events.
        if (ButtonIconIs(sender, kRecordStartIcon)) {
            // Locked before the command goes: a start refused at once unlocks them again
            // ("record stopped") before the command returns.
            SetButtonState(m_settingsButton, ButtonStateDisabled);
            // The argument is 1 to start and 0 to stop.
            SendCommand(main, ToolbarCommand::Record, 1, lParam);
        } else if (ButtonIconIs(sender, kRecordStopIcon)) {
            SendCommand(main, ToolbarCommand::Record, 0, lParam);
            // The RecordStopped event sets the same state again, so the order in which the two
            // arrive does not matter.
            SetButtonState(m_settingsButton, ButtonStateNormal);
        }
        break;
    case ToolbarCommand::Rotate:
    case ToolbarCommand::ZoomIn:
    case ToolbarCommand::Brightness:
        // Posted, so the bar does not wait for the main window; the high word of wParam goes along
        // as the argument. ZoomOut below passes the same data by SendCommand.
        PostCommand(main, row->command, high, lParam);
        break;
    case ToolbarCommand::ZoomOut:
        SendCommand(main, row->command, high, lParam);
        break;
    case ToolbarCommand::CanvasSize:
        // Passed on unchanged, so the main window sees the drop-down's own wParam instead of a
        // command built from the row.
        SendMessageW(main, WM_COMMAND, wParam, lParam);
        break;
    case ToolbarCommand::Play:
        SetButtonState(sender, ButtonStateNormal);
        // The icon shows what a click will do: with the start icon a click plays, with the stop
        // icon it pauses. It is changed before the command is sent, so an engine event that
        // arrives during the command has the last word on it.
        if (ButtonIconIs(sender, kPlayStartIcon)) {
            SetButtonIcon(sender, kPlayStopIcon);
            SendCommand(main, ToolbarCommand::Play, 0, lParam);
        } else if (ButtonIconIs(sender, kPlayStopIcon)) {
            SetButtonIcon(sender, kPlayStartIcon);
            SendCommand(main, ToolbarCommand::Pause, 0, lParam);
        }
        SetButtonState(sender, ButtonStateNormal);
        break;
    case ToolbarCommand::Seek:
    case ToolbarCommand::Volume:
        // Here the high word goes in the last argument, the place where PlaybackDuration below
        // also puts the volume.
        SendCommand(main, row->command, low, high);
        break;
    default: // the labels and the aspect-ratio picture
        break;
    }
}

// Each event has its own packed form, so the Unpack argument must name the same event as the case
// it stands in. Widgets that are missing are passed over.
void WindowBottomBar::OnEngineEvent(WORD event, LPARAM value, HWND main) {
    using EngineNotification::Unpack;
    switch (event) {
    case EngineNotification::BrightnessValue:
        if (ComPointer<ISlider> slider = WidgetAs<ISlider>(m_brightnessSlider))
            slider->SetValue(Unpack<EngineNotification::BrightnessValue>(value));
        break;
    case EngineNotification::PlaybackDuration: {
        // The first duration after a file is opened reveals the playback widgets; later ones find
        // the flag set and just refresh the text and volume.
        if (m_playbackShown == PlaybackNotShown) {
            ShowGroup(m_playGroup, true);
            m_playbackShown = PlaybackShownForFile;
        }
        // The unpacked string is a temporary that lives to the end of this statement, so its
        // c_str() must not be kept beyond it.
        SetLabelText(m_endTimeLabel, Unpack<EngineNotification::PlaybackDuration>(value).c_str());
        int volume = 0;
        if (ComPointer<ISlider> slider = WidgetAs<ISlider>(m_volumeSlider))
            slider->GetValue(&volume);
        // Hands the slider's volume to the engine again for the opened file, so that the sound
        // matches what the slider shows.
        SendCommand(main, ToolbarCommand::Volume, 0, volume);
        break;
    }
    case EngineNotification::PlaybackElapsed:
        SetLabelText(m_elapsedTimeLabel, Unpack<EngineNotification::PlaybackElapsed>(value).c_str());
        break;
    case EngineNotification::PlaybackPosition:
        if (ComPointer<ISlider> slider = WidgetAs<ISlider>(m_positionSlider))
            slider->SetValue(Unpack<EngineNotification::PlaybackPosition>(value));
        break;
    case EngineNotification::PlaybackOpened:
        // The stop icon marks playback as running, so the next click sends Pause.
        SetButtonIcon(m_playButton, kPlayStopIcon);
        SetButtonState(m_playButton, ButtonStateNormal);
        break;
    case EngineNotification::PlaybackEnded:
        // Rewinds the display to the beginning but keeps the group and the end time visible, as
        // the file is still open and can be played again.
        SetButtonIcon(m_playButton, kPlayStartIcon);
        SetButtonState(m_playButton, ButtonStateNormal);
        SetLabelText(m_elapsedTimeLabel, kZeroTime);
        if (ComPointer<ISlider> slider = WidgetAs<ISlider>(m_positionSlider))
            slider->SetValue(0);
        break;
    case EngineNotification::PlaybackClosed:
        ShowGroup(m_playGroup, false);
        // Clearing the flag lets the next duration event show the group again, and keeps SetMode
        // from showing it in the meantime.
        m_playbackShown = PlaybackNotShown;
        break;
    case EngineNotification::RecordTime:
        SetLabelText(m_recordingTimeLabel, Unpack<EngineNotification::RecordTime>(value).c_str());
        break;
    case EngineNotification::RecordStarted:
        // From here on a click on the button asks to stop, because OnWidget decides by this icon.
        SetButtonIcon(m_recordButton, kRecordStopIcon);
        SetButtonState(m_recordButton, ButtonStateNormal);
        if (m_recordingTimeLabel)
            m_recordingTimeLabel->Show(true);
        // The font size is divided by the UI scale: at 1.5 it is 15 / 1.5 = 10. The text is reset
        // so that the time of an earlier recording does not show.
        if (ComPointer<IText> label = WidgetAs<IText>(m_recordingTimeLabel)) {
            label->SetFont(L"Arial", nullptr, static_cast<DWRITE_FONT_WEIGHT>(900), DWRITE_FONT_STYLE_NORMAL,
                           DWRITE_FONT_STRETCH_NORMAL, 15.0f / GetUiScale(), L"en-us");
            label->SetText(kZeroTime);
            label->SetTextColor(kRecordingRed.r, kRecordingRed.g, kRecordingRed.b, kRecordingRed.a);
        }
        break;
    case EngineNotification::RecordStopped:
        // Also the answer to a refused start, so it undoes everything a start may have changed:
        // icon, button state, time label and the locked settings button.
        SetButtonIcon(m_recordButton, kRecordStartIcon);
        SetButtonState(m_recordButton, ButtonStateNormal);
        if (m_recordingTimeLabel)
            m_recordingTimeLabel->Show(false);
        SetButtonState(m_settingsButton, ButtonStateNormal);
        break;
    case EngineNotification::CameraOpened:
        // A zero value disables recording, so the button follows whether a camera is open.
        SetButtonState(m_recordButton,
                       Unpack<EngineNotification::CameraOpened>(value) ? ButtonStateNormal : ButtonStateDisabled);
        break;
    case EngineNotification::VideoResolution: {
        const std::wstring text = Unpack<EngineNotification::VideoResolution>(value);
        // The resolution is shown as the position slider's label; an empty text keeps the label
        // already there.
        if (!text.empty()) {
            if (ComPointer<ISlider> slider = WidgetAs<ISlider>(m_positionSlider))
                slider->SetLabel(text);
        }
        break;
    }
    // Events that do not concern this bar are ignored.
    default:
        break;
    }
}
