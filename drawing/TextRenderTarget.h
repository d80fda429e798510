#pragma once
// TextRenderTarget: RenderTargetD2D drawing onto a render target that its owner made and
// keeps (the work area's canvas target).

#include "drawing/RenderTargetD2D.h"

class TextRenderTarget : public RenderTargetD2D {
public:
    TextRenderTarget(ID2D1Factory* d2dFactory, IDWriteFactory* writeFactory, ID2D1RenderTarget* target, HWND window);

private:
    friend HRESULT CreateTextRenderTarget(ID2D1Factory*, IDWriteFactory*, ID2D1RenderTarget*, HWND, TextRenderTarget**);
};

// Makes a text render target over `target` with its white brush. The object is handed out
// (with a reference) also when the brush fails; the result then carries that failure.
HRESULT CreateTextRenderTarget(ID2D1Factory* d2dFactory, IDWriteFactory* writeFactory, ID2D1RenderTarget* target,
                               HWND window, TextRenderTarget** out);
