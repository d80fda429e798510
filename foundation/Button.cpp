/*
 * Draws a push button with an icon and a hover border, and tells the parent window when it is
 * clicked. SetState stores the state and derives the background colour and icon opacity from it. A
 * mouse press changes only the colours, not the stored state, which is how OnMouseLeave can
 * restore the right colour afterwards. A click runs from OnLeftButtonDown, which captures the
 * mouse, to OnLeftButtonUp, which sends WM_COMMAND if the pointer is still over the button.
 */
#include "foundation/Button.h"

#include <algorithm>

#include "foundation/DisplayScaling.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"

using Vesko::WindowApiHelpers::IWindow;

namespace {

const wchar_t kSelectedColorSetting[] = L"SelectedButtonColor";
const wchar_t kPushInColorSetting[] = L"PushInButtonColor";

// Reads a colour setting; a value that cannot be read keeps the default, which is written back.
void ReadColorSetting(const wchar_t* name, D2D1_COLOR_F* color) {
    DWORD packed = 0;
    // Any failure counts here, including a value that does not exist yet, so a first run stores
    // the defaults.
    if (ReadSettingDword(name, &packed) != ERROR_SUCCESS) {
        WriteSettingDword(name, PackSettingColor(*color));
    } else {
        *color = UnpackSettingColor(packed);
    }
}

} // namespace

Button::Button() : DrawnWidget(D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1_PRESENT_OPTIONS_NONE) {
    const float scale = GetUiScale();
    // Dividing by the scale cancels the later scaling: at 1.5 the offset is about 2.67, which
    // comes out as 4 again.
    m_textOffsetX = 4.0f / scale;
    m_textOffsetY = 4.0f / scale;
    m_iconMargin = 4.0f / scale;
    m_normalColor = D2D1::ColorF(236 / 255.0f, 236 / 255.0f, 236 / 255.0f, 1.0f);
    m_pushInColor = D2D1::ColorF(48 / 255.0f, 131 / 255.0f, 251 / 255.0f, 1.0f);
    m_selectedColor = D2D1::ColorF(164 / 255.0f, 205 / 255.0f, 255 / 255.0f, 1.0f);
    m_backgroundColor = m_normalColor;
    m_swatchColor = D2D1::ColorF(0.0f, 0.0f, 1.0f, 1.0f);
}

Button::~Button() = default;

HRESULT Button::Initialize() {
    // The selected and pushed-in colours can come from the settings; the normal colour is fixed in
    // the constructor.
    ReadColorSetting(kSelectedColorSetting, &m_selectedColor);
    ReadColorSetting(kPushInColorSetting, &m_pushInColor);
    m_backgroundColor = m_normalColor;
    // A settings store that cannot be written leaves the defaults in use; the button works.
    return S_OK;
}

// --- resources ---------------------------------------------------------------------------

HRESULT Button::MakeIndependentResources() {
    const HRESULT hr = DrawnWidget::MakeIndependentResources();
    LOG_AT_HERE("m_d2dFactory=0x%p", static_cast<void*>(m_d2dFactory.Get()));
    return hr;
}

HRESULT Button::CreateTextLayout() {
    // Without a factory or format there is nothing to lay out. That counts as success, and an
    // existing layout is left as it was.
    if (!m_dwriteFactory || !m_textFormat)
        return S_OK;
    return m_dwriteFactory->CreateTextLayout(m_text.c_str(), static_cast<UINT32>(m_text.size()), m_textFormat, 90.0f,
                                             40.0f, m_textLayout.ReleaseAndGetAddressOf());
}

// --- icon --------------------------------------------------------------------------------

HRESULT Button::GetIconResourceId(UINT* id) {
    if (!id)
        return E_POINTER;
    CritSecGuard guard(m_lock);
    *id = m_iconResourceId;
    return S_OK;
}

HRESULT Button::GetIconFile(std::wstring* path) {
    if (!path)
        return E_POINTER;
    // The path is copied while the lock is held, so the caller gets a whole string of its own.
    CritSecGuard guard(m_lock);
    *path = m_iconFile;
    return S_OK;
}

void Button::UpdateIconRectangle() {
    if (!m_renderTarget)
        return;
    // Everything in DIPs: the target's size and the icon's side.
    const D2D1_SIZE_F size = m_renderTarget->GetSize();
    if (m_iconBitmap) {
        const SIZE icon = WidgetSupport::IconSize(m_iconBitmap);
        // In a button 40 wide, a 24 x 24 icon gets a margin of (40 - 24) / 2 = 8 and spans 8 to
        // 32. An icon of 48 would give -4, which is raised to 0. An icon that is not square keeps
        // the margin already set.
        if (icon.cx == icon.cy) {
            // A square icon is centred; one wider than the button fills it edge to edge.
            m_iconMargin = std::max(0.0f, (size.width - static_cast<float>(icon.cx)) / 2.0f);
        }
    }
    m_iconRect = D2D1::RectF(m_iconMargin, m_iconMargin, size.width - m_iconMargin, size.height - m_iconMargin);
}

// --- properties --------------------------------------------------------------------------

HRESULT Button::SetText(std::wstring text, float x, float y) {
    // Only the stored values change; the text reaches a layout when CreateTextLayout next runs.
    m_text = std::move(text);
    m_textOffsetX = x;
    m_textOffsetY = y;
    return S_OK;
}

HRESULT Button::SetState(int state) {
    switch (state) {
    case ButtonStateDisabled:
        m_backgroundColor = m_normalColor;
        m_iconOpacity = 0.3f;
        // Hover is cleared here because OnMouseLeave returns before clearing it while the button
        // does not accept input.
        m_hover = false;
        break;
    case ButtonStateNormal:
        m_backgroundColor = m_normalColor;
        m_iconOpacity = 1.0f;
        break;
    case ButtonStatePushedIn:
        m_backgroundColor = m_pushInColor;
        m_iconOpacity = 1.0f;
        break;
    case ButtonStateSelected:
        m_backgroundColor = m_selectedColor;
        m_iconOpacity = 1.0f;
        break;
    default:
        break;
    }
    m_state = state;
    DrawClientArea();
    return S_OK;
}

HRESULT Button::GetState(int* state) {
    if (!state)
        return E_POINTER;
    *state = m_state;
    return S_OK;
}

HRESULT Button::SetSwatchColor(float r, float g, float b, float a) {
    m_swatchColor = D2D1::ColorF(r, g, b, a);
    DrawClientArea();
    return S_OK;
}

HRESULT Button::SetHover(bool hover) {
    // Nothing is redrawn here; the mouse handlers call DrawClientArea themselves afterwards.
    m_hover = hover;
    return S_OK;
}

// --- drawing -----------------------------------------------------------------------------

void Button::PaintFace(D2D1_SIZE_F size) {
    if (!m_borderBrush) {
        LOG_AT_HERE("DrawClientArea m_borderBrush is NULL!");
    } else if (m_hover) {
        // The stroke is centred on the target's edge, so its outer half is clipped.
        m_renderTarget->DrawRectangle(D2D1::RectF(0.0f, 0.0f, size.width, size.height), m_borderBrush, 1.0f);
    }
    if (m_iconBitmap) {
        m_renderTarget->DrawBitmap(m_iconBitmap, m_iconRect, m_iconOpacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    } else {
        LOG_AT_HERE("DrawClientArea m_buttonIcon is NULL!");
    }
}

HRESULT Button::OnDestroy() {
    return DrawnWidget::OnDestroy();
}

// --- input -------------------------------------------------------------------------------

void Button::NotifyParent(WPARAM wParam) {
    ComPointer<IWindow> window;
    if (FAILED(GetWindow(window.ReleaseAndGetAddressOf())) || !window)
        return;
    HWND parent = nullptr;
    window->GetParentWindowHandle(&parent);
    if (!parent)
        return;
    // The parent may drop this button while it handles the command.
    ComPointer<IButton> self(static_cast<IButton*>(this));
    // LPARAM carries the IWindow pointer, not the window handle usual for WM_COMMAND, so the
    // parent must read it that way. SendMessageW returns after the parent has handled the message,
    // and the local reference keeps the pointer valid until then.
    SendMessageW(parent, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(window.Get()));
}

// Capturing the mouse brings the button-up here even if the pointer has left the window. m_state
// stays untouched, so the colour can be restored from it.
void Button::PressIn() {
    ComPointer<IWindow> window;
    if (SUCCEEDED(GetWindow(window.ReleaseAndGetAddressOf())) && window)
        window->SetCapture();
    m_backgroundColor = m_pushInColor;
    m_iconOpacity = 1.0f;
    DrawClientArea();
}

HRESULT Button::OnLeftButtonDown(D2D1_POINT_2F) {
    if (!AcceptsInput())
        return S_OK;
    PressIn();
    return S_OK;
}

HRESULT Button::OnLeftButtonUp(D2D1_POINT_2F point) {
    if (!AcceptsInput())
        return S_OK;
    ComPointer<IWindow> window;
    if (FAILED(GetWindow(window.ReleaseAndGetAddressOf())) || !window)
        return S_OK;
    // Capture is given up before the parent is told, because the parent's handler runs inside
    // NotifyParent and may want the mouse itself.
    window->ReleaseCapture();
    int width = 0;
    int height = 0;
    window->GetSize(&width, &height);
    // The point is in DIPs: compare it with the window's size in DIPs.
    const D2D1_POINT_2F size = PixelsToDipsPoint(static_cast<float>(width), static_cast<float>(height));
    // The edges count as inside. A window 60 pixels wide at a scale of 1.5 is 40 DIPs, so a
    // release at 40 is a click and one at 41 is not.
    if (point.x >= 0.0f && point.x <= size.x && point.y >= 0.0f && point.y <= size.y) {
        // This reference covers the redraw after NotifyParent, whose own guard has ended by then.
        ComPointer<IButton> self(static_cast<IButton*>(this));
        NotifyParent(0);
        DrawClientArea();
    }
    return S_OK;
}

HRESULT Button::OnMouseEnter(D2D1_POINT_2F) {
    // The cursor is set before the input check, so a button that refuses input shows the arrow
    // too.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (!AcceptsInput())
        return S_OK;
    SetHover(true);
    DrawClientArea();
    return S_OK;
}

HRESULT Button::OnMouseLeave() {
    // The colours are restored before the input check. After a press on a selected button, this
    // brings back m_selectedColor; a pushed-in button keeps its colour.
    if (m_state == ButtonStateNormal)
        m_backgroundColor = m_normalColor;
    if (m_state == ButtonStateSelected)
        m_backgroundColor = m_selectedColor;
    if (!AcceptsInput())
        return S_OK;
    SetHover(false);
    DrawClientArea();
    return S_OK;
}
