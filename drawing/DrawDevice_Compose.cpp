// Composed output frames for the recorder: the latest frame with its flips, output flips, zoom
// and rotation, the committed annotations over it and the page colour around it, drawn in
// software into a bitmap of a fixed output size and copied into a buffer the recorder reads.

#include <algorithm>
#include <new>

#include "drawing/DrawDevice.h"

D2D1_MATRIX_3X2_F DrawDevice::OutputTransform(const D2D1_MATRIX_3X2_F& base, D2D1_POINT_2F centre) const {
    return ViewTransform(base, centre, m_flipHorizontal, m_flipVertical, m_outputFlipHorizontal, m_outputFlipVertical,
                         m_zoom, m_rotation);
}

HRESULT DrawDevice::FrameCopyBitmap(ID2D1RenderTarget* target, ID2D1Bitmap** out) {
    // The copy's rows are packed, its own width × 4 bytes apart.
    return target->CreateBitmap(
        D2D1::SizeU(m_frameCopyWidth, m_frameCopyHeight), m_pFrameCopy.get(), m_frameCopyWidth * 4,
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f,
                               96.0f),
        out);
}

HRESULT DrawDevice::SetOutputSize(UINT32 width, UINT32 height) {
    CritSecGuard guard(m_lock);
    m_outputWidth = width;
    m_outputHeight = height;
    if (m_canvasWidth != 0 && m_canvasHeight != 0) {
        m_outputScale =
            std::min(static_cast<float>(height) / m_canvasHeight, static_cast<float>(width) / m_canvasWidth);
    } else {
        m_outputScale = 1.0f;
    }
    HRESULT hr = S_OK;
    if (width != 0 && height != 0) {
        if (!m_pWICFactory || !m_pD2DFactory)
            return E_FAIL;
        hr = m_pWICFactory->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand,
                                         m_pOutputWicBitmap.ReleaseAndGetAddressOf());
    }
    if (SUCCEEDED(hr) && m_pOutputWicBitmap && m_pD2DFactory) {
        const D2D1_RENDER_TARGET_PROPERTIES properties =
            D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                         D2D1::PixelFormat(DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_UNKNOWN), 0.0f, 0.0f);
        hr = m_pD2DFactory->CreateWicBitmapRenderTarget(m_pOutputWicBitmap, properties,
                                                        m_pOutputWicRT.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr))
            hr = m_pOutputWicRT->CreateCompatibleRenderTarget(m_pOutputRT.ReleaseAndGetAddressOf());
    }
    if (FAILED(hr)) {
        // Targets of another size would be drawn and copied as if they had this one.
        m_pOutputWicBitmap = nullptr;
        m_pOutputWicRT = nullptr;
        m_pOutputRT = nullptr;
    }
    return hr;
}

void DrawDevice::GetOutputSize(UINT32* width, UINT32* height) {
    CritSecGuard guard(m_lock);
    if (width)
        *width = m_outputWidth;
    if (height)
        *height = m_outputHeight;
}

HRESULT DrawDevice::SetOutputFlip(BOOL horizontal, BOOL vertical) {
    m_outputFlipHorizontal = horizontal;
    m_outputFlipVertical = vertical;
    return S_OK;
}

BYTE* DrawDevice::ComposeOutputFrame(int* width, int* height) {
    CritSecGuard guard(m_lock);
    // A canvas rebuild resets the output size to the frame size without remaking the output
    // bitmap: the frame is always composed at the bitmap's own size, which the recorder set.
    UINT32 outWidth = m_outputWidth, outHeight = m_outputHeight;
    if (m_pOutputWicBitmap) {
        UINT bitmapWidth = 0, bitmapHeight = 0;
        m_pOutputWicBitmap->GetSize(&bitmapWidth, &bitmapHeight);
        outWidth = bitmapWidth;
        outHeight = bitmapHeight;
    }
    if (width)
        *width = static_cast<int>(outWidth);
    if (height)
        *height = static_cast<int>(outHeight);

    const UINT64 bytes = static_cast<UINT64>(outWidth) * outHeight * 4;
    if (bytes == 0 || bytes > 0xFFFFFFFFu)
        return nullptr;
    if (!m_pOutputPixels || m_outputPixelsBytes != bytes) {
        m_pOutputPixels.reset(new (std::nothrow) BYTE[static_cast<size_t>(bytes)]());
        m_outputPixelsBytes = m_pOutputPixels ? static_cast<UINT32>(bytes) : 0;
        if (!m_pOutputPixels)
            return nullptr;
    }

    // The annotations scale from the canvas as it is now to the output.
    if (m_canvasWidth != 0 && m_canvasHeight != 0)
        m_outputScale =
            std::min(static_cast<float>(outHeight) / m_canvasHeight, static_cast<float>(outWidth) / m_canvasWidth);

    HRESULT hr = S_OK;
    ComPointer<ID2D1Bitmap> frame;
    if (m_pOutputWicRT && m_pFrameCopy && m_frameCopyWidth != 0 && m_frameCopyHeight != 0) {
        hr = FrameCopyBitmap(m_pOutputWicRT, frame.ReleaseAndGetAddressOf());
    }
    ComPointer<ID2D1Bitmap> layer;
    if (SUCCEEDED(hr) && m_pOutputRT)
        hr = RenderLayer(m_pOutputRT, layer.ReleaseAndGetAddressOf(), m_outputScale);

    if (SUCCEEDED(hr) && m_pOutputWicRT) {
        const D2D1_RECT_F whole = D2D1::RectF(0.0f, 0.0f, static_cast<float>(outWidth), static_cast<float>(outHeight));
        m_pOutputWicRT->BeginDraw();
        m_pOutputWicRT->Clear(m_pageColor);
        D2D1_MATRIX_3X2_F base;
        m_pOutputWicRT->GetTransform(&base);
        m_pOutputWicRT->SetTransform(OutputTransform(base, D2D1::Point2F(outWidth / 2.0f, outHeight / 2.0f)));
        if (frame)
            m_pOutputWicRT->DrawBitmap(frame, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        m_pOutputWicRT->SetTransform(base);
        if (layer)
            m_pOutputWicRT->DrawBitmap(layer, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        m_pOutputWicRT->EndDraw();
    }

    if (m_pOutputWicBitmap) {
        const WICRect rect = {0, 0, static_cast<INT>(outWidth), static_cast<INT>(outHeight)};
        m_pOutputWicBitmap->CopyPixels(&rect, outWidth * 4, m_outputPixelsBytes, m_pOutputPixels.get());
    }
    return m_pOutputPixels.get();
}
