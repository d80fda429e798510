/*
 * Places the inherited children one after another from the origin, stepping by each child's own
 * size plus the gap. The setters only store values, so nothing moves until UpdateLayout runs.
 */
#include "foundation/LinearLayout.h"

namespace Vesko {
namespace WindowApiHelpers {

HRESULT LinearLayout::SetOrigin(D2D1_POINT_2F origin) {
    m_origin = origin;
    return S_OK;
}

void LinearLayout::SetVertical(bool vertical) {
    m_vertical = vertical;
}

void LinearLayout::SetSpacing(float spacing) {
    m_spacing = spacing;
}

HRESULT LinearLayout::ShowChildWindows(bool show) {
    for (const ComPointer<IWindow>& child : m_children) {
        if (child)
            child->Show(show);
    }
    return S_OK;
}

HRESULT LinearLayout::UpdateLayout() {
    if (!m_mainWindow)
        return E_UNEXPECTED;
    RECT client;
    HRESULT hr = m_mainWindow->GetClientRect(&client);
    if (FAILED(hr))
        return hr;

    // The casts drop fractions: an origin of 10.9 starts at pixel 10.
    int x = static_cast<int>(m_origin.x);
    int y = static_cast<int>(m_origin.y);
    const int spacing = static_cast<int>(m_spacing);
    hr = S_OK;
    for (const ComPointer<IWindow>& child : m_children) {
        if (!child)
            continue;
        hr = child->SetPosition(x, y);
        int width = 0, height = 0;
        child->GetSize(&width, &height);
        // In a column with origin y 20, spacing 5 and heights 30 and 40, the tops are 20 and 55.
        if (m_vertical) {
            y += spacing + height;
        } else {
            x += spacing + width;
        }
    }
    return hr;
}

} // namespace WindowApiHelpers
} // namespace Vesko
