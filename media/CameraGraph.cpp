/*
 * Forwards plain functions to one process-wide capture device, so that opening, closing and the
 * control getters all act on the same graph; a camera index becomes a device description through
 * the enumerator before the device is opened.
 */
#include "media/CameraGraph.h"

#include "media/CCpatureDevice.h"
#include "media/IDeviceEnumerator.h"

namespace {

// A function-local static is constructed at its first use, so the device exists even for a caller
// that runs during static initialisation.
CCpatureDevice& CaptureDevice() {
    static CCpatureDevice device;
    return device;
}

// Built before the program's entry, like the other process-wide objects.
CCpatureDevice& g_captureDevice = CaptureDevice();

} // namespace

HRESULT OpenCaptureDevice(int videoIndex, int audioIndex, ICoravelCamCallback* callback) {
    CoInitialize(nullptr);
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    ComPointer<IDeviceInfo> video;
    HRESULT hr = enumerator->GetDevice(videoIndex, true, video.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPointer<IDeviceInfo> audio;
    enumerator->GetDevice(audioIndex, false, audio.ReleaseAndGetAddressOf());
    hr = g_captureDevice.Open(video, nullptr, callback);
    // Other success codes, such as S_FALSE, are reported as S_OK.
    return FAILED(hr) ? hr : S_OK;
}

int CloseCaptureDevice() {
    return g_captureDevice.Close();
}

int GetCameraControl(IAMCameraControl** out) {
    return SUCCEEDED(g_captureDevice.GetCameraControl(reinterpret_cast<void**>(out))) ? 0 : -1;
}

int GetVideoProcAmp(IAMVideoProcAmp** out) {
    return SUCCEEDED(g_captureDevice.GetVideoProcAmp(reinterpret_cast<void**>(out))) ? 0 : -1;
}

int GetKsControl(IKsControl** out) {
    return SUCCEEDED(g_captureDevice.GetKsControl(reinterpret_cast<void**>(out))) ? 0 : -1;
}
