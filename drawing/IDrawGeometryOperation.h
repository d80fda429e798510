#pragma once
// One annotation object: a stroke, shape, text box, selection or picture drawn over the
// picture (see DrawGeometryOperation). Points, widths and scales are in target pixels.

#include <d2d1.h>

#include <string>
#include <vector>

#include "drawing/TextFormatInfo.h"
#include "foundation/ComPointer.h"

// Identity of an annotation object; adds nothing to IUnknown.
MIDL_INTERFACE("8D4D6824-63E7-4BC9-A8E8-15ED1FD63F0E")
IImageOperation : public IUnknown{};
__CRT_UUID_DECL(IImageOperation, 0x8D4D6824, 0x63E7, 0x4BC9, 0xA8, 0xE8, 0x15, 0xED, 0x1F, 0xD6, 0x3F, 0x0E)

MIDL_INTERFACE("17A76C82-5618-451F-A3D3-CEEC1A503749")
IDrawGeometryOperation : public IUnknown {
    // Draws the object; returns the result of creating its brushes and stroke styles.
    virtual HRESULT STDMETHODCALLTYPE Draw(ID2D1RenderTarget * target) = 0;
    // Drops the brushes made for the last target drawn into (not the pictures).
    virtual HRESULT STDMETHODCALLTYPE ReleaseBrushes() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPoint(ID2D1RenderTarget * target, float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineColor(D2D1_COLOR_F color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFillColor(D2D1_COLOR_F color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) = 0;
    // Stores the scale of handles and insets; with a target, remakes the handles.
    virtual HRESULT STDMETHODCALLTYPE SetScale(float scale, ID2D1RenderTarget* target) = 0;
    virtual HRESULT STDMETHODCALLTYPE RescalePoints(ID2D1RenderTarget * target, float scale, float divisorX,
                                                    float divisorY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPictureTargetFlag(ID2D1RenderTarget * target, BOOL onSecond) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetKind(int kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetKind(int* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBitmap(ID2D1Bitmap * bitmap) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImagePath(const std::wstring& path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelectionBitmap(ID2D1Bitmap * bitmap, const std::wstring& path) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadImages(ID2D1RenderTarget * first, ID2D1RenderTarget * second) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImagePath(std::wstring * out) = 0;
    // The selection picture, with a reference for the caller (null when there is none).
    virtual HRESULT STDMETHODCALLTYPE GetBitmap(ID2D1Bitmap * *out) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveBy(ID2D1RenderTarget * target, float dx, float dy) = 0;
    // 1 when the point hits the shape or one of its handles, 0 when it misses.
    virtual HRESULT STDMETHODCALLTYPE HitTest(ID2D1RenderTarget * target, float x, float y, BOOL arm) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyPoints(std::vector<D2D1_POINT_2F> * out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(const std::wstring& text) = 0;
    virtual HRESULT STDMETHODCALLTYPE TypeChar(WPARAM ch, int repeat) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyBoundingPoints(std::vector<D2D1_POINT_2F> * out) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowHandles(BOOL show) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelectionTargetFlag(BOOL onFirst) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTextFormat(const TextFormatInfo& info) = 0;
    // Drops every resource bound to a render target (when the target is recreated).
    virtual HRESULT STDMETHODCALLTYPE ReleaseResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE Finish(ID2D1RenderTarget * target) = 0;
    // Top-left and bottom-right of the area the object covers.
    virtual HRESULT STDMETHODCALLTYPE GetBounds(std::vector<D2D1_POINT_2F> * out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(ID2D1RenderTarget * target, float width, float height) = 0;
};
__CRT_UUID_DECL(IDrawGeometryOperation, 0x17A76C82, 0x5618, 0x451F, 0xA3, 0xD3, 0xCE, 0xEC, 0x1A, 0x50, 0x37, 0x49)
