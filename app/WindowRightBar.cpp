#include "app/WindowRightBar.h"

#include "app/BarSupport.h"
#include "app/CommandCodes.h"

using namespace BarSupport;
using Vesko::WindowApiHelpers::IWindow;

namespace {

// Rows 0 to 9 are 40 x 40 at x = 5, y = 5 + 45 * row; row 10 is an empty end row. From top to
// bottom: pencil, eraser, line, arrow, rectangle, ellipse, text, selection, cut, duplicate.
const WidgetRow RightBarControls[] = {
    {{L"Freehand", 5, 5, 40, 40}, WidgetKind::Button, L"rlK-GF-9GW.ibShadowedToolTip", L"Resources\\button_pencil.png"},
    {{L"Arrow", 5, 50, 40, 40}, WidgetKind::Button, L"yYT-eq-rbg.ibShadowedToolTip", L"Resources\\button_eraser.png"},
    {{L"Clear", 5, 95, 40, 40}, WidgetKind::Button, L"hdF-Ha-bJv.ibShadowedToolTip", L"Resources\\button_line.png"},
    {{L"Line", 5, 140, 40, 40}, WidgetKind::Button, L"5HY-Tz-KGK.ibShadowedToolTip", L"Resources\\button_arrow.png"},
    {{L"Rectangle", 5, 185, 40, 40},
     WidgetKind::Button,
     L"Bvg-jv-XVE.ibShadowedToolTip",
     L"Resources\\button_restangle.png"},
    {{L"Ellipse", 5, 230, 40, 40},
     WidgetKind::Button,
     L"xrG-Mo-dmX.ibShadowedToolTip",
     L"Resources\\button_ellipse.png"},
    {{L"Text", 5, 275, 40, 40}, WidgetKind::Button, L"rix-Gh-Qb4.ibShadowedToolTip", L"Resources\\button_text.png"},
    {{L"Selection", 5, 320, 40, 40},
     WidgetKind::Button,
     L"HoW-U7-Gkr.ibShadowedToolTip",
     L"Resources\\button_selection.png"},
    {{L"Cut", 5, 365, 40, 40}, WidgetKind::Button, L"wCr-tE-olk.ibShadowedToolTip", L"Resources\\button_cut.png"},
    {{L"Create", 5, 410, 40, 40}, WidgetKind::Button, L"qK5-JY-tTs.ibShadowedToolTip", L"Resources\\button_create.png"},
    {{L"", 0, 0, 0, 0}, WidgetKind::Button, nullptr, nullptr},
};
constexpr size_t kBuiltRows = 10;

} // namespace

HRESULT WindowRightBar::OnMouseEnter(D2D1_POINT_2F) {
    return ShowArrowCursor();
}

HRESULT WindowRightBar::OnCreate() {
    ComPointer<IWindow>* const slots[kBuiltRows] = {
        &m_pencilButton,  &m_eraserButton, &m_lineButton,      &m_arrowButton, &m_rectangleButton,
        &m_ellipseButton, &m_textButton,   &m_selectionButton, &m_cutButton,   &m_createButton,
    };
    static_assert(ARRAYSIZE(RightBarControls) == kBuiltRows + 1, "one row per widget and the end row");
    HRESULT hr = S_OK;
    for (size_t row = 0; row < kBuiltRows && SUCCEEDED(hr); ++row) {
        hr = BuildWidget(this, RightBarControls[row], slots[row]);
        // Cut and duplicate wait until there is a selection to act on.
        if (SUCCEEDED(hr) && (slots[row] == &m_cutButton || slots[row] == &m_createButton))
            SetButtonState(*slots[row], ButtonStateDisabled);
    }
    return hr;
}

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

    IWindow* sender = reinterpret_cast<IWindow*>(lParam);
    static const WORD toolCodes[] = {ToolbarCommand::ToolPencil,    ToolbarCommand::ToolArrow,
                                     ToolbarCommand::ToolEraser,    ToolbarCommand::ToolLine,
                                     ToolbarCommand::ToolRectangle, ToolbarCommand::ToolEllipse,
                                     ToolbarCommand::ToolText,      ToolbarCommand::ToolSelection};
    const int index =
        FindSender(lParam, {m_pencilButton, m_arrowButton, m_eraserButton, m_lineButton, m_rectangleButton,
                            m_ellipseButton, m_textButton, m_selectionButton, m_cutButton, m_createButton});
    if (index >= 0 && index < static_cast<int>(ARRAYSIZE(toolCodes))) {
        OnTool(sender, toolCodes[index], main, lParam);
    } else if (index == 8 || index == 9) {
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, index == 8 ? ToolbarCommand::CutSelection : ToolbarCommand::CreateFromSelection, 0, lParam);
    }
    return S_OK;
}

void WindowRightBar::OnTool(IWindow* sender, WORD code, HWND main, LPARAM lParam) {
    ComPointer<IButton> button = WidgetAs<IButton>(sender);
    if (code != m_currentTool) {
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
    default:
        break;
    }
}
