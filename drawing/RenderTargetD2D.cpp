/*
 * Draws text, rectangles and pictures on a Direct2D target and serves as the renderer that
 * DirectWrite calls back. DrawTextLayout passes this object to the layout, which returns through
 * the glyph, line and inline object callbacks; these pick an effect, recolour the one shared brush
 * and draw at once. CreateHwndTarget must have succeeded, or m_target have been set otherwise,
 * before anything appears: without a target the calls fail or do nothing. Brush and cached bitmaps
 * belong to the current target, so EndDraw rebuilds or drops them when Direct2D reports it lost.
 */
#include "drawing/RenderTargetD2D.h"

#include <new>

namespace {

// The run's own effect wins over the context's default. The context must be null or point to a
// TextDrawingContext, because the cast can't check it. A null result leaves the caller without a
// brush.
IUnknown* EffectOrDefault(void* context, IUnknown* effect) {
    if (effect)
        return effect;
    const auto* drawing = static_cast<const TextDrawingContext*>(context);
    return drawing ? drawing->defaultEffect : nullptr;
}

} // namespace

RenderTargetD2D::RenderTargetD2D(ID2D1Factory* d2dFactory, IDWriteFactory* writeFactory, HWND window)
    : m_writeFactory(writeFactory), m_d2dFactory(d2dFactory), m_window(window) {}

HRESULT RenderTargetD2D::IsPixelSnappingDisabled(void*, BOOL* disabled) {
    if (!disabled)
        return E_POINTER;
    *disabled = FALSE;
    return S_OK;
}

HRESULT RenderTargetD2D::GetCurrentTransform(void*, DWRITE_MATRIX* transform) {
    if (!transform)
        return E_POINTER;
    D2D1_MATRIX_3X2_F m = D2D1::Matrix3x2F::Identity();
    if (m_target)
        m_target->GetTransform(&m);
    *transform = DWRITE_MATRIX{m._11, m._12, m._21, m._22, m._31, m._32};
    return S_OK;
}

// One pixel per DIP agrees with the 96 DPI that CreateHwndTarget sets; changing one without the
// other would make DirectWrite snap text to the wrong grid.
HRESULT RenderTargetD2D::GetPixelsPerDip(void*, FLOAT* pixelsPerDip) {
    if (!pixelsPerDip)
        return E_POINTER;
    *pixelsPerDip = 1.0f;
    return S_OK;
}

// Colours are 0xAARRGGBB: 0x88FFFFFF gives white with opacity 136 / 255, about 0.53. The returned
// brush keeps this colour only until the next call, so draw with it before asking for another. The
// caller gets no reference of its own.
ID2D1SolidColorBrush* RenderTargetD2D::BrushForEffect(IUnknown* effect) {
    DrawingEffect* drawing = DrawingEffect::FromUnknown(effect);
    if (!drawing || !m_brush)
        return nullptr;
    const UINT32 color = drawing->GetColor();
    m_brush->SetColor(D2D1::ColorF(color & 0xFFFFFF, static_cast<float>(color >> 24) / 255.0f));
    return m_brush;
}

HRESULT RenderTargetD2D::DrawGlyphRun(void* context, FLOAT baselineX, FLOAT baselineY,
                                      DWRITE_MEASURING_MODE measuringMode, const DWRITE_GLYPH_RUN* glyphRun,
                                      const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown* effect) {
    ID2D1SolidColorBrush* brush = BrushForEffect(EffectOrDefault(context, effect));
    // The target is tested separately because a failed CreateHwndTarget clears m_target but leaves
    // m_brush set.
    if (!brush || !m_target || !glyphRun)
        return E_FAIL;
    m_target->DrawGlyphRun(D2D1::Point2F(baselineX, baselineY), glyphRun, brush, measuringMode);
    return S_OK;
}

// Underlines and strikethroughs are filled rectangles placed relative to the baseline. With y 20
// and thickness 1, offset 2 fills from 22 to 23, while offset -5 fills from 15 to 16, above the
// baseline.
HRESULT RenderTargetD2D::DrawLine(void* context, FLOAT x, FLOAT y, FLOAT width, FLOAT thickness, FLOAT offset,
                                  IUnknown* effect) {
    ID2D1SolidColorBrush* brush = BrushForEffect(EffectOrDefault(context, effect));
    if (!brush || !m_target)
        return E_FAIL;
    m_target->FillRectangle(D2D1::RectF(x, y + offset, x + width, y + offset + thickness), brush);
    return S_OK;
}

HRESULT RenderTargetD2D::DrawUnderline(void* context, FLOAT baselineX, FLOAT baselineY,
                                       const DWRITE_UNDERLINE* underline, IUnknown* effect) {
    if (!underline)
        return E_POINTER;
    return DrawLine(context, baselineX, baselineY, underline->width, underline->thickness, underline->offset, effect);
}

HRESULT RenderTargetD2D::DrawStrikethrough(void* context, FLOAT baselineX, FLOAT baselineY,
                                           const DWRITE_STRIKETHROUGH* strikethrough, IUnknown* effect) {
    if (!strikethrough)
        return E_POINTER;
    return DrawLine(context, baselineX, baselineY, strikethrough->width, strikethrough->thickness,
                    strikethrough->offset, effect);
}

HRESULT RenderTargetD2D::DrawInlineObject(void* context, FLOAT originX, FLOAT originY,
                                          IDWriteInlineObject* inlineObject, BOOL, BOOL, IUnknown* effect) {
    if (!inlineObject)
        return E_POINTER;
    // The context is copied so that an effect set on the inline object becomes the default for its
    // own content alone, and the caller's context stays unchanged. The copy lives on the stack and
    // is valid only during this Draw call.
    TextDrawingContext inner{this, nullptr};
    if (context)
        inner = *static_cast<const TextDrawingContext*>(context);
    if (effect)
        inner.defaultEffect = effect;
    return inlineObject->Draw(&inner, this, originX, originY, FALSE, FALSE, effect);
}

HRESULT RenderTargetD2D::CreateBrush() {
    if (!m_target)
        return E_FAIL;
    // The white is only a starting value, since BrushForEffect sets the colour before each use. A
    // brush works only with the target that made it, so this must run again for each new target.
    return m_target->CreateSolidColorBrush(D2D1::ColorF(0xFFFFFF, 1.0f), m_brush.ReleaseAndGetAddressOf());
}

HRESULT RenderTargetD2D::CreateHwndTarget() {
    if (!m_d2dFactory)
        return E_FAIL;
    RECT client{};
    GetClientRect(m_window, &client);
    ComPointer<ID2D1HwndRenderTarget> target;
    HRESULT hr = m_d2dFactory->CreateHwndRenderTarget(
        D2D1::RenderTargetProperties(),
        D2D1::HwndRenderTargetProperties(m_window, D2D1::SizeU(client.right, client.bottom), D2D1_PRESENT_OPTIONS_NONE),
        target.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        // Dropping the old target turns later drawing calls into failures or no-ops instead of
        // using a target that can't be replaced.
        m_target = nullptr;
        return hr;
    }
    // At 96 DPI one DIP equals one pixel, so drawing coordinates match the client size in pixels
    // given above.
    target->SetDpi(96.0f, 96.0f);
    m_target = ComPointer<ID2D1RenderTarget>(target.Get());
    hr = CreateBrush();
    if (SUCCEEDED(hr))
        RefreshMonitorParams();
    return hr;
}

HRESULT RenderTargetD2D::BeginDraw() {
    if (!m_target)
        return E_FAIL;
    m_target->BeginDraw();
    // A transform stays on the target between frames, so each frame starts from identity.
    m_target->SetTransform(D2D1::Matrix3x2F::Identity());
    return S_OK;
}

HRESULT RenderTargetD2D::EndDrawOnTarget() {
    return m_target->EndDraw();
}

HRESULT RenderTargetD2D::EndDraw() {
    if (!m_target)
        return E_FAIL;
    HRESULT hr = EndDrawOnTarget();
    // A lost target takes its bitmaps with it, so the cache is emptied first. Clearing m_monitor
    // makes RefreshMonitorParams apply the text parameters to the new target even on the same
    // monitor. The result is then that of the recreation, and the lost frame has to be drawn
    // again.
    if (hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
        m_bitmapCache.clear();
        m_monitor = nullptr;
        return CreateHwndTarget();
    }
    return hr;
}

void RenderTargetD2D::Clear(UINT32 rgb) {
    if (m_target)
        m_target->Clear(D2D1::ColorF(rgb & 0xFFFFFF, 1.0f));
}

void RenderTargetD2D::Resize(UINT, UINT) {}

void RenderTargetD2D::RefreshMonitorParams() {
    if (!m_target || !m_writeFactory)
        return;
    HMONITOR monitor = MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST);
    if (monitor == m_monitor)
        return;
    ComPointer<IDWriteRenderingParams> params;
    if (FAILED(m_writeFactory->CreateMonitorRenderingParams(monitor, params.ReleaseAndGetAddressOf())) || !params) {
        return;
    }
    m_target->SetTextRenderingParams(params);
    // Stored only after success, so a failed attempt is retried on the next call. The window is
    // then invalidated because what it shows was drawn with the former parameters.
    m_monitor = monitor;
    if (m_window)
        InvalidateRect(m_window, nullptr, FALSE);
}

void RenderTargetD2D::SetTransform(const D2D1_MATRIX_3X2_F& transform) {
    if (m_target)
        m_target->SetTransform(transform);
}

void RenderTargetD2D::GetTransform(D2D1_MATRIX_3X2_F* transform) {
    if (!transform)
        return;
    *transform = D2D1::Matrix3x2F::Identity();
    if (m_target)
        m_target->GetTransform(transform);
}

void RenderTargetD2D::SetAntialiasing(bool on) {
    if (m_target) {
        m_target->SetAntialiasMode(on ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
    }
}

void RenderTargetD2D::PushAxisAlignedClip(const D2D1_RECT_F& rect, D2D1_ANTIALIAS_MODE mode) {
    if (m_target)
        m_target->PushAxisAlignedClip(rect, mode);
}

void RenderTargetD2D::PopAxisAlignedClip() {
    if (m_target)
        m_target->PopAxisAlignedClip();
}

// Runs without an effect get no default here, so DrawGlyphRun returns E_FAIL for them. The context
// can live on the stack because the layout makes its callbacks before Draw returns.
void RenderTargetD2D::DrawTextLayout(IDWriteTextLayout* layout, const D2D1_RECT_F& rect) {
    if (!layout)
        return;
    TextDrawingContext context{this, nullptr};
    layout->Draw(&context, this, rect.left, rect.top);
}

ID2D1Bitmap* RenderTargetD2D::BitmapForImage(IWICBitmapSource* source) {
    if (!source || !m_target)
        return nullptr;
    // Sources are matched by address, not by content. Each entry holds a reference to its source,
    // so that address can't be reused by another image while it is cached.
    for (auto& entry : m_bitmapCache) {
        if (entry.first == source)
            return entry.second;
    }
    ComPointer<ID2D1Bitmap> bitmap;
    if (FAILED(m_target->CreateBitmapFromWicBitmap(source, nullptr, bitmap.ReleaseAndGetAddressOf()))) {
        return nullptr;
    }
    try {
        m_bitmapCache.emplace_back(ComPointer<IWICBitmapSource>(source), bitmap);
    } catch (const std::bad_alloc&) {
        // The cache is what keeps the returned raw pointer alive. If the entry can't be stored,
        // the bitmap goes away with the local pointer, so null is returned.
        return nullptr;
    }
    return bitmap;
}

void RenderTargetD2D::DrawBitmapSource(IWICBitmapSource* source, const D2D1_RECT_F* sourceRect,
                                       const D2D1_RECT_F& destinationRect) {
    // A null source rectangle draws nothing here; it doesn't stand for the whole picture. Empty or
    // inverted rectangles are skipped below, before a bitmap is converted for them.
    if (!sourceRect || !m_target)
        return;
    if (sourceRect->left >= sourceRect->right || sourceRect->top >= sourceRect->bottom)
        return;
    if (destinationRect.left >= destinationRect.right || destinationRect.top >= destinationRect.bottom)
        return;
    ID2D1Bitmap* bitmap = BitmapForImage(source);
    if (!bitmap)
        return;
    m_target->DrawBitmap(bitmap, destinationRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, sourceRect);
}

void RenderTargetD2D::FillRectangle(const D2D1_RECT_F& rect, DrawingEffect* effect) {
    ID2D1SolidColorBrush* brush = BrushForEffect(effect);
    if (brush && m_target)
        m_target->FillRectangle(rect, brush);
}
