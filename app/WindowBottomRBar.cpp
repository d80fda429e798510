/*
 * Builds the pen controls from a fixed table and turns what the user does with them into commands
 * for the main window. Initialize has to run before OnCreate for stored settings to show, since
 * OnCreate copies the width and both colours from the members into the slider and the swatches.
 * Later input arrives in OnCommand: the slider and the font button pass on the high word they came
 * with, while a colour button goes through ChooseColor, which brings the member, the swatch and
 * the main window to the same colour.
 */
#include "app/WindowBottomRBar.h"

#include <algorithm>

#include "app/BarSupport.h"
#include "app/ColorDialog.h"
#include "app/CommandCodes.h"
#include "foundation/DisplayScaling.h"
#include "foundation/FileHelpers.h"
#include "foundation/Settings.h"

using namespace BarSupport;
using Vesko::WindowApiHelpers::IWindow;

namespace {

// OnCreate picks these rows by index, so a row moved here must be moved there too. OnCommand
// numbers the widgets in a different order, that of its own list.
const WidgetRow BottomRightBarControls[] = {
    {{L"Width", 13, 5, 140, 40}, WidgetKind::Slider, L"NsO-bf-I5f.ibShadowedToolTip", L"Resources\\tip_width.png"},
    {{L"Line", 166, 5, 50, 40}, WidgetKind::ColorButton, L"a7P-Vm-crK.ibShadowedToolTip", nullptr},
    {{L"Fill", 229, 5, 50, 40}, WidgetKind::ColorButton, L"3R6-Lx-fq7.ibShadowedToolTip", nullptr},
    {{L"Font", 292, 5, 40, 40}, WidgetKind::Button, L"Sr9-Ol-s5j.ibShadowedToolTip", L"Resources\\button_font.png"},
};

// Custom colours of the line and of the fill dialog, kept by the system dialog between
// openings for the life of the process.
COLORREF g_lineCustomColors[16] = {};
COLORREF g_fillCustomColors[16] = {};

void SetSwatch(IWindow* button, const D2D1_COLOR_F& color) {
    if (ComPointer<IButton> b = WidgetAs<IButton>(button))
        b->SetSwatchColor(color.r, color.g, color.b, color.a);
}

} // namespace

HRESULT WindowBottomRBar::Initialize() {
    DWORD value = 0;
    // A setting that cannot be read leaves its member at the class default, for example 15 for the
    // width. The clamp compares unsigned values: 0 becomes 1 and 200 becomes 50.
    LONG status = ReadSettingDword(L"StrokeWidth", &value);
    // The renderer writes widths of 1 to 50; a stored value outside is brought into that range.
    if (status == ERROR_SUCCESS)
        m_strokeWidth = static_cast<float>(std::clamp<DWORD>(value, kMinimumWidth, kMaximumWidth));
    status = ReadSettingDword(L"FillColor", &value);
    if (status == ERROR_SUCCESS)
        m_fillColor = UnpackSettingColor(value);
    status = ReadSettingDword(L"LineColor", &value);
    if (status == ERROR_SUCCESS)
        m_lineColor = UnpackSettingColor(value);
    return static_cast<HRESULT>(status);
}

HRESULT WindowBottomRBar::OnCreate() {
    const float s = GetUiScale();
    HRESULT hr = BuildWidget(this, BottomRightBarControls[0], &m_strokeWidthSlider);
    if (SUCCEEDED(hr)) {
        ComPointer<ISlider> slider = WidgetAs<ISlider>(m_strokeWidthSlider);
        // A widget without the slider interface counts as a failure, and through hr it also keeps
        // the buttons below from being built.
        hr = slider ? S_OK : E_NOINTERFACE;
        if (slider) {
            slider->SetIconFile(GetModuleDirectory() + BottomRightBarControls[0].iconFile);
            slider->SetMinimum(kMinimumWidth);
            slider->SetMaximum(kMaximumWidth);
            slider->SetValue(static_cast<int>(m_strokeWidth));
        }
    }
    struct Swatch {
        const WidgetRow& row;
        ComPointer<IWindow>* window;
        const D2D1_COLOR_F& color;
    } swatches[] = {{BottomRightBarControls[1], &m_lineColorButton, m_lineColor},
                    {BottomRightBarControls[2], &m_fillColorButton, m_fillColor}};
    for (const Swatch& swatch : swatches) {
        if (FAILED(hr))
            break;
        hr = BuildWidget(this, swatch.row, swatch.window);
        if (SUCCEEDED(hr)) {
            ComPointer<IButton> button = WidgetAs<IButton>(*swatch.window);
            hr = button ? S_OK : E_NOINTERFACE;
            if (button) {
                // The swatch's inset inside the button.
                button->SetText(L"", 7.0f / s, 14.0f / s);
                SetSwatch(*swatch.window, swatch.color);
            }
        }
    }
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, BottomRightBarControls[3], &m_fontButton);
    return hr;
}

HRESULT WindowBottomRBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND main = MainWindowOf(this);
    // Tested first because lParam is then not one of the bar's widgets.
    if (LOWORD(wParam) == ToolbarCommand::EngineNotification)
        return S_OK;
    IWindow* sender = reinterpret_cast<IWindow*>(lParam);
    // The case numbers are positions in this list, so a widget inserted in the middle renumbers
    // the cases after it.
    switch (FindSender(lParam, {m_fontButton, m_strokeWidthSlider, m_lineColorButton, m_fillColorButton})) {
    case 0:
        SetButtonState(sender, ButtonStateNormal);
        SendCommand(main, ToolbarCommand::TextFont, HIWORD(wParam), lParam);
        break;
    case 1:
        // Every phase, dragging included; the receiver takes the width from the high word.
        PostCommand(main, ToolbarCommand::StrokeWidth, HIWORD(wParam), lParam);
        break;
    case 2:
        ChooseColor(sender, ToolbarCommand::LineColor, &m_lineColor, g_lineCustomColors, main);
        break;
    case 3:
        ChooseColor(sender, ToolbarCommand::FillColor, &m_fillColor, g_fillCustomColors, main);
        break;
    default:
        break;
    }
    return S_OK;
}

void WindowBottomRBar::ChooseColor(IWindow* sender, WORD command, D2D1_COLOR_F* color, COLORREF* customColors,
                                   HWND main) {
    ComPointer<IButton> button = WidgetAs<IButton>(sender);
    if (button)
        button->SetState(ButtonStateNormal);
    ColorDialog::Choose(main, button, command, customColors, color);
    // After OK the colour chosen, after Cancel the one from before the live preview.
    SetSwatch(sender, *color);
    D2D1_COLOR_F sent = *color;
    // Runs after Cancel too, so the main window gets back the colour from before the preview. It
    // must be sent, not posted: lParam points to a local that is gone once this method returns.
    SendMessageW(main, WM_COMMAND, command, reinterpret_cast<LPARAM>(&sent));
}
