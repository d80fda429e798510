// The command router of the main window.
//
// The bars send their command codes to the main window. The router acts itself on the mode
// codes (after asking the preview window whether a recording or an interval timer may stop),
// the full view and the state updates that go through IWindowPreview; every other code goes on
// unchanged to the preview window, which hands it to its engines. Engine events (code 144, the
// event in the high word) come back through the preview window and go to the one bar that shows
// them. A code for a window or interface that does not exist is dropped.

#include "app/MorvaneApplication.h"

#include "app/CommandCodes.h"
#include "app/IWindowBar.h"

using namespace Vesko::WindowApiHelpers;

namespace {

constexpr WORD kFreezeOn = 4;
constexpr WORD kFreezeOff = 2;

} // namespace

HWND MorvaneApplication::HandleOf(IWindow* window) {
    HWND handle = nullptr;
    if (window)
        window->GetWindowHandle(&handle);
    return handle;
}

void MorvaneApplication::SetBarMode(IWindow* bar, int mode) {
    if (!bar)
        return;
    ComPointer<IWindowMessageHandler> handler;
    if (FAILED(bar->GetMessageHandler(handler.ReleaseAndGetAddressOf())) || !handler)
        return;
    ComPointer<IWindowBar> modal;
    if (SUCCEEDED(handler->QueryInterface(__uuidof(IWindowBar), reinterpret_cast<void**>(modal.ReleaseAndGetAddressOf()))))
        modal->SetMode(mode);
}

HRESULT MorvaneApplication::SwitchMode(int mode, IWindowPreview* preview) {
    // Leaving the live mode may stop a recording or an interval timer: the preview window asks.
    // It asks the same question for either other mode and does not read the mode it is given,
    // so both pass the playback code.
    if (mode != ToolbarCommand::ModeLive && preview && preview->ConfirmLeaveMode(ToolbarCommand::ModePlayback) != 0)
        return S_FALSE; // the top bar keeps its selection
    SetBarMode(m_leftBarWindow, mode);
    SetBarMode(m_bottomBarWindow, mode);
    if (preview)
        preview->SwitchMode(mode);
    return S_OK;
}

HRESULT MorvaneApplication::OnCommand(WPARAM wParam, LPARAM lParam) {
    ComPointer<IWindow> mainWindow;
    HRESULT hr = GetMainWindow(mainWindow.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPointer<IWindowPreview> preview;
    if (m_previewHandler)
        m_previewHandler->QueryInterface(__uuidof(IWindowPreview), reinterpret_cast<void**>(preview.ReleaseAndGetAddressOf()));
    const HWND previewHandle = HandleOf(m_previewWindow);

    const WORD code = LOWORD(wParam);
    const WORD argument = HIWORD(wParam);
    auto toPreview = [&](WPARAM forwarded) {
        if (previewHandle)
            SendMessageW(previewHandle, WM_COMMAND, forwarded, lParam);
    };

    switch (code) {
    case ToolbarCommand::ModeLive:
    case ToolbarCommand::ModePlayback:
    case ToolbarCommand::ModeDrawing:
        return SwitchMode(code, preview);

    case ToolbarCommand::FullView:
        toPreview(wParam);
        if (argument == 1 || argument == 0)
            ShowBars(argument == 1);
        return S_OK;

    case ToolbarCommand::Snapshot:
        // Posted: the snapshot runs after the click has been handled.
        if (previewHandle)
            PostMessageW(previewHandle, WM_COMMAND, wParam, lParam);
        return S_OK;

    case ToolbarCommand::Freeze:
        if (preview && argument == kFreezeOn)
            preview->SetFreeze(TRUE);
        else if (preview && argument == kFreezeOff)
            preview->SetFreeze(FALSE);
        return S_OK;

    case ToolbarCommand::OpenSettings:
        if (preview)
            preview->ShowSettingsDialog();
        return S_OK;

    case ToolbarCommand::Record:
        if (preview && argument == 1)
            preview->StartRecording();
        else if (preview && argument == 0)
            preview->StopRecording();
        return S_OK;

    case ToolbarCommand::Rotate:
        if (preview)
            preview->SetRotation(static_cast<int>(argument) - 180);
        return S_OK;

    case ToolbarCommand::LineColor:
        if (preview)
            preview->SetLineColor(reinterpret_cast<const D2D1_COLOR_F*>(lParam));
        return S_OK;

    case ToolbarCommand::FillColor:
        if (preview)
            preview->SetFillColor(reinterpret_cast<const D2D1_COLOR_F*>(lParam));
        return S_OK;

    case ToolbarCommand::TextFont:
        toPreview(ToolbarCommand::TextFont);
        return S_OK;

    case ToolbarCommand::StrokeWidth:
        if (preview)
            preview->SetStrokeWidth(static_cast<float>(argument));
        return S_OK;

    case ToolbarCommand::EngineNotification:
        RouteEngineNotification(argument, wParam, lParam);
        return S_OK;

    case ToolbarCommand::Undo:
    case ToolbarCommand::Redo:
    case ToolbarCommand::ImportImage:
    case ToolbarCommand::ExportImage:
    case ToolbarCommand::FlipHorizontal:
    case ToolbarCommand::FlipVertical:
    case ToolbarCommand::IntervalTimer:
    case ToolbarCommand::WhiteBalance:
    case ToolbarCommand::ToolPencil:
    case ToolbarCommand::ToolArrow:
    case ToolbarCommand::ToolEraser:
    case ToolbarCommand::EraseAll:
    case ToolbarCommand::ToolLine:
    case ToolbarCommand::ToolRectangle:
    case ToolbarCommand::ToolEllipse:
    case ToolbarCommand::ToolText:
    case ToolbarCommand::ToolSelection:
    case ToolbarCommand::CutSelection:
    case ToolbarCommand::CreateFromSelection:
    case ToolbarCommand::ToolNone:
    case ToolbarCommand::PageWhite:
    case ToolbarCommand::PageBlack:
    case ToolbarCommand::OpenMedia:
    case ToolbarCommand::CanvasSize:
    case ToolbarCommand::Play:
    case ToolbarCommand::Pause:
    case ToolbarCommand::AutoFocus:
    case ToolbarCommand::Brightness:
    case ToolbarCommand::ZoomOut:
    case ToolbarCommand::ZoomIn:
    case ToolbarCommand::Seek:
    case ToolbarCommand::Volume:
        toPreview(wParam);
        return S_OK;

    default:
        return S_OK; // not a code of the main window
    }
}

void MorvaneApplication::RouteEngineNotification(WORD event, WPARAM wParam, LPARAM lParam) {
    auto toBar = [&](IWindow* bar) {
        if (HWND handle = HandleOf(bar))
            SendMessageW(handle, WM_COMMAND, wParam, lParam);
    };

    switch (event) {
    case EngineNotification::UndoAvailable:
    case EngineNotification::RedoAvailable:
    case EngineNotification::FreezeState:
    case EngineNotification::WhiteBalanceClosed:
        toBar(m_leftBarWindow);
        break;

    case EngineNotification::CreateAvailable:
    case EngineNotification::CutAvailable:
        toBar(m_rightBarWindow);
        break;

    case EngineNotification::ShowTip:
        toBar(m_topBarWindow);
        break;

    case EngineNotification::BrightnessValue:
    case EngineNotification::PlaybackDuration:
    case EngineNotification::PlaybackElapsed:
    case EngineNotification::PlaybackPosition:
    case EngineNotification::PlaybackOpened:
    case EngineNotification::PlaybackEnded:
    case EngineNotification::PlaybackClosed:
    case EngineNotification::RecordTime:
    case EngineNotification::RecordStarted:
    case EngineNotification::RecordStopped:
    case EngineNotification::CameraOpened:
    case EngineNotification::VideoResolution:
        toBar(m_bottomBarWindow);
        break;

    case EngineNotification::FullView: {
        const int barsShown = EngineNotification::Unpack<EngineNotification::FullView>(lParam);
        if (barsShown == 1 || barsShown == 0)
            ShowBars(barsShown == 1);
        break;
    }

    case EngineNotification::CanvasTip:
        if (m_previewWindow)
            m_previewWindow->UpdateToolTip(EngineNotification::Unpack<EngineNotification::CanvasTip>(lParam).c_str());
        break;

    case EngineNotification::CanvasTipClear:
        if (m_previewWindow)
            m_previewWindow->UpdateToolTip(
                EngineNotification::Unpack<EngineNotification::CanvasTipClear>(lParam).c_str());
        toBar(m_leftBarWindow);
        break;

    default:
        break; // nobody sends the other events
    }
}
