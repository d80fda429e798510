#pragma once
// ColorButton: a Button whose face shows a colour swatch over a black and white background,
// so that a translucent colour shows its opacity.

#include "foundation/Button.h"

class ColorButton : public Button {
protected:
    ColorButton();
    ~ColorButton() override = default;

    HRESULT MakeTargetResources() override;
    void DropTargetResources() override;
    void PaintFace(D2D1_SIZE_F size) override;

private:
    ComPointer<ID2D1SolidColorBrush> m_swatchBrush; // guarded by m_lock
    ComPointer<ID2D1SolidColorBrush> m_blackBrush;  // guarded by m_lock
    ComPointer<ID2D1SolidColorBrush> m_whiteBrush;  // guarded by m_lock
    ComPointer<ID2D1SolidColorBrush> m_frameBrush;  // guarded by m_lock
    D2D1_COLOR_F m_frameColor;
};
