// The live engine's camera controls: brightness (set from a per-mille position and shown as -3
// to +3), focus mode, power-line frequency and one request at a time to the extension unit.

#include "media/DShowPreview.h"

#include <cmath>
#include <cstdio>

#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>

#include "drawing/EngineNotification.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "media/CameraGraph.h"

namespace {

// The kernel-streaming video-amplifier property of the power-line frequency.
constexpr long kPowerLineFrequency = 13;

// The brightness as the tip shows it: -3 at the range's minimum, +3 at its maximum, snapped to
// the whole number when within a tenth of it.
float ShownBrightness(long value, long minimum, long maximum) {
    if (maximum == minimum)
        return 0.0f; // a range of one value: nothing to show but the middle
    float v = (static_cast<float>(value) - minimum) * 6 / static_cast<float>(maximum - minimum) - 3;
    const float t = std::trunc(v);
    const float f = std::fabs(v) - std::fabs(t);
    if (f >= 0.9f)
        v = v > 0 ? t + 1 : t - 1;
    else if (f <= 0.1f)
        v = t;
    return v + 0.0f; // a negative zero shows as 0.0
}

} // namespace

void DShowPreview::ReadCameraRanges() {
    ComPointer<IAMCameraControl> camera;
    if (GetCameraControl(camera.ReleaseAndGetAddressOf()) == 0 && camera) {
        CameraRange& r = m_focus;
        if (SUCCEEDED(camera->GetRange(CameraControl_Focus, &r.minimum, &r.maximum, &r.step, &r.defaultValue,
                                       &r.capsFlags))) {
            camera->Get(CameraControl_Focus, &r.value, &r.valueFlags);
        }
    }
    ComPointer<IAMVideoProcAmp> amp;
    if (GetVideoProcAmp(amp.ReleaseAndGetAddressOf()) == 0 && amp) {
        CameraRange& r = m_brightness;
        if (SUCCEEDED(amp->GetRange(VideoProcAmp_Brightness, &r.minimum, &r.maximum, &r.step, &r.defaultValue,
                                    &r.capsFlags)) &&
            SUCCEEDED(amp->Get(VideoProcAmp_Brightness, &r.value, &r.valueFlags))) {
            // A range of one value has no position to show: the bar keeps what it shows.
            if (r.maximum != r.minimum) {
                const LONGLONG permille =
                    (static_cast<LONGLONG>(r.value) - r.minimum) * 1000 / (static_cast<LONGLONG>(r.maximum) - r.minimum);
                Notify<EngineNotification::BrightnessValue>(static_cast<int>(permille));
            }
        }
    }
}

HRESULT DShowPreview::SetBrightness(int permille) {
    ComPointer<IAMVideoProcAmp> amp;
    if (GetVideoProcAmp(amp.ReleaseAndGetAddressOf()) != 0 || !amp)
        return S_OK;
    const long minimum = m_brightness.minimum, maximum = m_brightness.maximum;
    // 64-bit products: a wide range never overflows, and the result is that of 32-bit arithmetic.
    const long value =
        static_cast<long>(static_cast<LONGLONG>(permille) * (static_cast<LONGLONG>(maximum) - minimum) / 1000 + minimum);
    HRESULT hr = amp->Set(VideoProcAmp_Brightness, value, VideoProcAmp_Flags_Manual);

    wchar_t shown[32];
    swprintf(shown, 32, L"%.1f", static_cast<double>(ShownBrightness(value, minimum, maximum)));
    // Sent, not posted: the brightness slider's tips follow each other quickly. The record lives
    // on the stack for the call; the engine's own record belongs to the camera worker's tips.
    EngineNotification::PostedTip tip;
    tip.Set({GetLocalizedString(L"Brightness") + L"\n" + shown, GetModuleDirectory() + L"Resources\\tip_brightness.png",
             229});
    if (m_hwndNotify) {
        SendMessageW(m_hwndNotify, WM_COMMAND, MAKEWPARAM(EngineNotification::kCommand, EngineNotification::ShowTip),
                     EngineNotification::Pack<EngineNotification::ShowTip>(&tip));
    }
    return hr;
}

HRESULT DShowPreview::SetAutoFocus(bool on) {
    ComPointer<IAMCameraControl> camera;
    if (GetCameraControl(camera.ReleaseAndGetAddressOf()) != 0 || !camera)
        return S_OK;
    long value = 0, flags = 0;
    HRESULT hr = camera->Get(CameraControl_Focus, &value, &flags);
    if (SUCCEEDED(hr))
        hr = camera->Set(CameraControl_Focus, value, CameraControl_Flags_Manual);
    if (SUCCEEDED(hr))
        hr = camera->Set(CameraControl_Focus, value, on ? CameraControl_Flags_Auto : CameraControl_Flags_Manual);
    return hr;
}

HRESULT DShowPreview::SetPowerLineFrequency(int value) {
    ComPointer<IAMVideoProcAmp> amp;
    if (GetVideoProcAmp(amp.ReleaseAndGetAddressOf()) != 0 || !amp)
        return S_OK;
    return amp->Set(kPowerLineFrequency, value, VideoProcAmp_Flags_Manual);
}

HRESULT DShowPreview::ExtensionUnit(GUID propertySet, ULONG selector, ULONG node, void* data, ULONG size, bool get) {
    ComPointer<IKsControl> control;
    const int found = GetKsControl(control.ReleaseAndGetAddressOf());
    if (found != 0 || !control)
        return static_cast<HRESULT>(-1); // the getter's own failure value
    KSP_NODE request = {};
    request.Property.Set = propertySet;
    request.Property.Id = selector;
    request.Property.Flags = (get ? KSPROPERTY_TYPE_GET : KSPROPERTY_TYPE_SET) | KSPROPERTY_TYPE_TOPOLOGY;
    request.NodeId = node;
    request.Reserved = 0;
    ULONG returned = 0;
    return control->KsProperty(reinterpret_cast<KSPROPERTY*>(&request), sizeof(request), data, size, &returned);
}
