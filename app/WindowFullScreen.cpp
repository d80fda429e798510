#include "app/WindowFullScreen.h"

#include "app/BarSupport.h"
#include "app/CommandCodes.h"

using namespace BarSupport;

namespace {

// The button fills the whole 50 x 50 bar.
const WidgetRow FullViewBarControls[] = {
    {{L"FullScreenButton", 0, 0, 50, 50},
     WidgetKind::Button,
     L"UeF-S7-l41.ibShadowedToolTip",
     L"Resources\\button_toolbar.png"},
};

} // namespace

HRESULT WindowFullScreen::OnMouseEnter(D2D1_POINT_2F) {
    return ShowArrowCursor();
}

HRESULT WindowFullScreen::OnCreate() {
    return BuildWidget(this, FullViewBarControls[0], &m_fullViewButton);
}

HRESULT WindowFullScreen::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND main = MainWindowOf(this);
    if (LOWORD(wParam) == ToolbarCommand::EngineNotification)
        return S_OK;
    if (FindSender(lParam, {m_fullViewButton}) == 0) {
        // The button's state is left alone: its face returns to normal when the mouse leaves.
        m_barsShown = m_barsShown == 0 ? 1 : 0;
        SendCommand(main, ToolbarCommand::FullView, static_cast<WORD>(m_barsShown), lParam);
    }
    return S_OK;
}
