/*
 * Reports mouse and touch presses and releases to the parent as separate notifications and redraws
 * the button to match. All input is swallowed with S_OK while the button is disabled, except the
 * right button, which is declined.
 */
#include "foundation/ZoomButton.h"

using Vesko::WindowApiHelpers::IWindow;

HRESULT ZoomButton::Press() {
    // Only a disabled zoom button ignores input; an inert one still zooms.
    if (m_state == ButtonStateDisabled)
        return S_OK;
    // Keeps the button alive to the end of the method, as the parent may release it while handling
    // the notification.
    ComPointer<IButton> self(static_cast<IButton*>(this));
    PressIn();
    // The code sits in the high word: MAKEWPARAM(0, 3) is 0x00030000.
    NotifyParent(MAKEWPARAM(0, kPressed));
    return S_OK;
}

HRESULT ZoomButton::Unpress() {
    if (m_state == ButtonStateDisabled)
        return S_OK;
    ComPointer<IButton> self(static_cast<IButton*>(this));
    ComPointer<IWindow> window;
    if (SUCCEEDED(GetWindow(window.ReleaseAndGetAddressOf())) && window)
        window->ReleaseCapture();
    m_backgroundColor = m_normalColor;
    m_iconOpacity = 1.0f;
    DrawClientArea();
    NotifyParent(MAKEWPARAM(0, kReleased));
    return S_OK;
}

HRESULT ZoomButton::OnLeftButtonDown(D2D1_POINT_2F) {
    return Press();
}
HRESULT ZoomButton::OnPointerDown(D2D1_POINT_2F) {
    return Press();
}
HRESULT ZoomButton::OnLeftButtonUp(D2D1_POINT_2F) {
    return Unpress();
}
HRESULT ZoomButton::OnPointerUp(D2D1_POINT_2F) {
    return Unpress();
}

namespace {

bool LeftButtonHeldNow() {
    // The top bit means the button is down at this moment, whatever messages are still queued.
    return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
}

ZoomButton::ButtonHeldSource& CurrentButtonHeldSource() {
    static ZoomButton::ButtonHeldSource source = LeftButtonHeldNow;
    return source;
}

} // namespace

ZoomButton::ButtonHeldSource ZoomButton::ReplaceButtonHeldSource(ButtonHeldSource source) {
    ButtonHeldSource previous = CurrentButtonHeldSource();
    CurrentButtonHeldSource() = source ? source : LeftButtonHeldNow;
    return previous;
}

HRESULT ZoomButton::OnLeftButtonDoubleClick(D2D1_POINT_2F) {
    // The second press of a quick pair arrives as a double-click: still a press while held.
    if (m_state == ButtonStateDisabled)
        return S_OK;
    ComPointer<IButton> self(static_cast<IButton*>(this));
    // If the button is already up, no press is reported. The release that follows is still sent,
    // so the parent must accept a release without a press.
    if (CurrentButtonHeldSource()()) {
        m_backgroundColor = m_pushInColor;
        NotifyParent(MAKEWPARAM(0, kPressed));
    }
    DrawClientArea();
    return S_OK;
}

HRESULT ZoomButton::OnRightButtonDown(D2D1_POINT_2F) {
    return E_NOTIMPL;
}
HRESULT ZoomButton::OnRightButtonUp(D2D1_POINT_2F) {
    return E_NOTIMPL;
}
