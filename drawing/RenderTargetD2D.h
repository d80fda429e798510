#pragma once
// RenderTargetD2D: RenderTarget on a Direct2D render target. One solid brush serves every
// colour, recoloured per call; bitmaps of WIC sources are converted once per source while
// the target lives.
//
// No lock of its own: callers serialise use (the text editor draws under its lock, the work
// area under its renderer lock).

#include <utility>
#include <vector>

#include "drawing/RenderTarget.h"

class RenderTargetD2D : public RenderTarget {
public:
    RenderTargetD2D(ID2D1Factory* d2dFactory, IDWriteFactory* writeFactory, HWND window);

    // IDWritePixelSnapping
    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void* context, BOOL* disabled) override;
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void* context, DWRITE_MATRIX* transform) override;
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void* context, FLOAT* pixelsPerDip) override;
    // IDWriteTextRenderer
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void* context, FLOAT baselineX, FLOAT baselineY,
                                           DWRITE_MEASURING_MODE measuringMode, const DWRITE_GLYPH_RUN* glyphRun,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown* effect) override;
    HRESULT STDMETHODCALLTYPE DrawUnderline(void* context, FLOAT baselineX, FLOAT baselineY,
                                            const DWRITE_UNDERLINE* underline, IUnknown* effect) override;
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void* context, FLOAT baselineX, FLOAT baselineY,
                                                const DWRITE_STRIKETHROUGH* strikethrough, IUnknown* effect) override;
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void* context, FLOAT originX, FLOAT originY,
                                               IDWriteInlineObject* inlineObject, BOOL isSideways, BOOL isRightToLeft,
                                               IUnknown* effect) override;

    // RenderTarget
    HRESULT BeginDraw() override;
    HRESULT EndDraw() override;
    void Clear(UINT32 rgb) override;
    void Resize(UINT width, UINT height) override;
    void RefreshMonitorParams() override;
    void SetTransform(const D2D1_MATRIX_3X2_F& transform) override;
    void GetTransform(D2D1_MATRIX_3X2_F* transform) override;
    void SetAntialiasing(bool on) override;
    void PushAxisAlignedClip(const D2D1_RECT_F& rect, D2D1_ANTIALIAS_MODE mode) override;
    void PopAxisAlignedClip() override;
    void DrawTextLayout(IDWriteTextLayout* layout, const D2D1_RECT_F& rect) override;
    void DrawBitmapSource(IWICBitmapSource* source, const D2D1_RECT_F* sourceRect,
                          const D2D1_RECT_F& destinationRect) override;
    void FillRectangle(const D2D1_RECT_F& rect, DrawingEffect* effect) override;

    // Creates the window's own target in its client size (after a lost target).
    HRESULT CreateHwndTarget();

    // Number of WIC sources converted to bitmaps for the current target.
    size_t CachedBitmapCount() const { return m_bitmapCache.size(); }

protected:
    // The shared brush recoloured to the effect's colour; null without effect or brush.
    ID2D1SolidColorBrush* BrushForEffect(IUnknown* effect);
    // The bitmap of a WIC source for this target, converted on first use.
    ID2D1Bitmap* BitmapForImage(IWICBitmapSource* source);
    HRESULT DrawLine(void* context, FLOAT x, FLOAT y, FLOAT width, FLOAT thickness, FLOAT offset, IUnknown* effect);
    HRESULT CreateBrush();
    // Ends the frame on the Direct2D target; the one place a lost target is reported from.
    virtual HRESULT EndDrawOnTarget();

    ComPointer<IDWriteFactory> m_writeFactory;
    ComPointer<ID2D1Factory> m_d2dFactory;
    ComPointer<ID2D1RenderTarget> m_target;
    ComPointer<ID2D1SolidColorBrush> m_brush;
    std::vector<std::pair<ComPointer<IWICBitmapSource>, ComPointer<ID2D1Bitmap>>> m_bitmapCache;
    HWND m_window = nullptr;
    HMONITOR m_monitor = nullptr;
};
