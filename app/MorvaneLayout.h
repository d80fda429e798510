#pragma once
// MorvaneLayout: places the main window's seven children, in the order of the window area
// table (top bar, bottom bar, bottom-right bar, left bar, right bar, full-view bar, preview).
//
// The bars keep their thickness and stretch along the client area: the bottom bars take the top
// bar's height and the right bar the left bar's width. The full-view bar sits near the top right
// corner inside the bars; the preview window lies under the bars across the whole client area.
// User-interface thread only.

#include "foundation/WindowLayout.h"

class MorvaneLayout : public Vesko::WindowApiHelpers::WindowLayout {
public:
    HRESULT STDMETHODCALLTYPE UpdateLayout() override;

protected:
    MorvaneLayout() = default;
    ~MorvaneLayout() override = default;
};
