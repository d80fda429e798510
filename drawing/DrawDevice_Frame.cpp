// Frame drawing and repaint: each frame becomes a Direct2D bitmap drawn, transformed and
// letterboxed, under the composed annotations and the decorations; the repaint draws the last
// picture again. Both recover from a lost window target.

#include <cmath>
#include <cstring>
#include <new>

#include "drawing/AnnotationKind.h"
#include "drawing/DrawDevice.h"
#include "foundation/Log.h"
#include "platform/ImageResize.h"

namespace {

// This has the same signature as the table's bitmap slot, so DefaultSeams can store its address
// and MakeFrameBitmap can call it without knowing whether it has been replaced.
HRESULT CreateBitmapFromMemory(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* bits, UINT32 pitch,
                               const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** out) {
    return target->CreateBitmap(size, bits, pitch, properties, out);
}

HRESULT EndDrawing(ID2D1RenderTarget* target) {
    return target->EndDraw();
}

// The table is built on the first call and then shared by all devices in the process. It is
// returned by reference because ReplaceSeams assigns through it.
DrawDevice::Seams& CurrentSeams() {
    static DrawDevice::Seams seams = DrawDevice::DefaultSeams();
    return seams;
}

} // namespace

DrawDevice::Seams DrawDevice::DefaultSeams() {
    return Seams{CreateBitmapFromMemory, EndDrawing};
}

// The previous table is returned so that the caller can pass it back later and restore it.
DrawDevice::Seams DrawDevice::ReplaceSeams(const Seams& seams) {
    Seams previous = CurrentSeams();
    CurrentSeams() = seams;
    return previous;
}

// All four steps turn about the same centre, so the centre itself never moves under them. With
// centre (400,300), flipH and zoom 2, the point (500,300) goes to (300,300) and then to (200,300);
// a rotation of 90 takes it on to (400,100). A flip set both for the input and for the output
// cancels out, since -1 times -1 is 1.
D2D1_MATRIX_3X2_F DrawDevice::ViewTransform(const D2D1_MATRIX_3X2_F& base, D2D1_POINT_2F centre, BOOL flipH, BOOL flipV,
                                            BOOL outFlipH, BOOL outFlipV, float zoom, float rotation) {
    using D2D1::Matrix3x2F;
    const Matrix3x2F flips = Matrix3x2F::Scale(flipH ? -1.0f : 1.0f, flipV ? -1.0f : 1.0f, centre);
    const Matrix3x2F outputFlips = Matrix3x2F::Scale(outFlipH ? -1.0f : 1.0f, outFlipV ? -1.0f : 1.0f, centre);
    const Matrix3x2F scale = Matrix3x2F::Scale(zoom, zoom, centre);
    const Matrix3x2F turn = Matrix3x2F::Rotation(rotation, centre);
    // Row vectors: the target's own transform applies first.
    return *Matrix3x2F::ReinterpretBaseType(&base) * flips * outputFlips * scale * turn;
}

// Centres the canvas in the target, after dividing its size by the canvas scale. For an 800x600
// target and a 1280x960 canvas at scale 2, the canvas measures 640x480 and the result is
// (80,60)-(720,540).
D2D1_RECT_F DrawDevice::CanvasRectangle() const {
    const D2D1_SIZE_F size = m_pRenderTarget->GetSize();
    // A scale of zero or less counts as 1, which keeps the divisions below finite.
    const float s = m_canvasScale > 0.0f ? m_canvasScale : 1.0f;
    const float cw = static_cast<float>(m_canvasWidth), ch = static_cast<float>(m_canvasHeight);
    return D2D1::RectF(std::fabs((size.width - cw / s) * 0.5f), std::fabs((size.height - ch / s) * 0.5f),
                       std::fabs((cw / s + size.width) * 0.5f), std::fabs((ch / s + size.height) * 0.5f));
}

// A window whose target was dropped (a failed recovery) gets a new one before drawing.
HRESULT DrawDevice::EnsureWindowTarget() {
    // S_OK does not promise a target: a device without a live window also ends here, so callers
    // test m_pRenderTarget again.
    if (m_pRenderTarget || !m_hwnd || !IsWindow(m_hwnd))
        return S_OK;
    return RebuildDeviceResources();
}

// A failed picture drops the window target and everything made on it, and makes them again
// once. A lost device and a resource of another target are both mended that way: keeping any
// resource of the old target would fail every later picture the same way.
void DrawDevice::HandleEndDraw(HRESULT hr) {
    if (SUCCEEDED(hr))
        return;
    // These two codes are logged, but the rebuild below follows any failure.
    if (hr == static_cast<HRESULT>(D2DERR_WRONG_RESOURCE_DOMAIN) || hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET))
        LOG_AT_HERE("EndDraw Result = %x", static_cast<unsigned>(hr));
    // A picture that fails while everything is being made again waits for the next frame or
    // repaint: trying again from inside the rebuild would never end while the failure lasts.
    if (m_rebuilding)
        return;
    ReleaseDeviceResources();
    RebuildDeviceResources();
}

// Leaves the picture in m_pFrameBitmap, at the frame's own size or, when that is too large, at the
// canvas's size. DrawPageAndFrame stretches either one to the canvas rectangle, so both land in
// the same place.
HRESULT DrawDevice::MakeFrameBitmap(const BYTE* bits, UINT32 width, UINT32 height, LONG stride) {
    float dpiX = 96.0f, dpiY = 96.0f;
    // The bitmap takes the target's DPI, as does the smaller copy made further down.
    m_pRenderTarget->GetDpi(&dpiX, &dpiY);
    const D2D1_BITMAP_PROPERTIES properties = D2D1::BitmapProperties(
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpiX, dpiY);
    HRESULT hr =
        CurrentSeams().createFrameBitmap(m_pRenderTarget, D2D1::SizeU(width, height), bits, static_cast<UINT32>(stride),
                                         properties, m_pFrameBitmap.ReleaseAndGetAddressOf());
    if (hr != E_OUTOFMEMORY)
        return hr;

    // Too large for a bitmap: show a canvas-size copy resized in software.
    const size_t scaledBytes = static_cast<size_t>(m_canvasWidth) * m_canvasHeight * 4;
    // Without a canvas size there is nothing to scale to, so the original out-of-memory result
    // goes back.
    if (scaledBytes == 0)
        return hr;
    // The buffer is kept while the byte count stays the same. A 1280x960 and a 960x1280 canvas
    // both need 4,915,200 bytes and can share it, because the resize rewrites the whole layout.
    if (!m_pScaledFrame || m_scaledFrameBytes != scaledBytes) {
        m_pScaledFrame.reset(new (std::nothrow) BYTE[scaledBytes]);
        // A failed allocation records 0 bytes, so the count never describes a buffer that is not
        // there.
        m_scaledFrameBytes = m_pScaledFrame ? static_cast<UINT32>(scaledBytes) : 0;
        if (!m_pScaledFrame)
            return E_OUTOFMEMORY;
    }
    ResizeStatus status = ResizeLinear8u4(bits, static_cast<int>(width), static_cast<int>(height),
                                          static_cast<int>(stride), m_pScaledFrame.get(), static_cast<int>(m_canvasWidth),
                                          static_cast<int>(m_canvasHeight), static_cast<int>(m_canvasWidth * 4));
    if (status != ResizeStatus::Ok)
        return status == ResizeStatus::OutOfMemory ? E_OUTOFMEMORY : E_INVALIDARG;
    return CurrentSeams().createFrameBitmap(m_pRenderTarget, D2D1::SizeU(m_canvasWidth, m_canvasHeight),
                                            m_pScaledFrame.get(), m_canvasWidth * 4, properties,
                                            m_pFrameBitmap.ReleaseAndGetAddressOf());
}

// Keeps a packed copy of the pixels, makes the bitmap and then, unless the picture is frozen,
// draws it with the annotations and decorations on top. An inactive device, null pixels, a missing
// target or an empty frame size is a quiet S_OK.
HRESULT DrawDevice::DrawFrame(const BYTE* bits, LONG stride, int, int) {
    CritSecGuard guard(m_lock);
    if (!m_active || !bits)
        return S_OK;
    EnsureWindowTarget();
    if (!m_pRenderTarget)
        return S_OK;

    // The size comes from the device's fields; the two unnamed parameters are ignored.
    const UINT32 width = m_frameWidth, height = m_frameHeight;
    if (width == 0 || height == 0)
        return S_OK;
    // Rows are read `stride` bytes apart; a shorter pitch than a row, or a bottom-up frame,
    // would read outside the caller's pixels.
    if (stride <= 0 || static_cast<UINT64>(stride) < static_cast<UINT64>(width) * 4)
        return E_INVALIDARG;

    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t copyBytes = rowBytes * height;
    // The byte count is stored as a UINT32, so a larger frame is refused before the cast could cut
    // it short.
    if (copyBytes > 0xFFFFFFFFu)
        return E_INVALIDARG;
    if (!m_pFrameCopy || m_frameCopyBytes != copyBytes) {
        m_pFrameCopy.reset(new (std::nothrow) BYTE[copyBytes]);
        m_frameCopyBytes = m_pFrameCopy ? static_cast<UINT32>(copyBytes) : 0;
        // The stored size is cleared before the allocation is checked, so a failure leaves no
        // dimensions without pixels behind them.
        m_frameCopyWidth = 0;
        m_frameCopyHeight = 0;
        if (!m_pFrameCopy)
            return E_OUTOFMEMORY;
    }
    // The copy drops the row padding. For a width of 640 and a stride of 2688, row y is read at y
    // * 2688 and written at y * 2560.
    for (UINT32 y = 0; y < height; ++y)
        memcpy(m_pFrameCopy.get() + y * rowBytes, bits + static_cast<size_t>(y) * stride, rowBytes);
    m_frameCopyWidth = width;
    m_frameCopyHeight = height;

    HRESULT hr = MakeFrameBitmap(bits, width, height, stride);

    // The first frame to arrive while frozen pins the picture then on show, and later ones leave
    // it alone. Frames still refresh the copy and m_pFrameBitmap, but nothing is drawn.
    if (m_frozen) {
        if (!m_pFrozenBitmap)
            m_pFrozenBitmap = m_pShownFrameBitmap;
        return hr;
    }

    m_pRenderTarget->BeginDraw();
    m_pRenderTarget->Clear(m_backgroundColor);
    // The view settings are recorded with the picture, so that Redraw repeats it as it was drawn
    // even if the settings have changed since.
    m_shownFlipHorizontal = m_flipHorizontal;
    m_shownFlipVertical = m_flipVertical;
    m_shownOutputFlipHorizontal = m_outputFlipHorizontal;
    m_shownOutputFlipVertical = m_outputFlipVertical;
    m_shownZoom = m_zoom;
    m_shownRotation = m_rotation;
    DrawPageAndFrame(m_pFrameBitmap, m_shownFlipHorizontal, m_shownFlipVertical, m_shownOutputFlipHorizontal,
                     m_shownOutputFlipVertical, m_shownZoom, m_shownRotation);
    m_pShownFrameBitmap = m_pFrameBitmap;
    // The annotations are not composed here; the bitmap is drawn as it was last left, for instance
    // by Redraw.
    if (m_pCanvasBitmap)
        m_pRenderTarget->DrawBitmap(m_pCanvasBitmap, CanvasRectangle(), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    DrawDecorations();
    hr = CurrentSeams().endDraw(m_pRenderTarget);
    // The event is set only for a picture that EndDraw accepted.
    if (SUCCEEDED(hr))
        SetEvent(m_frameShown.Get());
    // The rebuild does not change hr, so the caller still sees the failure.
    HandleEndDraw(hr);
    return hr;
}

// The page and the frame clipped to the canvas rectangle, under the frame transform.
void DrawDevice::DrawPageAndFrame(ID2D1Bitmap* frame, BOOL flipH, BOOL flipV, BOOL outFlipH, BOOL outFlipV, float zoom,
                                  float rotation) {
    const D2D1_RECT_F canvas = CanvasRectangle();
    // The page is filled before the frame transform is set, so it does not flip, zoom or turn with
    // the frame.
    if (m_pPageBrush)
        m_pRenderTarget->FillRectangle(canvas, m_pPageBrush);

    D2D1_MATRIX_3X2_F base;
    m_pRenderTarget->GetTransform(&base);
    const D2D1_SIZE_F size = m_pRenderTarget->GetSize();
    const D2D1_MATRIX_3X2_F transform = ViewTransform(base, D2D1::Point2F(size.width / 2, size.height / 2), flipH,
                                                      flipV, outFlipH, outFlipV, zoom, rotation);

    // A rectangular clip is all the frame needs.
    m_pRenderTarget->PushAxisAlignedClip(canvas, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    // The clip was pushed under the base transform, so it stays upright: a turned or zoomed frame
    // is cut at the canvas edges.
    m_pRenderTarget->SetTransform(transform);
    if (frame)
        m_pRenderTarget->DrawBitmap(frame, canvas, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    // The base transform has to be back before returning, or the annotations and decorations drawn
    // next would be zoomed and turned too.
    m_pRenderTarget->SetTransform(base);
    m_pRenderTarget->PopAxisAlignedClip();
}

// Composes the annotations afresh and draws them over the last shown frame. The input handlers
// call this while already holding m_lock, so the lock must allow the same thread to enter again.
HRESULT DrawDevice::Redraw() {
    CritSecGuard guard(m_lock);
    if (!m_active)
        return S_OK;
    if (m_frozen && m_pFrozenBitmap)
        m_pShownFrameBitmap = m_pFrozenBitmap;
    EnsureWindowTarget();
    if (!m_pRenderTarget)
        return S_OK;

    m_pRenderTarget->BeginDraw();
    m_pRenderTarget->Clear(m_backgroundColor);
    if (m_pHwndCRT) {
        HRESULT hr = ComposeCanvas(m_pHwndCRT, m_pCanvasBitmap.ReleaseAndGetAddressOf());
        if (FAILED(hr)) {
            // Closes the BeginDraw above before leaving; without it the target would still be in
            // the middle of a picture at the next BeginDraw.
            m_pRenderTarget->EndDraw();
            return hr;
        }
    }
    DrawPageAndFrame(m_pShownFrameBitmap, m_shownFlipHorizontal, m_shownFlipVertical, m_shownOutputFlipHorizontal,
                     m_shownOutputFlipVertical, m_shownZoom, m_shownRotation);
    // A loaded picture covers the frame, but lies under the annotations, and is shown only while
    // the camera is closed.
    if (m_pPictureBitmap && !m_cameraOpen)
        m_pRenderTarget->DrawBitmap(m_pPictureBitmap, CanvasRectangle(), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    if (m_pCanvasBitmap)
        m_pRenderTarget->DrawBitmap(m_pCanvasBitmap, CanvasRectangle(), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    DrawDecorations();
    HRESULT hr = CurrentSeams().endDraw(m_pRenderTarget);
    HandleEndDraw(hr);
    return hr;
}

void DrawDevice::DrawDecorations() {
    const float s = m_canvasScale > 0.0f ? m_canvasScale : 1.0f;
    // ToCanvasPoint stores the pointer multiplied by the pointer scale; dividing by the canvas
    // scale brings it to the units the target draws in.
    const D2D1_POINT_2F pointer = D2D1::Point2F(m_pointerPosition.x / s, m_pointerPosition.y / s);

    if (m_tool == AnnotationKind::Pencil && m_pointerInside && m_pWhiteBrush) {
        const float radius = m_strokeWidth / 2.0f / s;
        m_pWhiteBrush->SetColor(m_lineColor);
        m_pRenderTarget->DrawEllipse(D2D1::Ellipse(pointer, radius, radius), m_pWhiteBrush, 1.0f);
        // The brush is shared with the eraser square and the selection outline, so its white has
        // to be put back.
        m_pWhiteBrush->SetColor(D2D1::ColorF(D2D1::ColorF::White, 1.0f));
    }
    if (m_tool == AnnotationKind::Eraser && m_pointerInside && m_pWhiteBrush) {
        // The stroke width is used as half the side: a width of 20 at scale 2 gives w = 10 and a
        // 20x20 square.
        const float w = m_strokeWidth / s;
        m_pRenderTarget->FillRectangle(D2D1::RectF(pointer.x - w, pointer.y - w, pointer.x + w, pointer.y + w),
                                       m_pWhiteBrush);
    }
    // The outline needs points 0 and 4 as opposite corners, hence the test for more than four
    // points.
    if (m_operationKind == AnnotationKind::Selection && m_operationState != OperationIdle && HasSelectedArea() &&
        m_boundingPoints.size() > 4) {
        const float left = static_cast<float>(m_destRect.left), top = static_cast<float>(m_destRect.top);
        const D2D1_POINT_2F p0 = m_boundingPoints[0], p4 = m_boundingPoints[4];
        if (m_pWhiteBrush) {
            m_pRenderTarget->DrawRectangle(
                D2D1::RectF(p0.x / s + left, p0.y / s + top, p4.x / s + left, p4.y / s + top), m_pWhiteBrush, 2.0f,
                m_pDashStrokeStyle);
        }
        for (const D2D1_POINT_2F& point : m_boundingPoints)
            DrawHandle(m_pRenderTarget, point.x, point.y);
    }
    DrawWhiteBalancePanel();
    if (m_overlayVisible) {
        const float width = m_pRenderTarget->GetSize().width;
        // The button is 50 units square and keeps its distance from the right edge: on a target
        // 800 wide it spans 690 to 740.
        const D2D1_RECT_F button = D2D1::RectF(width - 110.0f, 60.0f, width - 60.0f, 110.0f);
        if (m_pOverlayBrush)
            m_pRenderTarget->FillRectangle(button, m_pOverlayBrush);
        if (m_pToolbarImage)
            m_pRenderTarget->DrawBitmap(m_pToolbarImage, button, m_overlayOpacity,
                                        D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
}

// Takes a point in canvas coordinates and draws a 10x10 square around it. With x = 200, scale 2
// and a left edge of 80, the centre is 180 and the square spans 175 to 185. The target must be
// between BeginDraw and EndDraw.
HRESULT DrawDevice::DrawHandle(ID2D1RenderTarget* target, float x, float y) {
    if (!target)
        return E_POINTER;
    ComPointer<ID2D1SolidColorBrush> brush;
    HRESULT hr = target->CreateSolidColorBrush(D2D1::ColorF(0x8B0000, 1.0f), brush.ReleaseAndGetAddressOf());
    if (brush) {
        const float s = m_canvasScale > 0.0f ? m_canvasScale : 1.0f;
        const float cx = x / s + m_destRect.left, cy = y / s + m_destRect.top;
        target->FillRectangle(D2D1::RectF(cx - 5.0f, cy - 5.0f, cx + 5.0f, cy + 5.0f), brush);
    }
    return hr;
}

// Stacks the committed layer, then the annotation in progress, then the text editor, so later
// items cover earlier ones. The result is handed out only if the layer's bitmap could be had.
HRESULT DrawDevice::ComposeCanvas(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** out) {
    if (!target || !out)
        return E_POINTER;
    CritSecGuard guard(m_lock);
    target->BeginDraw();
    // A null colour clears to transparent black, which lets the frame show through where nothing
    // is drawn.
    target->Clear(nullptr);
    ComPointer<ID2D1Bitmap> layer;
    HRESULT hr = m_drawingLayer.GetBitmap(layer.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        target->DrawBitmap(layer, nullptr, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    if (m_currentOperation)
        m_currentOperation->Draw(target);
    // Draw takes no target because SetTool gives the editor its own; that is why
    // m_pTextRenderTarget is tested too.
    if (m_pTextEditor && m_pTextRenderTarget && m_tool == AnnotationKind::TextBox)
        m_pTextEditor->Draw();
    target->EndDraw();
    if (SUCCEEDED(hr))
        target->GetBitmap(out);
    return hr;
}
