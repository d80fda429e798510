// How a work area shows its picture: freeze, flips, rotation, digital zoom, full screen and
// colours, each change reported as an on-screen tip; and the toolbar button overlay.
//
// The setters store the values (the frame drawing applies them) and run on the user-interface
// thread, as do the timer callbacks.

#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "drawing/DrawDevice.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "foundation/Settings.h"

namespace {

constexpr UINT kZoomPeriod = 30;    // ms between zoom steps while a zoom button is held
constexpr UINT kOverlayPeriod = 50; // ms between overlay timer ticks
constexpr int kOverlayHideTicks = 75;
constexpr float kZoomStep = 0.05f;

std::wstring OnOffText(BOOL on) {
    return GetLocalizedString(on ? L"On" : L"Off");
}

// One zoom step, kept on the 0.05 grid so that the limits are met exactly.
float StepZoom(float zoom, float step) {
    return std::round((zoom + step) / kZoomStep) * kZoomStep;
}

} // namespace

// Thread timers have no window and no context: each running timer is listed with the
// renderer that started it, and its callback finds that renderer by the timer's id. A timer
// therefore only ever drives its own renderer, whichever renderer started a timer last.
struct ViewTimers {
    enum Kind { ZoomIn, ZoomOut, Overlay };
    struct Entry {
        UINT_PTR id;
        DrawDevice* device;
        Kind kind;
    };
    struct State {
        CCritSec lock;
        std::vector<Entry> entries; // guarded by lock
    };

    // Never destroyed: timer callbacks may still arrive while the process exits.
    static State& Get() {
        static State* state = new State;
        return *state;
    }

    static UINT_PTR Start(DrawDevice* device, Kind kind, UINT period) {
        UINT_PTR id = SetTimer(nullptr, 0, period, Tick);
        if (id) {
            State& s = Get();
            CritSecGuard guard(s.lock);
            s.entries.push_back(Entry{id, device, kind});
        }
        return id;
    }

    static void Stop(UINT_PTR id) {
        if (!id)
            return;
        KillTimer(nullptr, id);
        State& s = Get();
        CritSecGuard guard(s.lock);
        for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
            if (it->id == id) {
                s.entries.erase(it);
                break;
            }
        }
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        DrawDevice* device = nullptr;
        Kind kind = Overlay;
        {
            State& s = Get();
            CritSecGuard guard(s.lock);
            for (const Entry& entry : s.entries) {
                if (entry.id == id) {
                    device = entry.device;
                    kind = entry.kind;
                    break;
                }
            }
        }
        if (!device) {
            // Its renderer stopped it or is gone.
            KillTimer(nullptr, id);
            return;
        }
        if (kind == Overlay)
            device->OnOverlayTick();
        else
            device->OnZoomTick(kind == ZoomIn);
    }
};

void DrawDevice::StopTimers() {
    ViewTimers::Stop(m_zoomInTimer);
    ViewTimers::Stop(m_zoomOutTimer);
    ViewTimers::Stop(m_overlayTimer);
    m_zoomInTimer = 0;
    m_zoomOutTimer = 0;
    m_overlayTimer = 0;
}

void DrawDevice::PostTip(const wchar_t* labelKey, const std::wstring& value, const wchar_t* icon, int iconNumber) {
    m_tip.Set({GetLocalizedString(labelKey) + L"\n" + value, GetModuleDirectory() + icon, iconNumber});
    PostEvent<RendererEvent::ShowTip>(&m_tip);
}

HRESULT DrawDevice::SetFreeze(BOOL frozen) {
    StoreFreeze(frozen);
    PostTip(L"Freeze", OnOffText(frozen), L"Resources\\button_freeze.png", 199);
    return S_OK;
}

void DrawDevice::ReleaseFreezeWithoutTip() {
    StoreFreeze(FALSE);
}

void DrawDevice::StoreFreeze(BOOL frozen) {
    CritSecGuard guard(m_lock);
    m_frozen = frozen ? 1 : 0;
    // Each freeze holds the picture shown as it starts, never an earlier freeze's; its
    // pixels are kept too, to show it again on a new window target.
    m_pFrozenBitmap = frozen ? m_pShownFrameBitmap : nullptr;
    m_pFrozenPixels.reset();
    m_frozenWidth = 0;
    m_frozenHeight = 0;
    if (frozen && m_pFrameCopy && m_frameCopyWidth != 0 && m_frameCopyHeight != 0) {
        const size_t bytes = static_cast<size_t>(m_frameCopyWidth) * m_frameCopyHeight * 4;
        m_pFrozenPixels.reset(new (std::nothrow) BYTE[bytes]);
        if (m_pFrozenPixels) {
            memcpy(m_pFrozenPixels.get(), m_pFrameCopy.get(), bytes);
            m_frozenWidth = m_frameCopyWidth;
            m_frozenHeight = m_frameCopyHeight;
        }
    }
}

HRESULT DrawDevice::SetFlipHorizontal(BOOL flip) {
    m_flipHorizontal = flip;
    PostTip(L"Flip Horizontal", OnOffText(flip), L"Resources\\button_fliph.png", 196);
    return S_OK;
}

HRESULT DrawDevice::SetFlipVertical(BOOL flip) {
    m_flipVertical = flip;
    PostTip(L"Flip Vertical", OnOffText(flip), L"Resources\\button_flipv.png", 197);
    return S_OK;
}

HRESULT DrawDevice::SetRotation(float degrees) {
    m_rotation = degrees;
    // The tip shows the angle the other way round, in whole degrees; a value that rounds to
    // zero shows "0", never "-0".
    double shown = std::nearbyint(-static_cast<double>(degrees));
    if (shown == 0.0)
        shown = 0.0;
    wchar_t value[64];
    swprintf(value, 64, L"%0.f", shown);
    PostTip(L"Rotate", value, L"Resources\\tip_rotate.png", 233);
    return S_OK;
}

HRESULT DrawDevice::SetZoom(float zoom) {
    if (zoom >= 1.0f && zoom <= 4.0f)
        m_zoom = zoom;
    Redraw();
    return S_OK;
}

HRESULT DrawDevice::ZoomIn(BOOL start) {
    ViewTimers::Stop(m_zoomInTimer);
    m_zoomInTimer = start ? ViewTimers::Start(this, ViewTimers::ZoomIn, kZoomPeriod) : 0;
    return S_OK;
}

HRESULT DrawDevice::ZoomOut(BOOL start) {
    ViewTimers::Stop(m_zoomOutTimer);
    m_zoomOutTimer = start ? ViewTimers::Start(this, ViewTimers::ZoomOut, kZoomPeriod) : 0;
    return S_OK;
}

void DrawDevice::OnZoomTick(bool zoomIn) {
    float zoom = StepZoom(m_zoom, zoomIn ? kZoomStep : -kZoomStep);
    if (zoom > 8.0f)
        zoom = 8.0f;
    if (zoom < 1.0f)
        zoom = 1.0f;
    m_zoom = zoom;
    wchar_t value[32];
    swprintf(value, 32, L"%0.1fx", static_cast<double>(zoom));
    if (zoomIn)
        PostTip(L"Zoom In", value, L"Resources\\button_zoom_in.png", 239);
    else
        PostTip(L"Zoom Out", value, L"Resources\\button_zoom_out.png", 240);
    Redraw();
}

void DrawDevice::SetFullScreen(BOOL fullScreen) {
    m_fullScreen = fullScreen ? 1 : 0;
    m_whiteBalancePanelShown = 0;
}

HRESULT DrawDevice::SetBackgroundColor(D2D1_COLOR_F color) {
    m_backgroundColor = color;
    return S_OK;
}

HRESULT DrawDevice::SetPageColor(D2D1_COLOR_F color) {
    {
        CritSecGuard guard(m_lock);
        m_pageColor = color;
        if (m_pPageBrush)
            m_pPageBrush->SetColor(color);
    }
    WriteSettingDword(L"HorverBorderColor", PackSettingColor(color));
    return Redraw();
}

void DrawDevice::ShowOverlay() {
    m_overlayVisible = true;
    if (m_overlayTimer) {
        m_overlayOpacity = 1.0f;
        m_overlayTicks = 0;
        ViewTimers::Stop(m_overlayTimer);
    }
    m_overlayTimer = ViewTimers::Start(this, ViewTimers::Overlay, kOverlayPeriod);
}

void DrawDevice::OnOverlayTick() {
    if (++m_overlayTicks > kOverlayHideTicks) {
        m_overlayVisible = false;
        m_overlayOpacity = 1.0f;
        m_overlayTicks = 0;
        ViewTimers::Stop(m_overlayTimer);
        m_overlayTimer = 0;
    }
    Redraw();
}

bool DrawDevice::OverOverlayButton(float x, float y) const {
    if (!m_pRenderTarget)
        return false;
    const float width = m_pRenderTarget->GetSize().width;
    return x > width - 110.0f && x < width - 60.0f && y > 60.0f && y < 110.0f;
}

void DrawDevice::SetOverlayAlpha(float alpha) {
    CritSecGuard guard(m_lock);
    if (m_pOverlayBrush)
        m_pOverlayBrush->SetColor(D2D1::ColorF(30.0f / 255.0f, 144.0f / 255.0f, 1.0f, alpha));
}

bool DrawDevice::TrackOverlayPointer(float x, float y, bool buttonDown) {
    const bool inside = OverOverlayButton(x, y);
    if (buttonDown) {
        m_overlayHover = inside ? 1 : 0;
        SetOverlayAlpha(inside ? 0.8f : 0.0f);
        return inside;
    }
    if (inside && !m_overlayHover) {
        m_overlayHover = 1;
        m_canvasTipText.Set(GetLocalizedString(L"UeF-S7-l41.ibShadowedToolTip"));
        PostEvent<RendererEvent::CanvasTip>(m_canvasTipText);
        SetOverlayAlpha(0.4f);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    } else if (!inside && m_overlayHover) {
        m_overlayHover = 0;
        m_canvasTipText.Set(std::wstring());
        PostEvent<RendererEvent::CanvasTipClear>(m_canvasTipText);
        SetOverlayAlpha(0.0f);
        Redraw();
    }
    return inside;
}

bool DrawDevice::PressOverlay(float x, float y) {
    const bool inside = OverOverlayButton(x, y);
    if (inside)
        SetOverlayAlpha(0.8f);
    return inside;
}

bool DrawDevice::ReleaseOverlay(float x, float y) {
    const bool inside = OverOverlayButton(x, y);
    if (inside) {
        SetOverlayAlpha(0.0f);
        m_barsShown = m_barsShown ? 0 : 1;
        PostEvent<RendererEvent::FullView>(m_barsShown);
    }
    return inside;
}
