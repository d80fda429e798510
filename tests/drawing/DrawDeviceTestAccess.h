/*
 * Wraps a DrawDevice by reference, so that tests can check and set members which they otherwise
 * influence only through its public methods. Several accessors may refer to one renderer and see
 * the same live values. The plain getters take no lock and hand out borrowed pointers, while
 * WindowTargetResources locks the renderer and returns held references. The setters write fields
 * and nothing more: a new canvas base, for instance, takes effect at the next Relayout(TRUE).
 */
#pragma once
// Reads and steers a renderer's inner state in tests.

#include <vector>

#include "drawing/DrawDevice.h"
#include "drawing/DrawGeometryOperation.h"

class DrawDeviceTestAccess {
public:
    explicit DrawDeviceTestAccess(DrawDevice& device) : d(device) {}

    UINT32 CanvasWidth() const { return d.m_canvasWidth; }
    UINT32 CanvasHeight() const { return d.m_canvasHeight; }
    RECT DestRect() const { return d.m_destRect; }
    float CanvasScale() const { return d.m_canvasScale; }
    float FrameScale() const { return d.m_frameScale; }
    float StrokeWidth() const { return d.m_strokeWidth; }
    float FontSize() const { return d.m_fontSize; }
    const std::wstring& FontFace() const { return d.m_fontFace; }
    const TextFormatInfo& TextFormat() const { return d.m_textFormat; }
    D2D1_COLOR_F LineColor() const { return d.m_lineColor; }
    D2D1_COLOR_F FillColor() const { return d.m_fillColor; }
    D2D1_COLOR_F PageColor() const { return d.m_pageColor; }
    float Zoom() const { return d.m_zoom; }
    bool OverlayVisible() const { return d.m_overlayVisible; }
    int WhiteBalancePanelShown() const { return d.m_whiteBalancePanelShown; }
    ID2D1Factory* Factory() const { return d.m_pD2DFactory; }
    ID2D1HwndRenderTarget* WindowTarget() const { return d.m_pRenderTarget; }
    ID2D1Bitmap* FrameBitmap() const { return d.m_pFrameBitmap; }
    ID2D1BitmapRenderTarget* CanvasTarget() const { return d.m_pHwndCRT; }
    const BYTE* FrameCopy() const { return d.m_pFrameCopy.get(); }
    TipInfo Tip() const { return d.m_tip.Get(); }
    // What the tip event's lParam points at.
    auto TipRecord() const { return &d.m_tip; }
    std::wstring CanvasTipText() const { return d.m_canvasTipText.Get(); }
    // A test can hold this lock to keep a layout pass on the renderer open: the pass waits for it,
    // and LayoutPassRunning stays true until Unlock.
    CCritSec& Lock() { return d.m_lock; }
    // Static, because the pass is shared by the renderers: one's pass defers the requests of
    // another.
    static bool LayoutPassRunning() { return DrawDevice::LayoutPassRunning(); }
    ID2D1Bitmap* ShownFrameBitmap() const { return d.m_pShownFrameBitmap; }
    ID2D1Bitmap* PictureBitmap() const { return d.m_pPictureBitmap; }
    ID2D1SolidColorBrush* WhiteBalanceThumbBrush() const { return d.m_wb.thumbBrush; }

    // Every resource the renderer holds that was made on its window target, or on a target
    // compatible with it, including the picture of the annotation in progress.
    std::vector<ComPointer<IUnknown>> WindowTargetResources() {
        CritSecGuard guard(d.m_lock);
        std::vector<ComPointer<IUnknown>> held;
        // Null members are skipped, but an object held by two members is listed twice.
        auto add = [&](IUnknown* resource) {
            if (resource)
                held.emplace_back(resource);
        };
        add(d.m_pRenderTarget);
        add(d.m_pPageBrush);
        add(d.m_pWhiteBrush);
        add(d.m_pOverlayBrush);
        add(d.m_pToolbarImage);
        add(d.m_pHwndCRT);
        add(d.m_pFrameBitmap);
        add(d.m_pShownFrameBitmap);
        add(d.m_pFrozenBitmap);
        add(d.m_pCanvasBitmap);
        add(d.m_pPictureBitmap);
        add(d.m_pImportBitmap);
        add(d.m_pSelectionBitmap);
        add(d.m_wb.background);
        add(d.m_wb.checked);
        add(d.m_wb.unchecked);
        add(d.m_wb.thumbBrush);
        add(d.m_wb.leftBrush);
        add(d.m_wb.titleBrush);
        add(d.m_wb.labelBrush);
        if (d.m_currentOperation) {
            // The bitmaps are members of the concrete class, so the current operation must be a
            // DrawGeometryOperation; the cast does not check it.
            auto* annotation = static_cast<DrawGeometryOperation*>(d.m_currentOperation.Get());
            add(annotation->m_pictureBitmap);
            add(annotation->m_selectionBitmap);
        }
        return held;
    }

    void SetCanvasBase(UINT32 width, UINT32 height) {
        d.m_canvasBaseWidth = width;
        d.m_canvasBaseHeight = height;
    }
    // Leaves the canvas target and scale as they were, which lets ShrinkCanvas start from a chosen
    // size without a window.
    void SetCanvasSize(UINT32 width, UINT32 height) {
        d.m_canvasWidth = width;
        d.m_canvasHeight = height;
    }
    // Unlike DrawDevice::SetFrameSize, this requests no layout pass.
    void SetFrameSizeOnly(UINT32 width, UINT32 height) {
        d.m_frameWidth = width;
        d.m_frameHeight = height;
    }
    // The pointer input's state as the decorations read it (positions in canvas pixels).
    void SetPointer(int tool, bool inside, float x, float y, float strokeWidth) {
        d.m_tool = tool;
        d.m_pointerInside = inside ? TRUE : FALSE;
        d.m_pointerPosition = D2D1::Point2F(x, y);
        d.m_strokeWidth = strokeWidth;
    }
    // Runs the tick handler directly, without waiting for a timer. A step is 0.05, so 140 ticks
    // inwards take the zoom from 1.0 to its limit of 8.0.
    void ZoomTick(bool zoomIn) { d.OnZoomTick(zoomIn); }
    void OverlayTick() { d.OnOverlayTick(); }
    void SetOutputFlips(BOOL horizontal, BOOL vertical) {
        d.m_outputFlipHorizontal = horizontal;
        d.m_outputFlipVertical = vertical;
    }

private:
    DrawDevice& d;
};
