/*
 * Turns rows of a bar's layout table into live widget windows and gives the bars helpers to reach
 * those windows later. BuildWidget makes the handler object with CreateWidget, converts the design
 * rectangle with ToPixels and passes both to PlaceWidget, which makes and equips the child window.
 * The IWindow handed out is what FindSender, ShowWidgets and the button helpers take; the button
 * helpers go from window to handler to IButton. Nothing is stored here: the callers keep the
 * pointers.
 */
#include "app/BarSupport.h"

#include <string>

#include "foundation/Button.h"
#include "foundation/ColorButton.h"
#include "foundation/DisplayScaling.h"
#include "foundation/FileHelpers.h"
#include "foundation/IWindowFactory.h"
#include "foundation/Localization.h"
#include "foundation/SharedObject.h"
#include "foundation/Slider.h"
#include "foundation/Text.h"
#include "foundation/ZoomButton.h"

using Vesko::WindowApiHelpers::GetSharedWindowFactory;
using Vesko::WindowApiHelpers::IWindow;
using Vesko::WindowApiHelpers::IWindowFactory;
using Vesko::WindowApiHelpers::IWindowMessageHandler;

namespace BarSupport {

// Position and size are truncated separately, so a right edge is the sum of two truncated values.
// With a scale of 2, a converted 25 becomes 12.
PixelRect ToPixels(const LayoutRow& row) {
    const float s = GetUiScale();
    const POINT position = DipsToPixels(row.x, row.y);
    const POINT size = DipsToPixels(row.width, row.height);
    return {static_cast<int>(static_cast<float>(position.x) / s), static_cast<int>(static_cast<float>(position.y) / s),
            static_cast<int>(static_cast<float>(size.x) / s), static_cast<int>(static_cast<float>(size.y) / s)};
}

HRESULT CreateWidget(WidgetKind kind, IWindowMessageHandler** out) {
    switch (kind) {
    case WidgetKind::Button:
        return SharedObject<Button>::Create(out);
    case WidgetKind::ColorButton:
        return SharedObject<ColorButton>::Create(out);
    case WidgetKind::ZoomButton:
        return SharedObject<ZoomButton>::Create(out);
    case WidgetKind::Slider:
        return SharedObject<Slider>::Create(out);
    case WidgetKind::Text:
        return SharedObject<Text>::Create(out);
    }
    // Reached by a value outside the enumeration; `out` is left untouched. A new kind needs its
    // case above, and PlaceWidget decides from the kind whether it gets a tooltip and an icon.
    return E_INVALIDARG;
}

HRESULT PlaceWidget(IWindowMessageHandler* bar, IWindowMessageHandler* widget, WidgetKind kind, const PixelRect& rect,
                    const wchar_t* tooltipKey, const wchar_t* iconFile, ComPointer<IWindow>* out, bool shown) {
    if (!bar || !widget || !out)
        return E_POINTER;
    ComPointer<IWindow> parent;
    HRESULT hr = bar->GetWindow(parent.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && !parent)
        hr = E_UNEXPECTED;
    ComPointer<IWindowFactory> factory;
    if (SUCCEEDED(hr))
        hr = GetSharedWindowFactory(factory.ReleaseAndGetAddressOf());
    ComPointer<IWindow> window;
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (shown ? WS_VISIBLE : 0);
    if (SUCCEEDED(hr))
        hr = factory->CreateStyledWindow(rect.x, rect.y, rect.width, rect.height, widget, parent, style,
                                         window.ReleaseAndGetAddressOf());
    // Success without a window counts as failure, since the steps below dereference it.
    if (SUCCEEDED(hr) && !window)
        hr = E_FAIL;
    if (SUCCEEDED(hr) && shown)
        hr = window->Show(true);
    if (SUCCEEDED(hr))
        hr = window->SetMessageHandler(widget);
    const bool takesTooltip = kind != WidgetKind::Text;
    if (SUCCEEDED(hr) && takesTooltip && tooltipKey)
        hr = window->CreateToolTip(GetLocalizedString(tooltipKey).c_str());
    const bool isButton =
        kind == WidgetKind::Button || kind == WidgetKind::ColorButton || kind == WidgetKind::ZoomButton;
    // An empty name has to be stopped here, or the path would be the bare program folder.
    if (SUCCEEDED(hr) && isButton && iconFile && *iconFile) {
        ComPointer<IButton> button;
        hr = QueryButton(widget, button.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr))
            hr = button->SetIconFile(GetModuleDirectory() + iconFile);
        // A missing picture leaves the button without icon; the button itself works.
        if (FAILED(hr))
            hr = S_OK;
    }
    // Assigned last: on a failure the local pointer drops its reference and the caller's pointer
    // keeps its old value.
    if (SUCCEEDED(hr))
        *out = window;
    return hr;
}

HRESULT BuildWidget(IWindowMessageHandler* bar, const WidgetRow& row, ComPointer<IWindow>* out,
                    ComPointer<IWindowMessageHandler>* handler, bool shown) {
    ComPointer<IWindowMessageHandler> widget;
    HRESULT hr = CreateWidget(row.kind, widget.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = PlaceWidget(bar, widget, row.kind, ToPixels(row.row), row.tooltipKey, row.iconFile, out, shown);
    if (SUCCEEDED(hr) && handler)
        *handler = widget;
    return hr;
}

// Compares addresses without dereferencing lParam, so any other value is simply no match. Empty
// slots still count: in {A, null, C} the sender C gives 2.
int FindSender(LPARAM lParam, std::initializer_list<IWindow*> widgets) {
    IWindow* sender = reinterpret_cast<IWindow*>(lParam);
    if (!sender)
        return -1;
    int index = 0;
    for (IWindow* widget : widgets) {
        if (widget == sender)
            return index;
        ++index;
    }
    return -1;
}

HWND MainWindowOf(IWindowMessageHandler* bar) {
    ComPointer<IWindow> window;
    HWND main = nullptr;
    if (bar && SUCCEEDED(bar->GetWindow(window.ReleaseAndGetAddressOf())) && window)
        window->GetParentWindowHandle(&main);
    return main;
}

void SetButtonState(IWindow* widget, int state) {
    if (ComPointer<IButton> button = WidgetAs<IButton>(widget))
        button->SetState(state);
}

int CurrentButtonState(IWindow* widget) {
    int state = 0;
    if (ComPointer<IButton> button = WidgetAs<IButton>(widget))
        button->GetState(&state);
    return state;
}

void SetButtonIcon(IWindow* widget, const wchar_t* relative) {
    if (ComPointer<IButton> button = WidgetAs<IButton>(widget))
        button->SetIconFile(GetModuleDirectory() + relative);
}

// The full path is compared exactly, including case, so `relative` must be spelled as in the path
// the button holds.
bool ButtonIconIs(IWindow* widget, const wchar_t* relative) {
    std::wstring icon;
    ComPointer<IButton> button = WidgetAs<IButton>(widget);
    return button && SUCCEEDED(button->GetIconFile(&icon)) && icon == GetModuleDirectory() + relative;
}

void ShowWidgets(bool show, std::initializer_list<IWindow*> widgets) {
    for (IWindow* widget : widgets) {
        if (widget)
            widget->Show(show);
    }
}

HRESULT ShowArrowCursor() {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return S_OK;
}

// SendMessageW returns after the main window has handled the command, so lParam may point to the
// caller's locals. Code 144 with high word 3 packs to 0x00030090.
LRESULT SendCommand(HWND main, WORD code, WORD high, LPARAM lParam) {
    return SendMessageW(main, WM_COMMAND, MAKEWPARAM(code, high), lParam);
}

// Returns without waiting for the command to be handled, so lParam must not point to anything that
// may be gone by then.
void PostCommand(HWND main, WORD code, WORD high, LPARAM lParam) {
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(code, high), lParam);
}

} // namespace BarSupport
