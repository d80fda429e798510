#include "app/WindowLeftBar.h"

#include "app/BarSupport.h"
#include "app/CommandCodes.h"
#include "foundation/IButton.h"

using namespace BarSupport;
using Vesko::WindowApiHelpers::IWindow;

namespace {

// Eleven 40 x 40 buttons at x = 5, y = 5 + 45 * row. Row 8 is the horizontal flip and row 9
// the vertical one.
const WidgetRow LeftBarControls[] = {
    {{L"Undo", 5, 5, 40, 40}, WidgetKind::Button, L"eri-n4-5K7.ibShadowedToolTip", L"Resources\\button_undo.png"},
    {{L"Redo", 5, 50, 40, 40}, WidgetKind::Button, L"O7Z-yE-LuM.ibShadowedToolTip", L"Resources\\button_redo.png"},
    {{L"Eraseall", 5, 95, 40, 40},
     WidgetKind::Button,
     L"VTY-sj-aZm.ibShadowedToolTip",
     L"Resources\\button_eraseall.png"},
    {{L"Snap", 5, 140, 40, 40},
     WidgetKind::Button,
     L"Ef5-kv-RD1.ibShadowedToolTip",
     L"Resources\\button_snapshoot.png"},
    {{L"Import", 5, 185, 40, 40}, WidgetKind::Button, L"rIj-Kg-o7C.ibShadowedToolTip", L"Resources\\button_import.png"},
    {{L"Export", 5, 230, 40, 40}, WidgetKind::Button, L"3Bm-tf-ncm.ibShadowedToolTip", L"Resources\\button_export.png"},
    {{L"Freeze", 5, 275, 40, 40}, WidgetKind::Button, L"MJQ-yR-YhY.ibShadowedToolTip", L"Resources\\button_freeze.png"},
    {{L"Interval", 5, 320, 40, 40},
     WidgetKind::Button,
     L"98s-Uq-BBd.ibShadowedToolTip",
     L"Resources\\button_selftimer.png"},
    {{L"FlipV", 5, 365, 40, 40}, WidgetKind::Button, L"4HC-M6-jHH.ibShadowedToolTip", L"Resources\\button_fliph.png"},
    {{L"FlipH", 5, 410, 40, 40}, WidgetKind::Button, L"AM5-MI-VDN.ibShadowedToolTip", L"Resources\\button_flipv.png"},
    {{L"WhiteBalance", 5, 455, 40, 40},
     WidgetKind::Button,
     L"PaP-rg-Tck.ibShadowedToolTip",
     L"Resources\\button_wb.png"},
};

// High words of the toggles' commands.
constexpr WORD kFreezeOn = 4;
constexpr WORD kFreezeOff = 2;
constexpr WORD kFlipOn = 1;
constexpr WORD kFlipOff = 0;
constexpr WORD kIntervalTimerOpen = 1;

} // namespace

HRESULT WindowLeftBar::OnMouseEnter(D2D1_POINT_2F) {
    return ShowArrowCursor();
}

HRESULT WindowLeftBar::OnCreate() {
    ComPointer<IWindow>* const slots[] = {
        &m_undoButton,           &m_redoButton,         &m_eraseAllButton,     &m_snapshotButton,
        &m_importButton,         &m_exportButton,       &m_freezeButton,       &m_intervalTimerButton,
        &m_flipHorizontalButton, &m_flipVerticalButton, &m_whiteBalanceButton,
    };
    HRESULT hr = S_OK;
    for (size_t row = 0; row < ARRAYSIZE(LeftBarControls) && SUCCEEDED(hr); ++row) {
        hr = BuildWidget(this, LeftBarControls[row], slots[row]);
        // Undo and redo start disabled: there is nothing to undo yet.
        if (SUCCEEDED(hr) && row <= 1)
            SetButtonState(*slots[row], ButtonStateDisabled);
    }
    return hr;
}

HRESULT WindowLeftBar::SetMode(int mode) {
    ShowWidgets(mode == 0, {m_freezeButton, m_intervalTimerButton, m_flipVerticalButton, m_flipHorizontalButton,
                            m_whiteBalanceButton});
    return S_OK;
}

HRESULT WindowLeftBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND main = MainWindowOf(this);
    if (LOWORD(wParam) == ToolbarCommand::EngineNotification) {
        OnEngineEvent(HIWORD(wParam), lParam);
        return S_OK;
    }

    IWindow* sender = reinterpret_cast<IWindow*>(lParam);
    static const WORD oneShotCodes[] = {ToolbarCommand::Undo,        ToolbarCommand::Redo,
                                        ToolbarCommand::EraseAll,    ToolbarCommand::Snapshot,
                                        ToolbarCommand::ImportImage, ToolbarCommand::ExportImage};
    const int index = FindSender(lParam, {m_undoButton, m_redoButton, m_eraseAllButton, m_snapshotButton,
                                          m_importButton, m_exportButton, m_freezeButton, m_intervalTimerButton,
                                          m_flipVerticalButton, m_flipHorizontalButton, m_whiteBalanceButton});
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, oneShotCodes[index], 0, lParam);
        break;
    case 6:
        OnToggle(sender, ToolbarCommand::Freeze, kFreezeOn, kFreezeOff, main, lParam);
        break;
    case 7:
        OnIntervalTimer(sender, main);
        break;
    case 8:
        OnToggle(sender, ToolbarCommand::FlipVertical, kFlipOn, kFlipOff, main, lParam);
        break;
    case 9:
        OnToggle(sender, ToolbarCommand::FlipHorizontal, kFlipOn, kFlipOff, main, lParam);
        break;
    case 10:
        m_whiteBalanceOpen = m_whiteBalanceOpen == 0 ? 1 : 0;
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, ToolbarCommand::WhiteBalance, static_cast<WORD>(m_whiteBalanceOpen), lParam);
        break;
    default:
        break;
    }
    return S_OK;
}

void WindowLeftBar::OnToggle(IWindow* sender, WORD code, WORD onHigh, WORD offHigh, HWND main, LPARAM lParam) {
    switch (CurrentButtonState(sender)) {
    case ButtonStateNormal:
        SetButtonState(sender, ButtonStateSelected);
        SendCommand(main, code, onHigh, lParam);
        break;
    case ButtonStateSelected:
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, code, offHigh, lParam);
        break;
    default:
        break;
    }
}

void WindowLeftBar::OnIntervalTimer(IWindow* sender, HWND main) {
    SetButtonState(sender, ButtonStateNormal);
    RECT rect = {};
    int width = 0, height = 0;
    sender->GetRect(&rect);
    sender->GetSize(&width, &height);
    // Where the dialog opens: beside the button, a little higher. Valid only during the call.
    POINT position = {rect.left + width + kIntervalDialogGapX, rect.top - kIntervalDialogRise};
    SendCommand(main, ToolbarCommand::IntervalTimer, kIntervalTimerOpen, reinterpret_cast<LPARAM>(&position));
}

void WindowLeftBar::OnEngineEvent(WORD event, LPARAM value) {
    switch (event) {
    case EngineNotification::UndoAvailable:
        SetButtonState(m_undoButton, EngineNotification::Unpack<EngineNotification::UndoAvailable>(value)
                                         ? ButtonStateNormal
                                         : ButtonStateDisabled);
        break;
    case EngineNotification::RedoAvailable:
        SetButtonState(m_redoButton, EngineNotification::Unpack<EngineNotification::RedoAvailable>(value)
                                         ? ButtonStateNormal
                                         : ButtonStateDisabled);
        break;
    case EngineNotification::FreezeState:
        SetButtonState(m_freezeButton, EngineNotification::Unpack<EngineNotification::FreezeState>(value)
                                           ? ButtonStateNormal
                                           : ButtonStateSelected);
        break;
    case EngineNotification::WhiteBalanceClosed:
        if (EngineNotification::Unpack<EngineNotification::WhiteBalanceClosed>(value)) {
            SetButtonState(m_whiteBalanceButton, ButtonStateSelected);
        } else {
            m_whiteBalanceOpen = 0;
            SetButtonState(m_whiteBalanceButton, ButtonStateNormal);
        }
        break;
    default:
        break;
    }
}
