#pragma once
// LinearLayout: stacks its children in a row or a column, each at its current window size.

#include "foundation/ILinearLayout.h"
#include "foundation/WindowLayout.h"

namespace Vesko {
namespace WindowApiHelpers {

class LinearLayout : public ILinearLayout, public WindowLayout {
public:
    using Interfaces = InterfaceList<ILinearLayout, IWindowLayout>;

    HRESULT STDMETHODCALLTYPE SetOrigin(D2D1_POINT_2F origin) override;
    void STDMETHODCALLTYPE SetVertical(bool vertical) override;
    void STDMETHODCALLTYPE SetSpacing(float spacing) override;
    HRESULT STDMETHODCALLTYPE ShowChildWindows(bool show) override;
    HRESULT STDMETHODCALLTYPE UpdateLayout() override;

protected:
    LinearLayout() = default;
    virtual ~LinearLayout() = default;

private:
    // User-interface thread only.
    D2D1_POINT_2F m_origin = {0.0f, 0.0f};
    bool m_vertical = false;
    float m_spacing = 0.0f;
};

} // namespace WindowApiHelpers
} // namespace Vesko
