#pragma once
// ZoomButton: a Button that reports press and release separately, so that the bar can zoom
// while it is held: WM_COMMAND with MAKEWPARAM(0, 3) on press and MAKEWPARAM(0, 2) on release.

#include "foundation/Button.h"

class ZoomButton : public Button {
public:
    static constexpr WORD kPressed = 3;
    static constexpr WORD kReleased = 2;

    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnPointerDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnPointerUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonDoubleClick(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnRightButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnRightButtonUp(D2D1_POINT_2F point) override;

    // Whether the left mouse button is held down now; tests replace it. Returns the one replaced.
    using ButtonHeldSource = bool (*)();
    static ButtonHeldSource ReplaceButtonHeldSource(ButtonHeldSource source);

protected:
    ZoomButton() = default;
    ~ZoomButton() override = default;

private:
    HRESULT Press();
    HRESULT Unpress();
};
