#pragma once
// What the six bars of the main window share.
//
// A bar is a child window of the main window that owns a fixed set of widgets (buttons,
// sliders, text labels), each a child window of the bar. The bar builds them once from its
// static layout table when its window is created, recognises the widget behind a WM_COMMAND by
// comparing lParam with the widget windows it keeps, and sends its own ToolbarCommand code to
// the main window (its parent). Engine events arrive from the application's router as command
// 144 with the event in the high word.
//
// Everything here runs on the user-interface thread.

#include <initializer_list>

#include "app/LayoutRow.h"
#include "foundation/ComPointer.h"
#include "foundation/IButton.h"
#include "foundation/ISlider.h"
#include "foundation/IText.h"
#include "foundation/IWindowMessageHandler.h"

namespace BarSupport {

enum class WidgetKind { Button, ColorButton, ZoomButton, Slider, Text };

// One widget of a bar's layout table: its design rectangle, what it is, its tooltip key (null:
// no tooltip; an empty key gives an empty tooltip) and its icon file relative to the program
// folder (null or empty: none is set here).
struct WidgetRow {
    LayoutRow row;
    WidgetKind kind;
    const wchar_t* tooltipKey;
    const wchar_t* iconFile;
};

// A design rectangle in pixels: each value is DipsToPixels' component divided by the shrink
// factor in single precision, truncated toward zero.
struct PixelRect {
    int x, y, width, height;
};
PixelRect ToPixels(const LayoutRow& row);

// A new widget object of the kind, handing out its message handler.
HRESULT CreateWidget(WidgetKind kind, Vesko::WindowApiHelpers::IWindowMessageHandler** out);

// Makes the widget's child window in the bar's window at `rect`, binds the handler, gives
// buttons and sliders their tooltip and buttons their icon. A widget that starts hidden is
// created hidden rather than shown and hidden again, so that its window is never mapped while
// its drawing resources are being made; the bar waits until they are made (the widget must be
// of the kind given). Each step runs only while the previous one succeeded;
// the first failure is returned and nothing is handed out.
HRESULT PlaceWidget(Vesko::WindowApiHelpers::IWindowMessageHandler* bar,
                    Vesko::WindowApiHelpers::IWindowMessageHandler* widget, WidgetKind kind, const PixelRect& rect,
                    const wchar_t* tooltipKey, const wchar_t* iconFile,
                    ComPointer<Vesko::WindowApiHelpers::IWindow>* out, bool shown = true);

// CreateWidget and PlaceWidget for one table row. `handler` (optional) receives the widget's
// handler as well.
HRESULT BuildWidget(Vesko::WindowApiHelpers::IWindowMessageHandler* bar, const WidgetRow& row,
                    ComPointer<Vesko::WindowApiHelpers::IWindow>* out,
                    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler>* handler = nullptr, bool shown = true);

// The position in `widgets` of the window that lParam names, -1 when it is none of them (an
// empty slot never matches).
int FindSender(LPARAM lParam, std::initializer_list<Vesko::WindowApiHelpers::IWindow*> widgets);

// The bar window's parent, the main window; null when the bar has no window yet.
HWND MainWindowOf(Vesko::WindowApiHelpers::IWindowMessageHandler* bar);

// The widget's interface (IButton, ISlider, IText) through its window's handler.
template <class I> ComPointer<I> WidgetAs(Vesko::WindowApiHelpers::IWindow* widget) {
    ComPointer<I> out;
    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
    if (widget && SUCCEEDED(widget->GetMessageHandler(handler.ReleaseAndGetAddressOf())) && handler)
        handler->QueryInterface(__uuidof(I), reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
    return out;
}

// Button helpers; a missing widget or a widget that is no button is left alone.
void SetButtonState(Vesko::WindowApiHelpers::IWindow* widget, int state);
// The button's state, 0 when it cannot be read.
int CurrentButtonState(Vesko::WindowApiHelpers::IWindow* widget);
// Sets the icon GetModuleDirectory() + `relative`.
void SetButtonIcon(Vesko::WindowApiHelpers::IWindow* widget, const wchar_t* relative);
// True when the button's icon is GetModuleDirectory() + `relative`.
bool ButtonIconIs(Vesko::WindowApiHelpers::IWindow* widget, const wchar_t* relative);

// Shows or hides each existing widget of the list, in order.
void ShowWidgets(bool show, std::initializer_list<Vesko::WindowApiHelpers::IWindow*> widgets);

// The arrow cursor that every bar but the bottom-right one shows when the mouse enters it.
HRESULT ShowArrowCursor();

// Sends and posts WM_COMMAND to the main window.
LRESULT SendCommand(HWND main, WORD code, WORD high, LPARAM lParam);
void PostCommand(HWND main, WORD code, WORD high, LPARAM lParam);

} // namespace BarSupport
