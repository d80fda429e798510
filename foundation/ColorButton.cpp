#include "foundation/ColorButton.h"

#include "foundation/DisplayScaling.h"
#include "foundation/Log.h"

using Vesko::WindowApiHelpers::IWindow;

namespace {

HRESULT FillTriangle(ID2D1PathGeometry* geometry, D2D1_POINT_2F a, D2D1_POINT_2F b, D2D1_POINT_2F c) {
    ComPointer<ID2D1GeometrySink> sink;
    HRESULT hr = geometry->Open(sink.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    sink->BeginFigure(a, D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(b);
    sink->AddLine(c);
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    return sink->Close();
}

} // namespace

ColorButton::ColorButton() {
    const float scale = GetUiScale();
    // The text offset serves as the swatch's inset.
    m_textOffsetX = 6.0f / scale;
    m_textOffsetY = 6.0f / scale;
    m_frameColor = D2D1::ColorF(0.5f, 0.5f, 0.5f, 1.0f);
}

HRESULT ColorButton::CreateDeviceResources() {
    HRESULT hr = Button::CreateDeviceResources();
    CritSecGuard guard(m_lock);
    if (FAILED(hr) || !m_renderTarget)
        return hr;
    // Made anew at every draw: that is how a new swatch colour takes effect.
    ComPointer<ID2D1SolidColorBrush> swatch;
    if (SUCCEEDED(m_renderTarget->CreateSolidColorBrush(m_swatchColor, swatch.ReleaseAndGetAddressOf())))
        m_swatchBrush = swatch;
    ComPointer<ID2D1Factory> factory;
    m_renderTarget->GetFactory(factory.ReleaseAndGetAddressOf());
    if (factory) {
        m_upperLeft = nullptr;
        m_lowerRight = nullptr;
        factory->CreatePathGeometry(m_upperLeft.ReleaseAndGetAddressOf());
        factory->CreatePathGeometry(m_lowerRight.ReleaseAndGetAddressOf());
    }
    if (!m_blackBrush)
        m_renderTarget->CreateSolidColorBrush(D2D1::ColorF(0.0f, 0.0f, 0.0f, 1.0f),
                                              m_blackBrush.ReleaseAndGetAddressOf());
    if (!m_whiteBrush)
        m_renderTarget->CreateSolidColorBrush(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f),
                                              m_whiteBrush.ReleaseAndGetAddressOf());
    if (!m_frameBrush)
        m_renderTarget->CreateSolidColorBrush(m_frameColor, m_frameBrush.ReleaseAndGetAddressOf());
    return hr;
}

HRESULT ColorButton::DiscardDeviceResources() {
    CritSecGuard guard(m_lock);
    m_swatchBrush = nullptr;
    m_blackBrush = nullptr;
    m_whiteBrush = nullptr;
    m_frameBrush = nullptr;
    return Button::DiscardDeviceResources();
}

HRESULT ColorButton::DrawClientArea() {
    if (!IsReady())
        return S_OK;
    // An icon that cannot be loaded leaves the face without icon: only a missing render target
    // fails the draw.
    HRESULT hr = CreateDeviceResources();
    bool haveTarget = false;
    bool occluded = false;
    {
        CritSecGuard guard(m_lock);
        haveTarget = m_renderTarget != nullptr;
        if (haveTarget)
            hr = S_OK;
        if (haveTarget && (m_renderTarget->CheckWindowState() & D2D1_WINDOW_STATE_OCCLUDED)) {
            occluded = true;
        } else if (haveTarget) {
            const D2D1_SIZE_F size = m_renderTarget->GetSize();
            const float mx = m_textOffsetX;
            const float my = m_textOffsetY;
            const float w = size.width;
            const float h = size.height;
            m_renderTarget->BeginDraw();
            m_renderTarget->Clear(m_backgroundColor);
            if (m_borderBrush && m_hover)
                m_renderTarget->DrawRectangle(D2D1::RectF(0.0f, 0.0f, w, h), m_borderBrush, 1.0f);
            if (m_upperLeft && m_lowerRight &&
                SUCCEEDED(FillTriangle(m_upperLeft, D2D1::Point2F(mx, my), D2D1::Point2F(w - mx, my),
                                       D2D1::Point2F(mx, h - my))) &&
                SUCCEEDED(FillTriangle(m_lowerRight, D2D1::Point2F(w - mx, my), D2D1::Point2F(w - mx, h - my),
                                       D2D1::Point2F(mx, h - my)))) {
                if (m_blackBrush)
                    m_renderTarget->FillGeometry(m_upperLeft, m_blackBrush);
                if (m_whiteBrush)
                    m_renderTarget->FillGeometry(m_lowerRight, m_whiteBrush);
            }
            if (m_frameBrush)
                m_renderTarget->DrawRectangle(D2D1::RectF(mx - 3.0f, my - 3.0f, w - mx + 3.0f, h - my + 3.0f),
                                              m_frameBrush, 1.0f);
            if (m_swatchBrush)
                m_renderTarget->FillRectangle(D2D1::RectF(mx, my, w - mx, h - my), m_swatchBrush);
            hr = WidgetSupport::AfterEndDraw(m_renderTarget->EndDraw());
            if (hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET))
                DiscardDeviceResources();
            if (FAILED(hr))
                LOG_AT_HERE("EndDraw Failed hr = %x", static_cast<unsigned>(hr));
        }
    }
    return m_repaint.FinishDraw(hr, haveTarget, occluded, this);
}
