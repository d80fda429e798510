#include "foundation/Slider.h"

#include <algorithm>
#include <cmath>

#include "foundation/DisplayScaling.h"
#include "foundation/GraphicsFactories.h"
#include "foundation/Log.h"
#include "foundation/FileHelpers.h"

using Vesko::WindowApiHelpers::IWindow;

namespace {

// Unlike std::clamp this tolerates an empty range (a slider narrower than its insets).
float ClampTo(float x, float low, float high) {
    return std::max(low, std::min(x, high));
}

// Tick snapping, in fractions of the tick spacing (f = how far the thumb is past the tick below).
// A thumb within 0.3 of a tick is held by it; once dragged into the free middle it is caught
// again only within 0.2. The two reaches differ on purpose (hysteresis): with one reach, a thumb
// dragged slowly across its edge would jump between the tick and the pointer on every move.
constexpr double kSnapDownBelow = 0.3;   // held by the tick below
constexpr double kSnapUpAbove = 0.7;     // caught by the next tick
constexpr double kLatchClearBelow = 0.2; // near enough a tick for a free thumb to be caught again
constexpr double kLatchClearAbove = 0.8;

} // namespace

Slider::Slider() : DrawnWidget(D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1_PRESENT_OPTIONS_IMMEDIATELY) {
    const float scale = GetUiScale();
    m_thumbOutlineColor = D2D1::ColorF(0.7f, 0.7f, 0.7f, 1.0f);
    m_backgroundColor = D2D1::ColorF(0.925f, 0.925f, 0.925f, 1.0f);
    m_pad = 8.0f / scale;
    m_fontSize = 11.0f / scale;
}

ComPointer<IWindow> Slider::Window() {
    ComPointer<IWindow> window;
    GetWindow(window.ReleaseAndGetAddressOf());
    return window;
}

// --- resources ---------------------------------------------------------------------------

void Slider::ApplyStoredSettings() {
    // The thumb is placed for every stored value, 0 included: 0 need not be the minimum. The
    // window's thread draws it with the paint that follows.
    PlaceThumb(m_value);
    // The window's thread may be setting a new label meanwhile: the label is read under the lock.
    CritSecGuard guard(m_lock);
    if (!m_label.empty())
        PlaceLabel();
}

HRESULT Slider::MakeIndependentResources() {
    HRESULT hr = DrawnWidget::MakeIndependentResources();
    ComPointer<IDWriteFactory> factory;
    ComPointer<IDWriteTextFormat> format;
    if (SUCCEEDED(hr))
        hr = GetDWriteFactory(factory.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = factory->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                       DWRITE_FONT_STRETCH_NORMAL, m_fontSize, L"en-us",
                                       format.ReleaseAndGetAddressOf());
    CritSecGuard guard(m_lock);
    m_dwriteFactory = factory;
    m_textFormat = format;
    if (SUCCEEDED(hr))
        hr = CreateTextLayout();
    return hr;
}

HRESULT Slider::CreateTextLayout() {
    CritSecGuard guard(m_lock);
    if (!m_dwriteFactory || !m_textFormat || m_label.empty())
        return S_OK;
    const float scale = GetUiScale();
    return m_dwriteFactory->CreateTextLayout(m_label.c_str(), static_cast<UINT32>(m_label.size()), m_textFormat,
                                             90.0f / scale, 40.0f / scale, m_textLayout.ReleaseAndGetAddressOf());
}

HRESULT Slider::MakeTargetResources() {
    HRESULT hr = m_renderTarget->CreateSolidColorBrush(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f),
                                                       m_fillBrush.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = m_renderTarget->CreateSolidColorBrush(D2D1::ColorF(0x1E90FF, 1.0f),
                                                   m_leftTrackBrush.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = m_renderTarget->CreateSolidColorBrush(m_thumbOutlineColor, m_rightTrackBrush.ReleaseAndGetAddressOf());
    return hr;
}

void Slider::DropTargetResources() {
    m_fillBrush = nullptr;
    m_leftTrackBrush = nullptr;
    m_rightTrackBrush = nullptr;
}

// --- icon --------------------------------------------------------------------------------

void Slider::UpdateIconRectangle() {
    // Without an icon the track starts at the left edge.
    if (!m_iconBitmap) {
        m_iconRect = D2D1::RectF(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const SIZE icon = WidgetSupport::IconSize(m_iconBitmap);
    m_iconRect = D2D1::RectF(m_pad, m_pad, static_cast<float>(icon.cx) + m_pad, static_cast<float>(icon.cy) + m_pad);
}

// --- values ------------------------------------------------------------------------------

HRESULT Slider::SetLabel(std::wstring text) {
    if (text.empty())
        return S_OK;
    CritSecGuard guard(m_lock);
    m_label = std::move(text);
    return PlaceLabel();
}

std::wstring Slider::CurrentLabel() {
    CritSecGuard guard(m_lock);
    return m_label;
}

HRESULT Slider::PlaceLabel() {
    const HRESULT hr = CreateTextLayout();
    if (FAILED(hr) || !m_renderTarget)
        return hr;
    const float scale = GetUiScale();
    const float y = PixelsToDipsPoint(0.0f, 5.0f / scale).y;
    DWRITE_TEXT_METRICS metrics = {};
    // Centred over the track, measured in DIPs like the layout itself.
    if (m_textLayout && SUCCEEDED(m_textLayout->GetMetrics(&metrics)))
        m_labelOrigin = D2D1::Point2F((m_renderTarget->GetSize().width - metrics.width) / 2.0f, y);
    else
        m_labelOrigin = D2D1::Point2F(m_renderTarget->GetSize().width / 2.0f, y);
    return hr;
}

HRESULT Slider::SetMinimum(int value) {
    m_minimum = value;
    return S_OK;
}

HRESULT Slider::SetMaximum(int value) {
    m_maximum = value;
    return S_OK;
}

HRESULT Slider::SetValue(int value) {
    m_value = value;
    if (!ResourcesMade())
        return S_OK;
    PlaceThumb(value);
    DrawFrame();
    return S_OK;
}

void Slider::PlaceThumb(int value) {
    CritSecGuard guard(m_lock);
    const Geometry g = CurrentGeometry();
    if (m_minimum >= m_maximum || value > m_maximum)
        m_thumbX = g.ThumbMin();
    else
        m_thumbX = static_cast<float>(static_cast<int>((value - m_minimum) * g.step + 0.5f)) + g.ThumbMin();
}

HRESULT Slider::GetValue(int* value) {
    if (!value)
        return E_POINTER;
    *value = m_value;
    return S_OK;
}

HRESULT Slider::SetTicks(int show, int count) {
    m_ticks = (show & 0xFF) != 0;
    m_tickCount = count;
    return S_OK;
}

Slider::Geometry Slider::CurrentGeometry() {
    CritSecGuard guard(m_lock);
    Geometry g;
    g.pad = m_pad;
    g.iconRight = m_iconRect.right;
    if (m_renderTarget) {
        const D2D1_SIZE_F size = m_renderTarget->GetSize();
        g.width = size.width;
        g.height = size.height;
    }
    // An empty value range (maximum equal to minimum) or a track without length has no scale.
    const float track = g.width - g.iconRight - 4.0f * g.pad;
    if (m_maximum > m_minimum && track > 0.0f)
        g.step = track / static_cast<float>(m_maximum - m_minimum);
    return g;
}

float Slider::TrackY(const Geometry& g) const {
    return (m_ticks || !m_label.empty()) ? g.height * 3.0f / 4.0f : g.height / 2.0f;
}

// --- reporting ---------------------------------------------------------------------------

void Slider::NotifyParent(WORD phase) {
    const Geometry g = CurrentGeometry();
    if (m_maximum < m_minimum || g.width <= 0.0f)
        return;
    double value = m_minimum;
    if (g.step > 0.0f) {
        float thumbX;
        {
            CritSecGuard guard(m_lock);
            thumbX = m_thumbX;
        }
        const double pos = (thumbX - g.ThumbMin()) / static_cast<double>(g.step);
        if (!m_ticks || m_tickCount < 2) {
            // Fewer than two ticks give no spacing to snap to: the value moves freely.
            value = std::min(m_minimum + pos, static_cast<double>(m_maximum));
        } else {
            const double spacing = static_cast<double>(m_maximum - m_minimum) / (m_tickCount - 1);
            const double q = pos / spacing;
            const double k = std::trunc(q);
            const double f = q - k;
            if (f > kLatchClearAbove || f < kLatchClearBelow)
                m_tickLatch = false;
            double snapped = -1.0;
            if (f > kSnapUpAbove && !m_tickLatch) {
                snapped = (k + 1.0) * spacing; // caught by the next tick
            } else if (f < kSnapDownBelow) {
                if (m_tickLatch)
                    value = m_minimum + pos; // left a tick: free until 0.2 spacings from the next
                else
                    snapped = k * spacing; // held by the tick below
            } else {
                value = m_minimum + pos;
                m_tickLatch = true;
            }
            if (snapped >= 0.0) {
                value = m_minimum + snapped;
                CritSecGuard guard(m_lock);
                m_thumbX = static_cast<float>(snapped * g.step) + g.ThumbMin();
            }
        }
    }
    if (value > m_maximum)
        return;
    DrawFrame();
    m_value = RoundHalfAwayFromZero(static_cast<float>(value));
    ComPointer<IWindow> window = Window();
    if (!window)
        return;
    HWND parent = nullptr;
    window->GetParentWindowHandle(&parent);
    if (!parent)
        return;
    ComPointer<ISlider> self(static_cast<ISlider*>(this)); // the parent may drop the slider meanwhile
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(phase, static_cast<WORD>(m_value)),
                 reinterpret_cast<LPARAM>(window.Get()));
}

// --- input -------------------------------------------------------------------------------

HRESULT Slider::OnLeftButtonDown(D2D1_POINT_2F point) {
    if (m_dragging)
        return S_OK;
    const Geometry g = CurrentGeometry();
    const float x = ClampTo(point.x, g.iconRight + g.pad, g.width - g.pad);
    // Presses on the icon or on the end caps do nothing.
    if (!(g.iconRight + g.pad < x && x < g.width - g.pad))
        return S_OK;
    {
        CritSecGuard guard(m_lock);
        m_thumbX = ClampTo(x, g.ThumbMin(), g.ThumbMax());
    }
    m_lastPointerY = point.y;
    if (ComPointer<IWindow> window = Window())
        window->SetCapture();
    NotifyParent(SliderPhasePress);
    m_dragging = true;
    return S_OK;
}

HRESULT Slider::OnMouseMove(D2D1_POINT_2F point) {
    if (!m_dragging)
        return S_OK;
    const Geometry g = CurrentGeometry();
    {
        CritSecGuard guard(m_lock);
        m_thumbX = ClampTo(point.x, g.ThumbMin(), g.ThumbMax());
    }
    m_lastPointerY = point.y;
    NotifyParent(SliderPhaseDrag);
    return S_OK;
}

HRESULT Slider::OnLeftButtonUp(D2D1_POINT_2F point) {
    if (ComPointer<IWindow> window = Window())
        window->ReleaseCapture();
    const Geometry g = CurrentGeometry();
    const float x = ClampTo(point.x, g.ThumbMin(), g.ThumbMax());
    const float band = 6.0f / GetUiScale();
    if (g.ThumbMin() < x && x < g.ThumbMax() && g.height / 2.0f - band < point.y && point.y < g.height / 2.0f + band &&
        g.step > 0.0f) {
        // Released on the middle line: the thumb settles on the nearest whole value.
        const int n = RoundHalfAwayFromZero((x - g.ThumbMin()) / g.step);
        CritSecGuard guard(m_lock);
        m_thumbX = n * g.step + g.ThumbMin();
    }
    if (m_dragging)
        NotifyParent(SliderPhaseRelease);
    m_dragging = false;
    return S_OK;
}

HRESULT Slider::OnMouseEnter(D2D1_POINT_2F) {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    DrawFrame();
    return S_OK;
}

// --- drawing -----------------------------------------------------------------------------

void Slider::PaintFace(D2D1_SIZE_F) {
    const Geometry g = CurrentGeometry();
    const float trackY = TrackY(g);
    const float thumbX = ClampTo(m_thumbX, g.ThumbMin(), g.ThumbMax());
    const D2D1_POINT_2F left = D2D1::Point2F(g.iconRight + g.pad, trackY);
    const D2D1_POINT_2F right = D2D1::Point2F(g.width - g.pad, trackY);
    const D2D1_POINT_2F thumb = D2D1::Point2F(thumbX, trackY);
    if (m_iconBitmap)
        m_renderTarget->DrawBitmap(m_iconBitmap, m_iconRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    if (m_leftTrackBrush)
        m_renderTarget->DrawLine(left, thumb, m_leftTrackBrush, 2.0f);
    if (m_rightTrackBrush)
        m_renderTarget->DrawLine(thumb, right, m_rightTrackBrush, 2.0f);
    const float radius = 7.0f / GetUiScale();
    const float circleY = m_label.empty() ? g.height / 2.0f : g.height * 3.0f / 4.0f;
    m_d2dFactory->CreateEllipseGeometry(D2D1::Ellipse(D2D1::Point2F(thumbX, circleY), radius, radius),
                                        m_circularThumb.ReleaseAndGetAddressOf());
    if (m_ticks) {
        DrawPointerThumb(thumb.x, thumb.y, g.pad);
        DrawTicks(g);
    } else {
        if (m_textLayout && m_textBrush)
            m_renderTarget->DrawTextLayout(m_labelOrigin, m_textLayout, m_textBrush);
        if (m_circularThumb && m_rightTrackBrush && m_fillBrush) {
            m_renderTarget->DrawGeometry(m_circularThumb, m_rightTrackBrush, 2.0f);
            m_renderTarget->FillGeometry(m_circularThumb, m_fillBrush);
        }
    }
}

void Slider::DrawPointerThumb(float x, float y, float p) {
    // A box 2p wide and p high with a point reaching 1.5p above its centre.
    ComPointer<ID2D1PathGeometry> geometry;
    if (FAILED(m_d2dFactory->CreatePathGeometry(geometry.ReleaseAndGetAddressOf())))
        return;
    ComPointer<ID2D1GeometrySink> sink;
    if (FAILED(geometry->Open(sink.ReleaseAndGetAddressOf())))
        return;
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    sink->BeginFigure(D2D1::Point2F(x - p, y - p / 2.0f), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(D2D1::Point2F(x - p, y + p / 2.0f));
    sink->AddLine(D2D1::Point2F(x + p, y + p / 2.0f));
    sink->AddLine(D2D1::Point2F(x + p, y - p / 2.0f));
    sink->AddLine(D2D1::Point2F(x, y - 1.5f * p));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    if (FAILED(sink->Close()))
        return;
    m_pointerThumb = geometry;
    if (m_rightTrackBrush)
        m_renderTarget->DrawGeometry(m_pointerThumb, m_rightTrackBrush, 2.0f);
    if (m_fillBrush)
        m_renderTarget->FillGeometry(m_pointerThumb, m_fillBrush);
}

void Slider::DrawTicks(const Geometry& g) {
    if (m_tickCount < 1 || !m_rightTrackBrush)
        return;
    const float ax = g.ThumbMin();
    const float bx = g.ThumbMax();
    // A single tick sits at the start of the range; there is no spacing to divide.
    const float spacing = m_tickCount > 1 ? std::fabs(ax - bx) / static_cast<float>(m_tickCount - 1) : 0.0f;
    for (int i = 0; i < m_tickCount; ++i) {
        const float x = ax + i * spacing;
        m_renderTarget->DrawLine(D2D1::Point2F(x, g.height / 4.0f), D2D1::Point2F(x, g.height / 2.3f),
                                 m_rightTrackBrush, 2.0f);
    }
}
