#pragma once
// WindowBottomRBar: the bar at the bottom right of the main window that sets the pen: the
// stroke-width slider, the line and fill colour buttons (each opens the colour dialog with
// opacity) and the font button. It is the same in every mode and takes no engine events.
// The colours and the width start from the settings. User-interface thread only.

#include <d2d1.h>

#include "foundation/Initializable.h"
#include "foundation/SharedObject.h"
#include "foundation/WidgetSupport.h"
#include "foundation/WindowMessageHandler.h"

class WindowBottomRBar : public WidgetSupport::LayoutChild,
                         public IInitializable,
                         public Vesko::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    static constexpr int kMinimumWidth = 1;
    static constexpr int kMaximumWidth = 50;

    // IInitializable: reads "StrokeWidth", "FillColor" and "LineColor"; returns the last
    // read's Win32 status (never negative).
    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

    D2D1_COLOR_F LineColor() const { return m_lineColor; }
    D2D1_COLOR_F FillColor() const { return m_fillColor; }
    float StrokeWidth() const { return m_strokeWidth; }

protected:
    WindowBottomRBar() = default;
    ~WindowBottomRBar() override = default;

private:
    void ChooseColor(Vesko::WindowApiHelpers::IWindow* sender, WORD command, D2D1_COLOR_F* color,
                     COLORREF* customColors, HWND main);

    ComPointer<Vesko::WindowApiHelpers::IWindow> m_strokeWidthSlider;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_fontButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_lineColorButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_fillColorButton;
    D2D1_COLOR_F m_lineColor = {0.0f, 0.0f, 1.0f, 1.0f};                       // blue
    D2D1_COLOR_F m_fillColor = {1.0f, 182.0f / 255.0f, 193.0f / 255.0f, 1.0f}; // light pink
    float m_strokeWidth = 15.0f;
};
