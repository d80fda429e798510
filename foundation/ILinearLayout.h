#pragma once
// ILinearLayout: children stacked in a row or a column from an origin, with a fixed gap.

#include <d2d1.h>

#include "foundation/IWindowLayout.h"

namespace Vesko {
namespace WindowApiHelpers {

MIDL_INTERFACE("EE9E448D-86C2-4B04-830C-203181F5E05B")
ILinearLayout : public IUnknown {
    // The first child's position, in the parent's client pixels.
    virtual HRESULT STDMETHODCALLTYPE SetOrigin(D2D1_POINT_2F origin) = 0;
    // true: top to bottom; false: left to right.
    virtual void STDMETHODCALLTYPE SetVertical(bool vertical) = 0;
    virtual void STDMETHODCALLTYPE SetSpacing(float spacing) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowChildWindows(bool show) = 0;
};

} // namespace WindowApiHelpers
} // namespace Vesko

__CRT_UUID_DECL(Vesko::WindowApiHelpers::ILinearLayout, 0xEE9E448D, 0x86C2, 0x4B04, 0x83, 0x0C, 0x20, 0x31, 0x81, 0xF5,
                0xE0, 0x5B)
