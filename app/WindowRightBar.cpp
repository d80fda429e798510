/*
 * Builds a column of buttons from one table and turns their clicks into commands for the main
 * window. OnCreate walks the table and stores each widget in the member its row points to;
 * OnCommand later finds the row again from the sender in lParam, so position, command and window
 * stay together in one place. Tool clicks go through OnTool, which keeps at most one tool
 * selected, while cut and duplicate simply send their command. Messages from the engine come in
 * through the same OnCommand and switch those two buttons on and off.
 */
#include "app/WindowRightBar.h"

#include "app/BarCommandRow.h"
#include "app/CommandCodes.h"

using namespace BarSupport;
using Vesko::WindowApiHelpers::IWindow;

// Rows 0 to 9 are 40 x 40 at x = 5, y = 5 + 45 * row; row 10 is an empty end row. The row names
// are read by nothing. From top to bottom: pencil, eraser, line, arrow, rectangle, ellipse, text,
// selection, cut, duplicate.
const CommandRow<WindowRightBar> WindowRightBar::kControls[] = {
    {{{L"Freehand", 5, 5, 40, 40},
      WidgetKind::Button,
      L"rlK-GF-9GW.ibShadowedToolTip",
      L"Resources\\button_pencil.png"},
     ToolbarCommand::ToolPencil,
     &WindowRightBar::m_pencilButton},
    {{{L"Arrow", 5, 50, 40, 40}, WidgetKind::Button, L"yYT-eq-rbg.ibShadowedToolTip", L"Resources\\button_eraser.png"},
     ToolbarCommand::ToolEraser,
     &WindowRightBar::m_eraserButton},
    {{{L"Clear", 5, 95, 40, 40}, WidgetKind::Button, L"hdF-Ha-bJv.ibShadowedToolTip", L"Resources\\button_line.png"},
     ToolbarCommand::ToolLine,
     &WindowRightBar::m_lineButton},
    {{{L"Line", 5, 140, 40, 40}, WidgetKind::Button, L"5HY-Tz-KGK.ibShadowedToolTip", L"Resources\\button_arrow.png"},
     ToolbarCommand::ToolArrow,
     &WindowRightBar::m_arrowButton},
    {{{L"Rectangle", 5, 185, 40, 40},
      WidgetKind::Button,
      L"Bvg-jv-XVE.ibShadowedToolTip",
      L"Resources\\button_restangle.png"},
     ToolbarCommand::ToolRectangle,
     &WindowRightBar::m_rectangleButton},
    {{{L"Ellipse", 5, 230, 40, 40},
      WidgetKind::Button,
      L"xrG-Mo-dmX.ibShadowedToolTip",
      L"Resources\\button_ellipse.png"},
     ToolbarCommand::ToolEllipse,
     &WindowRightBar::m_ellipseButton},
    {{{L"Text", 5, 275, 40, 40}, WidgetKind::Button, L"rix-Gh-Qb4.ibShadowedToolTip", L"Resources\\button_text.png"},
     ToolbarCommand::ToolText,
     &WindowRightBar::m_textButton},
    {{{L"Selection", 5, 320, 40, 40},
      WidgetKind::Button,
      L"HoW-U7-Gkr.ibShadowedToolTip",
      L"Resources\\button_selection.png"},
     ToolbarCommand::ToolSelection,
     &WindowRightBar::m_selectionButton},
    {{{L"Cut", 5, 365, 40, 40}, WidgetKind::Button, L"wCr-tE-olk.ibShadowedToolTip", L"Resources\\button_cut.png"},
     ToolbarCommand::CutSelection,
     &WindowRightBar::m_cutButton},
    {{{L"Create", 5, 410, 40, 40},
      WidgetKind::Button,
      L"qK5-JY-tTs.ibShadowedToolTip",
      L"Resources\\button_create.png"},
     ToolbarCommand::CreateFromSelection,
     &WindowRightBar::m_createButton},
    {{{L"", 0, 0, 0, 0}, WidgetKind::Button, nullptr, nullptr}, kNoCommand, nullptr},
};

HRESULT WindowRightBar::OnMouseEnter(D2D1_POINT_2F) {
    return ShowArrowCursor();
}

HRESULT WindowRightBar::OnCreate() {
    HRESULT hr = S_OK;
    for (const CommandRow<WindowRightBar>& row : kControls) {
        if (FAILED(hr))
            break;
        // The end row has a null member pointer, which must not be applied to this.
        if (!row.window)
            continue; // the end row
        hr = BuildWidget(this, row.widget, &(this->*row.window));
        // Cut and duplicate wait until there is a selection to act on.
        if (SUCCEEDED(hr) &&
            (row.command == ToolbarCommand::CutSelection || row.command == ToolbarCommand::CreateFromSelection))
            SetButtonState(this->*row.window, ButtonStateDisabled);
    }
    return hr;
}

// The low word of wParam separates the two kinds of caller: an engine notification, whose kind is
// in the high word and whose value is packed in lParam, or a click, where lParam identifies the
// button.
HRESULT WindowRightBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND main = MainWindowOf(this);
    if (LOWORD(wParam) == ToolbarCommand::EngineNotification) {
        auto state = [](bool available) { return available ? ButtonStateNormal : ButtonStateDisabled; };
        if (HIWORD(wParam) == EngineNotification::CreateAvailable)
            SetButtonState(m_createButton,
                           state(EngineNotification::Unpack<EngineNotification::CreateAvailable>(lParam)));
        else if (HIWORD(wParam) == EngineNotification::CutAvailable)
            SetButtonState(m_cutButton, state(EngineNotification::Unpack<EngineNotification::CutAvailable>(lParam)));
        return S_OK;
    }

    // A sender that is not in the table is ignored without an error.
    const CommandRow<WindowRightBar>* row = FindRow(*this, kControls, lParam);
    if (!row)
        return S_OK;
    IWindow* sender = this->*row->window;
    switch (row->command) {
    case ToolbarCommand::CutSelection:
    case ToolbarCommand::CreateFromSelection:
        // The state is reset before the command goes out. A notification that arrives while the
        // command is being handled could disable the button, and a reset afterwards would enable
        // it again.
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, row->command, 0, lParam);
        break;
    // A new row lands here unless it gets a case of its own, and would then behave as a selectable
    // tool.
    default: // the eight tools
        OnTool(sender, row->command, main, lParam);
        break;
    }
    return S_OK;
}

// Suppose the pencil is selected and the eraser is clicked: the codes differ, so the pencil goes
// back to normal, and the eraser turns selected and sends ToolEraser. A second click on the eraser
// finds it selected, resets it and sends ToolNone. A third finds the same code but a normal
// button, and selects it again.
void WindowRightBar::OnTool(IWindow* sender, WORD code, HWND main, LPARAM lParam) {
    ComPointer<IButton> button = WidgetAs<IButton>(sender);
    if (code != m_currentTool) {
        // Empty until the first tool is clicked, since the bar starts with no tool selected.
        if (m_selectedToolButton)
            m_selectedToolButton->SetState(ButtonStateNormal);
        m_selectedToolButton = button;
        m_currentTool = code;
    }
    // Deselecting keeps the button and its code, so the next click selects it again.
    switch (CurrentButtonState(sender)) {
    case ButtonStateNormal:
        SetButtonState(sender, ButtonStateSelected);
        SendCommand(main, code, 0, lParam);
        break;
    case ButtonStateSelected:
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, ToolbarCommand::ToolNone, 0, lParam);
        break;
    // In any other state, such as disabled, no command is sent.
    default:
        break;
    }
}
