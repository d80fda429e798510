/*
 * Draws through Direct2D into a bitmap in memory and reads its pixels back for comparison. Create
 * must succeed first, since the other DrawingCanvas methods use the bitmap or the target without
 * checking for them. Fill and DrawBitmap each open and close their own drawing pass, so they must
 * not be called between a caller's BeginDraw and EndDraw. Pixel and CountNear read the bitmap
 * itself, so a caller's drawing must be ended before they are used.
 */
#include "tests/support/DrawingCanvas.h"

#include <cstdlib>
#include <vector>

#include "foundation/GraphicsFactories.h"

// Compares the four bytes one by one, alpha included. With tolerance 2, 0xFF102030 is near
// 0xFF122030 but not 0xFF132030.
bool ColorNear(UINT32 actual, UINT32 expected, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

HRESULT DrawingCanvas::Create(UINT width, UINT height) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    m_width = width;
    m_height = height;
    ComPointer<IWICImagingFactory> wic;
    HRESULT hr = GetWicFactory(wic.ReleaseAndGetAddressOf());
    // A factory of the canvas's own, as each work area has.
    if (SUCCEEDED(hr))
        hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory), nullptr,
                               reinterpret_cast<void**>(m_factory.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr)) {
        hr = wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                               m_bitmap.ReleaseAndGetAddressOf());
    }
    if (SUCCEEDED(hr)) {
        // The format must match the bitmap's: BGRA, 8 bits each, premultiplied. At 96 DPI one
        // drawing unit is one pixel, so drawing coordinates and pixel indexes agree.
        const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_DEFAULT,
            D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
        hr = m_factory->CreateWicBitmapRenderTarget(m_bitmap, props, m_target.ReleaseAndGetAddressOf());
    }
    return hr;
}

HRESULT DrawingCanvas::Fill(UINT32 argb) {
    m_target->BeginDraw();
    // The colour is given unpremultiplied but stored premultiplied: filling with 0x80FF0000 reads
    // back as about 0x80800000.
    m_target->Clear(D2D1::ColorF(argb & 0xFFFFFF, static_cast<float>(argb >> 24) / 255.0f));
    return m_target->EndDraw();
}

UINT32 DrawingCanvas::Pixel(UINT x, UINT y) const {
    // A point outside gives 0, the same as a fully transparent pixel.
    if (x >= m_width || y >= m_height)
        return 0;
    WICRect rect{static_cast<INT>(x), static_cast<INT>(y), 1, 1};
    UINT32 pixel = 0;
    m_bitmap->CopyPixels(&rect, 4, 4, reinterpret_cast<BYTE*>(&pixel));
    return pixel;
}

// The right and bottom edges are exclusive and are cut to the canvas. An empty rectangle and a
// failed read both give 0, so a count of 0 alone does not prove that the colour is absent.
int DrawingCanvas::CountNear(UINT32 argb, int tolerance, UINT left, UINT top, UINT right, UINT bottom) const {
    if (right > m_width)
        right = m_width;
    if (bottom > m_height)
        bottom = m_height;
    if (left >= right || top >= bottom)
        return 0;
    const UINT w = right - left, h = bottom - top;
    std::vector<UINT32> pixels(static_cast<size_t>(w) * h);
    WICRect rect{static_cast<INT>(left), static_cast<INT>(top), static_cast<INT>(w), static_cast<INT>(h)};
    if (FAILED(m_bitmap->CopyPixels(&rect, w * 4, static_cast<UINT>(pixels.size() * 4),
                                    reinterpret_cast<BYTE*>(pixels.data())))) {
        return 0;
    }
    int count = 0;
    for (UINT32 p : pixels) {
        if (ColorNear(p, argb, tolerance))
            ++count;
    }
    return count;
}

HRESULT DrawingCanvas::DrawBitmap(ID2D1Bitmap* bitmap) {
    if (!bitmap)
        return E_POINTER;
    // The size is in drawing units, so a bitmap made at another DPI than 96 covers a different
    // number of pixels than it holds. It must belong to this canvas's target or one that shares
    // resources with it.
    const D2D1_SIZE_F size = bitmap->GetSize();
    m_target->BeginDraw();
    m_target->DrawBitmap(bitmap, D2D1::RectF(0.0f, 0.0f, size.width, size.height), 1.0f,
                         D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
    return m_target->EndDraw();
}
