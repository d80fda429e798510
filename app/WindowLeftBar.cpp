/*
 * Runs a column of buttons from one table that ties each widget to its command and to the member
 * holding its window. OnCreate walks the table to build the buttons, and OnCommand searches it to
 * find which one was clicked, then sends that row's command to the main window. Engine
 * notifications come in through the same OnCommand and go to OnEngineEvent, which only corrects
 * the buttons' looks and the white-balance flag and sends nothing back. Because the freeze and
 * flip buttons keep their state in their look, changing that look also changes what the next click
 * sends.
 */
#include "app/WindowLeftBar.h"

#include "app/BarCommandRow.h"
#include "app/CommandCodes.h"
#include "foundation/IButton.h"

using namespace BarSupport;
using Vesko::WindowApiHelpers::IWindow;

// Eleven 40 x 40 buttons at x = 5, y = 5 + 45 * row. The row names are read by nothing: row 8
// ("FlipV") is the horizontal flip and row 9 ("FlipH") the vertical one, as their tooltips,
// pictures and commands say.
const CommandRow<WindowLeftBar> WindowLeftBar::kControls[] = {
    {{{L"Undo", 5, 5, 40, 40}, WidgetKind::Button, L"eri-n4-5K7.ibShadowedToolTip", L"Resources\\button_undo.png"},
     ToolbarCommand::Undo,
     &WindowLeftBar::m_undoButton},
    {{{L"Redo", 5, 50, 40, 40}, WidgetKind::Button, L"O7Z-yE-LuM.ibShadowedToolTip", L"Resources\\button_redo.png"},
     ToolbarCommand::Redo,
     &WindowLeftBar::m_redoButton},
    {{{L"Eraseall", 5, 95, 40, 40},
      WidgetKind::Button,
      L"VTY-sj-aZm.ibShadowedToolTip",
      L"Resources\\button_eraseall.png"},
     ToolbarCommand::EraseAll,
     &WindowLeftBar::m_eraseAllButton},
    {{{L"Snap", 5, 140, 40, 40},
      WidgetKind::Button,
      L"Ef5-kv-RD1.ibShadowedToolTip",
      L"Resources\\button_snapshoot.png"},
     ToolbarCommand::Snapshot,
     &WindowLeftBar::m_snapshotButton},
    {{{L"Import", 5, 185, 40, 40},
      WidgetKind::Button,
      L"rIj-Kg-o7C.ibShadowedToolTip",
      L"Resources\\button_import.png"},
     ToolbarCommand::ImportImage,
     &WindowLeftBar::m_importButton},
    {{{L"Export", 5, 230, 40, 40},
      WidgetKind::Button,
      L"3Bm-tf-ncm.ibShadowedToolTip",
      L"Resources\\button_export.png"},
     ToolbarCommand::ExportImage,
     &WindowLeftBar::m_exportButton},
    {{{L"Freeze", 5, 275, 40, 40},
      WidgetKind::Button,
      L"MJQ-yR-YhY.ibShadowedToolTip",
      L"Resources\\button_freeze.png"},
     ToolbarCommand::Freeze,
     &WindowLeftBar::m_freezeButton},
    {{{L"Interval", 5, 320, 40, 40},
      WidgetKind::Button,
      L"98s-Uq-BBd.ibShadowedToolTip",
      L"Resources\\button_selftimer.png"},
     ToolbarCommand::IntervalTimer,
     &WindowLeftBar::m_intervalTimerButton},
    {{{L"FlipV", 5, 365, 40, 40}, WidgetKind::Button, L"4HC-M6-jHH.ibShadowedToolTip", L"Resources\\button_fliph.png"},
     ToolbarCommand::FlipHorizontal,
     &WindowLeftBar::m_flipHorizontalButton},
    {{{L"FlipH", 5, 410, 40, 40}, WidgetKind::Button, L"AM5-MI-VDN.ibShadowedToolTip", L"Resources\\button_flipv.png"},
     ToolbarCommand::FlipVertical,
     &WindowLeftBar::m_flipVerticalButton},
    {{{L"WhiteBalance", 5, 455, 40, 40},
      WidgetKind::Button,
      L"PaP-rg-Tck.ibShadowedToolTip",
      L"Resources\\button_wb.png"},
     ToolbarCommand::WhiteBalance,
     &WindowLeftBar::m_whiteBalanceButton},
};

namespace {

// High words of the toggles' commands.
constexpr WORD kFreezeOn = 4;
constexpr WORD kFreezeOff = 2;
// Shared by both flips; the command code in the low word tells them apart.
constexpr WORD kFlipOn = 1;
constexpr WORD kFlipOff = 0;
constexpr WORD kIntervalTimerOpen = 1;

} // namespace

HRESULT WindowLeftBar::OnMouseEnter(D2D1_POINT_2F) {
    return ShowArrowCursor();
}

HRESULT WindowLeftBar::OnCreate() {
    HRESULT hr = S_OK;
    // Each window lands in the member its row points to. The first failure ends the loop, so the
    // members of later rows stay empty and the error is returned.
    for (const CommandRow<WindowLeftBar>& row : kControls) {
        if (FAILED(hr))
            break;
        hr = BuildWidget(this, row.widget, &(this->*row.window));
        // Undo and redo start disabled: there is nothing to undo yet.
        if (SUCCEEDED(hr) && (row.command == ToolbarCommand::Undo || row.command == ToolbarCommand::Redo))
            SetButtonState(this->*row.window, ButtonStateDisabled);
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
    // Must come before the table search: for a notification the high word is the event and lParam
    // its packed value, not the button that was clicked.
    if (LOWORD(wParam) == ToolbarCommand::EngineNotification) {
        OnEngineEvent(HIWORD(wParam), lParam);
        return S_OK;
    }

    // A sender that is in no row is ignored and still answered with S_OK.
    const CommandRow<WindowLeftBar>* row = FindRow(*this, kControls, lParam);
    if (!row)
        return S_OK;
    IWindow* sender = this->*row->window;
    switch (row->command) {
    case ToolbarCommand::Freeze:
        OnToggle(sender, row->command, kFreezeOn, kFreezeOff, main, lParam);
        break;
    case ToolbarCommand::IntervalTimer:
        OnIntervalTimer(sender, main);
        break;
    case ToolbarCommand::FlipHorizontal:
    case ToolbarCommand::FlipVertical:
        OnToggle(sender, row->command, kFlipOn, kFlipOff, main, lParam);
        break;
    case ToolbarCommand::WhiteBalance:
        // The flag, not the button's look, decides what is sent: from closed, a click sends 1, and
        // the next sends 0 unless a WhiteBalanceClosed event has reset the flag in between. The
        // look is set to normal here and becomes selected only through that event.
        m_whiteBalanceOpen = m_whiteBalanceOpen == PanelClosed ? PanelOpen : PanelClosed;
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, ToolbarCommand::WhiteBalance, static_cast<WORD>(m_whiteBalanceOpen), lParam);
        break;
    default: // undo, redo, erase all, snapshot, import, export
        // Reset before the command goes out, so that an event raised while it is handled has the
        // last word. After the last undo, for instance, UndoAvailable may disable the button, and
        // a reset placed afterwards would enable it again.
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, row->command, 0, lParam);
        break;
    }
    return S_OK;
}

// Reads the present state from the button itself and flips it. A freeze button that looks normal
// becomes selected and sends 4; clicked again, it returns to normal and sends 2. In any other
// state the click changes nothing and sends nothing. The new look is set before the command, so a
// FreezeState event arriving during it can still correct the button.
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
    // The left edge plus the width gives the button's right edge. A 40 wide button at left 105,
    // top 420 puts the dialog at x = 105 + 40 + 3 = 148 and y = 420 - 160 = 260. Here lParam
    // carries this point instead of the sender that the other commands pass.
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
        // True means the picture is running, so it clears the selection; WindowPreview sends true
        // after it ends a freeze. The next click then counts as switching the freeze on.
        SetButtonState(m_freezeButton, EngineNotification::Unpack<EngineNotification::FreezeState>(value)
                                           ? ButtonStateNormal
                                           : ButtonStateSelected);
        break;
    case EngineNotification::WhiteBalanceClosed:
        // A true value marks the button as selected and leaves the flag alone. A false value also
        // resets the flag, so that after the panel has gone by another way than this button, the
        // next click sends 1 again.
        if (EngineNotification::Unpack<EngineNotification::WhiteBalanceClosed>(value)) {
            SetButtonState(m_whiteBalanceButton, ButtonStateSelected);
        } else {
            m_whiteBalanceOpen = PanelClosed;
            SetButtonState(m_whiteBalanceButton, ButtonStateNormal);
        }
        break;
    // Events that concern none of these buttons are ignored.
    default:
        break;
    }
}
