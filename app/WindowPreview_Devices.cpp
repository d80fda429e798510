// Cameras and microphones plugged in or out while the program runs.

#include "app/WindowPreview.h"

#include "foundation/Log.h"

namespace {

constexpr UINT kRefreshSettingsDialog = WM_APP + 2;

} // namespace

HRESULT WindowPreview::OnDeviceChange(int index, int change, IDeviceInfo*) {
    LOG_AT_HERE("Device Change:%d", change);
    if (Live()) {
        const bool current = index == m_videoDeviceIndex;
        const bool firstArrived =
            change == DeviceChangeAdded && m_deviceEnumerator && m_deviceEnumerator->GetDeviceCount(true) == 1;
        if (firstArrived || current) {
            bool closeFirst = false;
            {
                // The camera index is read by the worker while it opens the camera.
                CameraLockFromUiThread lock(this);
                if (current && change == DeviceChangeRemoved) {
                    closeFirst = true;
                    m_videoDeviceIndex = 0;
                    m_recording = 0;
                }
                SelectCamera();
            }
            // The worker closes the camera (which ends a recording) and, in the live mode,
            // opens the selected one again.
            if (closeFirst || m_mode == ModeLive)
                RequestCamera(closeFirst, m_mode == ModeLive);
        } else if (change == DeviceChangeRemoved && index < m_videoDeviceIndex) {
            // An earlier camera went: the current one moved up the list and stays chosen.
            CameraLockFromUiThread lock(this);
            --m_videoDeviceIndex;
        }
    }
    if (m_settingsDialog)
        PostMessageW(m_settingsDialog, kRefreshSettingsDialog, 0, 0);
    return S_OK;
}
