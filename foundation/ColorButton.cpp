/*
 * Paints a colour swatch as a button face, laid over a half black, half white square so that the
 * opacity of the colour can be seen. The brushes belong to the render target: DrawnWidget calls
 * MakeTargetResources once it has a new target and DropTargetResources when it lets one go, both
 * with m_lock held. PaintFace runs between BeginDraw and EndDraw and takes the colour from
 * m_swatchColor.
 */
#include "foundation/ColorButton.h"

#include "foundation/DisplayScaling.h"

namespace {

// A new path geometry holding the filled triangle a, b, c; null when it cannot be made.
ComPointer<ID2D1PathGeometry> Triangle(ID2D1Factory* factory, D2D1_POINT_2F a, D2D1_POINT_2F b, D2D1_POINT_2F c) {
    ComPointer<ID2D1PathGeometry> geometry;
    ComPointer<ID2D1GeometrySink> sink;
    if (!factory || FAILED(factory->CreatePathGeometry(geometry.ReleaseAndGetAddressOf())) ||
        FAILED(geometry->Open(sink.ReleaseAndGetAddressOf())))
        return nullptr;
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    sink->BeginFigure(a, D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(b);
    sink->AddLine(c);
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    // The geometry can be filled only after a successful Close, which also reports errors of the
    // earlier calls on the sink.
    if (FAILED(sink->Close()))
        return nullptr;
    return geometry;
}

} // namespace

ColorButton::ColorButton() {
    const float scale = GetUiScale();
    // The text offset serves as the swatch's inset.
    m_textOffsetX = 6.0f / scale;
    // A scale of 1 gives an inset of 6, a scale of 1.25 gives 6 / 1.25 = 4.8.
    m_textOffsetY = 6.0f / scale;
    m_frameColor = D2D1::ColorF(0.5f, 0.5f, 0.5f, 1.0f);
}

HRESULT ColorButton::MakeTargetResources() {
    HRESULT hr = m_renderTarget->CreateSolidColorBrush(m_swatchColor, m_swatchBrush.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = m_renderTarget->CreateSolidColorBrush(D2D1::ColorF(0.0f, 0.0f, 0.0f, 1.0f),
                                                   m_blackBrush.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = m_renderTarget->CreateSolidColorBrush(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f),
                                                   m_whiteBrush.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = m_renderTarget->CreateSolidColorBrush(m_frameColor, m_frameBrush.ReleaseAndGetAddressOf());
    return hr;
}

void ColorButton::DropTargetResources() {
    m_swatchBrush = nullptr;
    m_blackBrush = nullptr;
    m_whiteBrush = nullptr;
    m_frameBrush = nullptr;
}

void ColorButton::PaintFace(D2D1_SIZE_F size) {
    const float mx = m_textOffsetX;
    const float my = m_textOffsetY;
    const float w = size.width;
    const float h = size.height;
    if (m_borderBrush && m_hover)
        m_renderTarget->DrawRectangle(D2D1::RectF(0.0f, 0.0f, w, h), m_borderBrush, 1.0f);
    // Black upper left, white lower right: a translucent swatch shows over both.
    ComPointer<ID2D1PathGeometry> upperLeft =
        Triangle(m_d2dFactory, D2D1::Point2F(mx, my), D2D1::Point2F(w - mx, my), D2D1::Point2F(mx, h - my));
    // On a 40 x 40 face with inset 6 the two halves meet on the line from (34, 6) to (6, 34) and
    // together fill the square from (6, 6) to (34, 34).
    ComPointer<ID2D1PathGeometry> lowerRight =
        Triangle(m_d2dFactory, D2D1::Point2F(w - mx, my), D2D1::Point2F(w - mx, h - my), D2D1::Point2F(mx, h - my));
    if (upperLeft && lowerRight && m_blackBrush && m_whiteBrush) {
        m_renderTarget->FillGeometry(upperLeft, m_blackBrush);
        m_renderTarget->FillGeometry(lowerRight, m_whiteBrush);
    }
    // The frame runs 3 DIPs outside the swatch; with inset 6 it starts at (3, 3).
    if (m_frameBrush)
        m_renderTarget->DrawRectangle(D2D1::RectF(mx - 3.0f, my - 3.0f, w - mx + 3.0f, h - my + 3.0f), m_frameBrush,
                                      1.0f);
    if (m_swatchBrush) {
        // The colour may have changed since the brush was made, so it is set again at each paint.
        m_swatchBrush->SetColor(m_swatchColor);
        m_renderTarget->FillRectangle(D2D1::RectF(mx, my, w - mx, h - my), m_swatchBrush);
    }
}
