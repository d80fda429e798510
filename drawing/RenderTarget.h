#pragma once
// RenderTarget: the small drawing surface of the text tool and the text renderer DirectWrite
// calls back for every glyph run, underline, strikethrough and inline object of a layout.
// RenderTargetD2D implements it on Direct2D.

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include "drawing/DrawingEffect.h"
#include "foundation/ComBase.h"

class RenderTarget;
__CRT_UUID_DECL(RenderTarget, 0x4327AC14, 0x3172, 0x4807, 0xBF, 0x40, 0x02, 0xC7, 0x47, 0x5A, 0x25, 0x20)

class RenderTarget : public ComBase<QiListSelf<RenderTarget, QiList<IDWriteTextRenderer, QiListNil>>> {
public:
    virtual HRESULT BeginDraw() = 0;
    virtual HRESULT EndDraw() = 0;
    // Fills the whole target with 0xRRGGBB, opaque.
    virtual void Clear(UINT32 rgb) = 0;
    virtual void Resize(UINT width, UINT height) = 0;
    virtual void RefreshMonitorParams() = 0;
    virtual void SetTransform(const D2D1_MATRIX_3X2_F& transform) = 0;
    virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
    virtual void SetAntialiasing(bool on) = 0;
    virtual void PushAxisAlignedClip(const D2D1_RECT_F& rect, D2D1_ANTIALIAS_MODE mode) = 0;
    virtual void PopAxisAlignedClip() = 0;
    virtual void DrawTextLayout(IDWriteTextLayout* layout, const D2D1_RECT_F& rect) = 0;
    virtual void DrawBitmapSource(IWICBitmapSource* source, const D2D1_RECT_F* sourceRect,
                                  const D2D1_RECT_F& destinationRect) = 0;
    virtual void FillRectangle(const D2D1_RECT_F& rect, DrawingEffect* effect) = 0;
};

// The client drawing context handed to DirectWrite: the renderer and the effect used for
// runs that carry none.
struct TextDrawingContext {
    RenderTarget* renderer;
    IUnknown* defaultEffect;
};
