#pragma once
// DrawingCanvas: a WIC bitmap with a Direct2D render target over it, for pixel checks of
// what the drawing code draws. Pixels read back as 0xAARRGGBB, premultiplied.

#include <d2d1.h>
#include <wincodec.h>

#include "foundation/ComPointer.h"

class DrawingCanvas {
public:
    // Initialises COM on the calling thread and makes a width × height canvas.
    HRESULT Create(UINT width, UINT height);

    ID2D1RenderTarget* Target() const { return m_target; }
    ID2D1Factory* Factory() const { return m_factory; }

    // Fills the whole canvas with one colour (0xAARRGGBB) in its own BeginDraw/EndDraw.
    HRESULT Fill(UINT32 argb);
    UINT32 Pixel(UINT x, UINT y) const;
    // Pixels of the rectangle whose colour lies within `tolerance` of `argb` in every channel.
    int CountNear(UINT32 argb, int tolerance, UINT left, UINT top, UINT right, UINT bottom) const;
    // Draws a bitmap at (0, 0) in its own size, over what the canvas holds.
    HRESULT DrawBitmap(ID2D1Bitmap* bitmap);

private:
    ComPointer<ID2D1Factory> m_factory;
    ComPointer<IWICBitmap> m_bitmap;
    ComPointer<ID2D1RenderTarget> m_target;
    UINT m_width = 0;
    UINT m_height = 0;
};

// Whether each channel of two 0xAARRGGBB colours differs by at most `tolerance`.
bool ColorNear(UINT32 actual, UINT32 expected, int tolerance);
