// The white-balance panel over the live picture: a title, an Auto checkbox with its label and a
// slider with a round thumb. It reads the camera's white-balance range and value through the
// camera's video amplifier and writes the value chosen, in automatic or manual mode; every
// change is shown as a tip.
//
// Design units are divided by the user-interface scale u. Input and layout run on the
// user-interface thread (the layout also on the deferred re-layout thread), the drawing on the
// thread that draws frames; all of it under m_lock.

#include <cmath>
#include <cwchar>

#include "drawing/DrawDevice.h"
#include "foundation/BitmapLoading.h"
#include "foundation/DisplayScaling.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"

namespace {

// These values go unchanged to the camera's GetRange, Get and Set calls; the two flags are also
// compared with what Get returns, to pick the mode in the layout.
constexpr long kWhiteBalance = 7; // VideoProcAmp_WhiteBalance
constexpr long kFlagsAuto = 1;    // VideoProcAmp_Flags_Auto
constexpr long kFlagsManual = 2;  // VideoProcAmp_Flags_Manual

// Each use of the result is a divisor, so a scale of zero or less is replaced by 1.
float UiScale() {
    const float u = GetUiScale();
    return u > 0.0f ? u : 1.0f;
}

long Limit(long value, long minimum, long maximum) {
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

} // namespace

// Press, drag, release and keys all ask this before they change the value or the mode. The hover
// needs only the visible panel, so the pointer is followed even with no camera open.
bool DrawDevice::WhiteBalanceTakesInput() const {
    return m_whiteBalancePanelShown && m_cameraOpen && m_wb.available;
}

// A range whose maximum is not above its minimum never reaches here: the panel is then
// unavailable.
float DrawDevice::ThumbXForValue(long value, bool truncate) const {
    if (m_wb.maximum <= m_wb.minimum)
        return m_wb.slider.left;
    // Maps the value linearly onto the slider. With a range of 2800 to 6500, a width of 220 and
    // the slider's left at 86, the value 4650 gives 1850 * 220 / 3700 = 110, so x is 196.
    const float offset =
        static_cast<float>(value - m_wb.minimum) * m_wb.sliderWidth / static_cast<float>(m_wb.maximum - m_wb.minimum);
    // Values read back from the camera use the truncated offset, as the layout does; values set by
    // the user keep the fraction.
    return m_wb.slider.left + (truncate ? std::trunc(offset) : offset);
}

HRESULT DrawDevice::ShowWhiteBalancePanel(BOOL show) {
    // The camera is asked for its amplifier before the renderer's lock is taken: the camera
    // graph has locks of its own, which its streaming thread may hold while it hands over a
    // frame that needs the renderer's lock.
    ComPointer<IAMVideoProcAmp> amp;
    // A non-zero result from the source counts as failure. The pointer is then null and the layout
    // marks the panel unavailable.
    if (show && m_wbSource && m_wbSource(amp.ReleaseAndGetAddressOf()) != 0)
        amp = nullptr;
    {
        CritSecGuard guard(m_lock);
        m_whiteBalancePanelShown = show ? 1 : 0;
        // Hiding the panel leaves the amplifier held; ReleaseWhiteBalanceControl is what lets it
        // go.
        if (show)
            m_wb.amp = amp;
        if (show && m_pRenderTarget) {
            // The brushes have to exist before the layout runs, because the layout recolours them
            // for the enabled or disabled look.
            CreateWhiteBalanceResources();
            LayoutWhiteBalancePanel();
            LARGE_INTEGER now = {};
            QueryPerformanceCounter(&now);
            m_wb.shownAt = now.QuadPart;
            // The half-second count starts at 0, so -1 makes the first frame drawn in automatic
            // mode read the camera at once.
            m_wb.lastHalfSecond = -1;
        }
    }
    Redraw();
    return S_OK;
}

// The panel's brushes and pictures belong to the window target; a new target makes them again.
void DrawDevice::CreateWhiteBalanceResources() {
    // ShowWhiteBalancePanel calls this with the lock already held, so the lock must allow the same
    // thread to enter twice.
    CritSecGuard guard(m_lock);
    if (!m_pRenderTarget)
        return;
    // No result is checked here or below. DrawWhiteBalancePanel tests each brush and picture
    // before using it, so one that could not be made is simply left out.
    m_pRenderTarget->CreateSolidColorBrush(D2D1::ColorF(128.0f / 255, 128.0f / 255, 128.0f / 255, 1.0f),
                                           m_wb.thumbBrush.ReleaseAndGetAddressOf());
    m_pRenderTarget->CreateSolidColorBrush(D2D1::ColorF(30.0f / 255, 144.0f / 255, 1.0f, 1.0f),
                                           m_wb.leftBrush.ReleaseAndGetAddressOf());
    m_pRenderTarget->CreateSolidColorBrush(D2D1::ColorF(0.0f, 0.0f, 0.0f, 0.8f),
                                           m_wb.titleBrush.ReleaseAndGetAddressOf());
    m_pRenderTarget->CreateSolidColorBrush(D2D1::ColorF(0.0f, 0.0f, 0.0f, 0.8f),
                                           m_wb.labelBrush.ReleaseAndGetAddressOf());
    const std::wstring folder = GetModuleDirectory() + L"Resources\\";
    LoadBitmapFromFileScaled(m_pRenderTarget, (folder + L"img_sliderbk.png").c_str(),
                             m_wb.background.ReleaseAndGetAddressOf());
    LoadBitmapFromFileScaled(m_pRenderTarget, (folder + L"img_checkbox_checked.png").c_str(),
                             m_wb.checked.ReleaseAndGetAddressOf());
    LoadBitmapFromFileScaled(m_pRenderTarget, (folder + L"img_checkbox_unchecked.png").c_str(),
                             m_wb.unchecked.ReleaseAndGetAddressOf());
}

// Lets go only of what is bound to the render target. The geometries come from the factory and
// stay valid, as do the amplifier, the value and the mode.
void DrawDevice::ReleaseWhiteBalanceResources() {
    CritSecGuard guard(m_lock);
    m_wb.thumbBrush = nullptr;
    m_wb.leftBrush = nullptr;
    m_wb.titleBrush = nullptr;
    m_wb.labelBrush = nullptr;
    m_wb.background = nullptr;
    m_wb.checked = nullptr;
    m_wb.unchecked = nullptr;
}

void DrawDevice::LayoutWhiteBalancePanel() {
    CritSecGuard guard(m_lock);
    const float u = UiScale();
    // Must equal the width of the slider rectangle below, 306 - 86 = 220 units, or the maximum
    // would not land on the slider's right end.
    m_wb.sliderWidth = 220.0f / u;
    const int thumbSize = static_cast<int>(32.0f / u);
    float thumbOffset = 0.0f;

    // The panel keeps one reference to the amplifier from showing until the camera closes;
    // each layout reads the range and the value again.
    m_wb.available = 0;
    // The range is read before the value because the value is then limited to it. One failed call,
    // or an empty range, leaves the panel unavailable.
    if (m_wb.amp &&
        SUCCEEDED(m_wb.amp->GetRange(kWhiteBalance, &m_wb.minimum, &m_wb.maximum, &m_wb.step, &m_wb.defaultValue,
                                     &m_wb.capsFlags)) &&
        SUCCEEDED(m_wb.amp->Get(kWhiteBalance, &m_wb.value, &m_wb.valueFlags)) && m_wb.maximum > m_wb.minimum) {
        m_wb.value = Limit(m_wb.value, m_wb.minimum, m_wb.maximum);
        m_wb.available = 1;
        // The same sum as ThumbXForValue with truncation, but kept as an offset because the slider
        // rectangle is only set further down.
        thumbOffset = std::trunc(static_cast<float>(m_wb.value - m_wb.minimum) * m_wb.sliderWidth /
                                 static_cast<float>(m_wb.maximum - m_wb.minimum));
    }

    // In full screen everything moves up and left by 50 units: at scale 1 the panel's corner goes
    // from (50, 486) to (0, 436). The hit area goes through the same shift, so it stays aligned
    // with the picture.
    const float shift = m_fullScreen ? 50.0f : 0.0f;
    auto rect = [&](float l, float t, float r, float b) {
        return D2D1::RectF((l - shift) / u, (t - shift) / u, (r - shift) / u, (b - shift) / u);
    };
    m_wb.panel = rect(50, 486, 330, 566);
    m_wb.slider = rect(86, 526, 306, 554);
    // Smaller than the drawn panel. A press on the panel's outer margin therefore counts as
    // outside and closes it.
    const D2D1_RECT_F hitArea = rect(70, 498, 320, 554);
    const D2D1_RECT_F& s = m_wb.slider;
    // Placed from the slider's right end: at scale 1 and without the shift, x runs from 246 to 262
    // and y from 506 to 522, just above the slider's top at 526. The label takes what is left up
    // to the slider's right end.
    m_wb.checkbox = D2D1::RectF(s.right - 60 / u, s.top - 20 / u, s.right - 60 / u + 16 / u, s.top - 4 / u);
    m_wb.label = D2D1::RectF(m_wb.checkbox.right + 6 / u, m_wb.checkbox.top + 2 / u, s.right, m_wb.checkbox.bottom);
    m_wb.title = D2D1::RectF(s.left, s.top - 20 / u, s.left + 100 / u, s.top);

    // Half the thumb size is an integer division: at scale 1.5 the size is 21 and the half is 10.
    // At scale 1 the line lies at 554 - 16 = 538.
    const float y = s.bottom - thumbSize / 2;
    m_wb.sliderStart = D2D1::Point2F(s.left, y);
    m_wb.sliderEnd = D2D1::Point2F(s.right, y);
    m_wb.thumb = D2D1::Point2F(s.left + thumbOffset, y);

    // Flags that equal neither constant leave the mode as it was.
    if (m_wb.valueFlags == kFlagsAuto)
        m_wb.automatic = 1;
    else if (m_wb.valueFlags == kFlagsManual)
        m_wb.automatic = 0;

    // A rectangle geometry cannot be changed once made, so each layout replaces all three. The hit
    // tests work on these and not on the rectangles.
    if (m_pD2DFactory) {
        m_pD2DFactory->CreateRectangleGeometry(s, m_wb.sliderGeometry.ReleaseAndGetAddressOf());
        m_pD2DFactory->CreateRectangleGeometry(m_wb.checkbox, m_wb.checkboxGeometry.ReleaseAndGetAddressOf());
        m_pD2DFactory->CreateRectangleGeometry(hitArea, m_wb.panelGeometry.ReleaseAndGetAddressOf());
    }

    // The disabled look: grey thumb and label, with the thumb parked at the left end. Clearing the
    // automatic mode also stops the half-second reading in the drawing.
    if (!m_cameraOpen || !m_wb.available) {
        const D2D1_COLOR_F darkGray = D2D1::ColorF(169.0f / 255, 169.0f / 255, 169.0f / 255, 1.0f);
        if (m_wb.thumbBrush)
            m_wb.thumbBrush->SetColor(darkGray);
        if (m_wb.labelBrush)
            m_wb.labelBrush->SetColor(darkGray);
        m_wb.automatic = 0;
        m_wb.thumb = m_wb.sliderStart;
    } else {
        // The brushes may still carry the disabled colours from an earlier layout, so the normal
        // ones are set again.
        if (m_wb.thumbBrush)
            m_wb.thumbBrush->SetColor(D2D1::ColorF(128.0f / 255, 128.0f / 255, 128.0f / 255, 1.0f));
        if (m_wb.labelBrush)
            m_wb.labelBrush->SetColor(D2D1::ColorF(0.0f, 0.0f, 0.0f, 0.8f));
    }
}

// Follows the camera's value between layouts. It changes only the value and the thumb's x; the
// flags are read but not used, so the mode stays as the panel has it. If the read fails, the thumb
// stays where it was.
HRESULT DrawDevice::RefreshWhiteBalanceValue() {
    CritSecGuard guard(m_lock);
    if (!m_wb.amp || !m_wb.available)
        return S_OK;
    long value = 0, flags = 0;
    HRESULT hr = m_wb.amp->Get(kWhiteBalance, &value, &flags);
    if (SUCCEEDED(hr)) {
        m_wb.value = Limit(value, m_wb.minimum, m_wb.maximum);
        float x = ThumbXForValue(m_wb.value, true);
        if (x < m_wb.sliderStart.x)
            x = m_wb.sliderStart.x;
        if (x > m_wb.sliderEnd.x)
            x = m_wb.sliderEnd.x;
        m_wb.thumb.x = x;
    }
    return hr;
}

// Once available is 0, WhiteBalanceTakesInput refuses input until a layout has read a range from
// an amplifier again.
void DrawDevice::ReleaseWhiteBalanceControl() {
    CritSecGuard guard(m_lock);
    m_wb.amp = nullptr;
    m_wb.available = 0;
}

namespace {

BOOL GeometryContains(ID2D1RenderTarget* target, ID2D1Geometry* geometry, float x, float y) {
    if (!target || !geometry)
        return FALSE;
    // The geometry is tested under the target's current transform, so the point must be in the
    // coordinates that transform produces.
    D2D1_MATRIX_3X2_F transform = D2D1::Matrix3x2F::Identity();
    target->GetTransform(&transform);
    BOOL contains = FALSE;
    if (FAILED(geometry->FillContainsPoint(D2D1::Point2F(x, y), transform, &contains)))
        return FALSE;
    return contains;
}

} // namespace

BOOL DrawDevice::HitTestWhiteBalanceSlider(float x, float y) {
    return GeometryContains(m_pRenderTarget, m_wb.sliderGeometry, x, y);
}

BOOL DrawDevice::HitTestWhiteBalanceCheckbox(float x, float y) {
    return GeometryContains(m_pRenderTarget, m_wb.checkboxGeometry, x, y);
}

BOOL DrawDevice::HitTestWhiteBalancePanel(float x, float y) {
    return GeometryContains(m_pRenderTarget, m_wb.panelGeometry, x, y);
}

// Shared end of a press, a drag and a key. Each of them clears the automatic mode first, because
// the mode is sent along with the value.
void DrawDevice::WriteWhiteBalanceValue() {
    m_wb.value = Limit(m_wb.value, m_wb.minimum, m_wb.maximum);
    if (m_wb.amp)
        m_wb.amp->Set(kWhiteBalance, m_wb.value, m_wb.automatic ? kFlagsAuto : kFlagsManual);
    wchar_t text[32];
    swprintf(text, 32, L"%ld", m_wb.value);
    PostTip(L"WB Temp", text, L"Resources\\tip_wbmode.png", 274);
}

void DrawDevice::WhiteBalanceHover(float x, float y) {
    if (!m_whiteBalancePanelShown)
        return;
    const float u = UiScale();
    // Tested with the pointer's real x, before the lines below may move it. Press relies on this
    // result, and press and drag on onSlider, without testing again, so a hover at the pointer's
    // position has to come first.
    m_wb.overPanel = HitTestWhiteBalancePanel(x, y) ? 1 : 0;
    if (m_wb.overPanel)
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))); // IDC_ARROW
    // A little beside either end still counts as the end.
    if (x < m_wb.sliderStart.x && x >= m_wb.sliderStart.x - 7.0f / u)
        x = m_wb.sliderStart.x;
    else if (x > m_wb.sliderEnd.x && x <= m_wb.sliderEnd.x + 7.0f / u)
        x = m_wb.sliderEnd.x;
    // At scale 1 with the slider starting at 86, a pointer at 80 was moved to 86 and is tested
    // there; one at 78 is tested as it is.
    m_wb.onSlider = HitTestWhiteBalanceSlider(x, y) ? 1 : 0;
}

void DrawDevice::WhiteBalancePress(float x, float y) {
    const float u = UiScale();
    // Only remembered here; the mode changes on release, if the pointer is still on the checkbox.
    m_wb.onCheckbox = HitTestWhiteBalanceCheckbox(x, y) ? 1 : 0;
    m_wb.steppingLeft = 0;
    m_wb.steppingRight = 0;
    if (WhiteBalanceTakesInput() && m_wb.onSlider) {
        m_wb.automatic = 0;
        // Hover accepts points slightly past the ends, so x is brought back onto the slider before
        // it is compared with the thumb.
        x = std::fmin(std::fmax(x, m_wb.sliderStart.x), m_wb.sliderEnd.x);
        const float thumbX = ThumbXForValue(m_wb.value, false);
        // Beyond the thumb's radius of 7 units the value moves one step towards the pointer, and
        // the flag keeps a following drag going that way. With the thumb at 196 and scale 1, a
        // press at 204 steps right, while one at 200 holds the thumb and leaves the drag free.
        if (x - 7.0f / u > thumbX) {
            m_wb.value += 1;
            m_wb.steppingRight = 1;
        } else if (x + 7.0f / u < thumbX) {
            m_wb.value -= 1;
            m_wb.steppingLeft = 1;
        }
        m_wb.value = Limit(m_wb.value, m_wb.minimum, m_wb.maximum);
        m_wb.thumb.x = ThumbXForValue(m_wb.value, false);
        WriteWhiteBalanceValue();
    }
    // Outside the test for input, so a press beside the panel closes it even when no camera is
    // open.
    if (!m_wb.overPanel) {
        m_whiteBalancePanelShown = 0;
        PostEvent<RendererEvent::WhiteBalanceClosed>(false);
    }
}

void DrawDevice::WhiteBalanceDrag(float x, float y) {
    if (!WhiteBalanceTakesInput())
        return;
    const float u = UiScale();
    // Kept up to date during the drag, so sliding off the checkbox before letting go cancels the
    // toggle.
    m_wb.onCheckbox = HitTestWhiteBalanceCheckbox(x, y) ? 1 : 0;
    if (!m_wb.onSlider)
        return;
    m_wb.automatic = 0;
    x = std::fmin(std::fmax(x, m_wb.sliderStart.x), m_wb.sliderEnd.x);
    const float thumbX = ThumbXForValue(m_wb.value, false);
    // Counted in the camera's units, not pixels: 16 per drag event at scale 1, 8 at scale 2.
    const long step = static_cast<long>(16.0f / u);
    // After a press beside the thumb, the value moves only in that direction and only while the
    // pointer is more than the thumb's radius ahead, so the thumb stops near the pointer.
    if (m_wb.steppingLeft) {
        if (x < thumbX - 7.0f / u)
            m_wb.value -= step;
    } else if (m_wb.steppingRight) {
        if (x > thumbX + 7.0f / u)
            m_wb.value += step;
    } else {
        // The inverse of ThumbXForValue. With a range of 2800 to 6500 and the slider at 86, x =
        // 196 gives 110 * 3700 / 220 + 2800 = 4650. At scale 1 a default of 4600 is only 50 away,
        // less than 80, so the value becomes 4600.
        m_wb.value = static_cast<long>((x - m_wb.slider.left) * static_cast<float>(m_wb.maximum - m_wb.minimum) /
                                           m_wb.sliderWidth +
                                       static_cast<float>(m_wb.minimum));
        // Near the camera's default the thumb snaps to it.
        if (std::fabs(static_cast<float>(m_wb.value - m_wb.defaultValue)) < 80.0f / u)
            m_wb.value = m_wb.defaultValue;
    }
    // A step can overshoot the range: 6490 + 16 = 6506 comes back to 6500 before the thumb is
    // placed.
    m_wb.value = Limit(m_wb.value, m_wb.minimum, m_wb.maximum);
    m_wb.thumb.x = ThumbXForValue(m_wb.value, false);
    WriteWhiteBalanceValue();
}

void DrawDevice::WhiteBalanceRelease(float x, float y) {
    const bool onCheckbox = m_wb.onCheckbox && HitTestWhiteBalanceCheckbox(x, y);
    // Cleared before the early return, so that no press leaves its state to the next one.
    m_wb.onCheckbox = 0;
    m_wb.steppingLeft = 0;
    m_wb.steppingRight = 0;
    if (!onCheckbox || !WhiteBalanceTakesInput())
        return;
    m_wb.automatic = m_wb.automatic ? 0 : 1;
    // Automatic mode may have moved the value since it was last read. Reading it first lets a
    // switch to manual hold what the camera has reached; if the read fails, the panel's last value
    // is sent.
    long value = m_wb.value, flags = 0;
    if (m_wb.amp && SUCCEEDED(m_wb.amp->Get(kWhiteBalance, &value, &flags)))
        m_wb.value = value;
    if (m_wb.amp)
        m_wb.amp->Set(kWhiteBalance, m_wb.value, m_wb.automatic ? kFlagsAuto : kFlagsManual);
    m_wb.value = Limit(m_wb.value, m_wb.minimum, m_wb.maximum);
    PostTip(L"WB Mode", GetLocalizedString(m_wb.automatic ? L"Auto" : L"Manual"), L"Resources\\tip_wbmode.png", 274);
}

void DrawDevice::WhiteBalanceKey(UINT virtualKey) {
    if (!WhiteBalanceTakesInput())
        return;
    if (virtualKey == VK_LEFT || virtualKey == VK_DOWN) {
        if (m_wb.value > m_wb.minimum)
            m_wb.value -= 1;
    } else if (virtualKey == VK_UP || virtualKey == VK_RIGHT) {
        if (m_wb.value < m_wb.maximum)
            m_wb.value += 1;
    } else {
        // Other keys leave before the mode is touched. An arrow key at the end of the range
        // changes no value but still switches to manual and writes.
        return;
    }
    m_wb.automatic = 0;
    float x = ThumbXForValue(m_wb.value, false);
    m_wb.thumb.x = std::fmin(std::fmax(x, m_wb.sliderStart.x), m_wb.sliderEnd.x);
    WriteWhiteBalanceValue();
}

void DrawDevice::DrawWhiteBalancePanel() {
    // The slider geometry is made by the layout, so its absence means there are no positions to
    // draw with yet.
    if (!m_whiteBalancePanelShown || !m_wb.sliderGeometry || !m_pRenderTarget)
        return;
    ID2D1RenderTarget* target = m_pRenderTarget;
    const float u = UiScale();
    if (m_wb.background)
        target->DrawBitmap(m_wb.background, m_wb.panel, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    if (m_pLabelFormat) {
        const std::wstring title = GetLocalizedString(L"kQI-r5-Rme.title");
        const std::wstring label = GetLocalizedString(L"NTc-9z-vor.title");
        if (m_wb.titleBrush)
            target->DrawText(title.c_str(), static_cast<UINT32>(title.size()), m_pLabelFormat, m_wb.title,
                             m_wb.titleBrush);
        if (m_wb.labelBrush)
            target->DrawText(label.c_str(), static_cast<UINT32>(label.size()), m_pLabelFormat, m_wb.label,
                             m_wb.labelBrush);
    }
    if (m_wb.automatic) {
        if (m_wb.checked)
            target->DrawBitmap(m_wb.checked, m_wb.checkbox, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        // In automatic mode the camera moves the value: follow it every half second.
        LARGE_INTEGER now = {}, frequency = {};
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        if (frequency.QuadPart > 0) {
            // Whole half seconds since the panel was shown: at 10,000,000 ticks a second,
            // 12,000,000 ticks give 24,000,000 / 10,000,000 = 2. The camera is read only when this
            // number changes, however many frames are drawn.
            const int halfSeconds = static_cast<int>((now.QuadPart - m_wb.shownAt) * 2 / frequency.QuadPart);
            if (halfSeconds != m_wb.lastHalfSecond) {
                m_wb.lastHalfSecond = halfSeconds;
                // Comes before the lines and the thumb are drawn, so this same frame shows the new
                // position.
                RefreshWhiteBalanceValue();
            }
        }
    } else if (m_wb.unchecked) {
        target->DrawBitmap(m_wb.unchecked, m_wb.checkbox, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    // The two lines meet at the thumb's centre; the filled circle is drawn after them and covers
    // the join.
    if (m_wb.leftBrush)
        target->DrawLine(m_wb.sliderStart, m_wb.thumb, m_wb.leftBrush, 2.0f);
    if (m_wb.thumbBrush)
        target->DrawLine(m_wb.thumb, m_wb.sliderEnd, m_wb.thumbBrush, 2.0f);
    const D2D1_ELLIPSE thumb = D2D1::Ellipse(m_wb.thumb, 7.0f / u, 7.0f / u);
    if (m_pWhiteBrush)
        target->FillEllipse(thumb, m_pWhiteBrush);
    if (m_wb.thumbBrush)
        target->DrawEllipse(thumb, m_wb.thumbBrush, 2.0f);
}
