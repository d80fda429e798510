#include "drawing/DrawingEffect.h"

#include <new>

HRESULT DrawingEffect::Create(UINT32 color, DrawingEffect** out) {
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) DrawingEffect(color);
    if (!*out)
        return E_OUTOFMEMORY;
    (*out)->AddRef();
    return S_OK;
}

DrawingEffect* DrawingEffect::FromUnknown(IUnknown* effect) {
    if (!effect)
        return nullptr;
    DrawingEffect* found = nullptr;
    if (FAILED(effect->QueryInterface(__uuidof(DrawingEffect), reinterpret_cast<void**>(&found))) || !found) {
        return nullptr;
    }
    // The layout that handed out `effect` keeps it alive for the duration of the call.
    found->Release();
    return found;
}
