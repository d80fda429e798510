#pragma once
// ColorButton: a Button whose face shows a colour swatch over a black and white background,
// so that a translucent colour shows its opacity.

#include "foundation/Button.h"

class ColorButton : public Button {
public:
    HRESULT STDMETHODCALLTYPE DrawClientArea() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override;
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override;

protected:
    ColorButton();
    ~ColorButton() override = default;

private:
    ComPointer<ID2D1SolidColorBrush> m_swatchBrush; // guarded by m_lock
    ComPointer<ID2D1PathGeometry> m_upperLeft;      // guarded by m_lock
    ComPointer<ID2D1PathGeometry> m_lowerRight;     // guarded by m_lock
    ComPointer<ID2D1SolidColorBrush> m_blackBrush;  // guarded by m_lock
    ComPointer<ID2D1SolidColorBrush> m_whiteBrush;  // guarded by m_lock
    ComPointer<ID2D1SolidColorBrush> m_frameBrush;  // guarded by m_lock
    D2D1_COLOR_F m_frameColor;
};
