/*
 * Builds a text render target around a Direct2D target supplied by the caller, then gives it a
 * brush and the monitor's parameters.
 */
#include "drawing/TextRenderTarget.h"

#include <new>

TextRenderTarget::TextRenderTarget(ID2D1Factory* d2dFactory, IDWriteFactory* writeFactory, ID2D1RenderTarget* target,
                                   HWND window)
    : RenderTargetD2D(d2dFactory, writeFactory, window) {
    m_target = target;
}

HRESULT CreateTextRenderTarget(ID2D1Factory* d2dFactory, IDWriteFactory* writeFactory, ID2D1RenderTarget* target,
                               HWND window, TextRenderTarget** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!target)
        return E_INVALIDARG;
    auto* object = new (std::nothrow) TextRenderTarget(d2dFactory, writeFactory, target, window);
    if (!object)
        return E_OUTOFMEMORY;
    object->AddRef();
    // The result is kept and not tested here, so a failed brush still reaches the refresh and the
    // hand-over below.
    HRESULT hr = target->CreateSolidColorBrush(D2D1::ColorF(0xFFFFFF, 1.0f), object->m_brush.ReleaseAndGetAddressOf());
    object->RefreshMonitorParams();
    *out = object;
    return hr;
}
