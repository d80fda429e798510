#pragma once
// DrawingEffect: the colour attached to a range of text. Text renderers take the brush
// colour of each glyph run from the effect of its range.

#include <windows.h>

#include "foundation/ComBase.h"

class DrawingEffect;
__CRT_UUID_DECL(DrawingEffect, 0x5C0E3B6A, 0x2D4F, 0x4B71, 0x9E, 0x0A, 0x61, 0x3C, 0x8B, 0x27, 0xD4, 0x15)

// Answers IUnknown and its own identifier, so a renderer can tell our effects from any
// other object a layout may carry.
class DrawingEffect : public ComBase<QiListSelf<DrawingEffect, QiList<IUnknown, QiListNil>>> {
public:
    // 0xAARRGGBB, fixed for the life of the effect.
    explicit DrawingEffect(UINT32 color) : m_color(color) {}

    UINT32 GetColor() const { return m_color; }

    // A new effect with a reference for the caller; E_OUTOFMEMORY when it cannot be made.
    static HRESULT Create(UINT32 color, DrawingEffect** out);

    // The DrawingEffect behind an effect pointer taken from a layout, or null.
    static DrawingEffect* FromUnknown(IUnknown* effect);

private:
    const UINT32 m_color;
};
