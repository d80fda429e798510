// Cameras and microphones plugged in or out while the program runs.

#include "app/WindowPreview.h"

#include "app/CommandCodes.h"
#include "foundation/Log.h"
#include "media/AudioEnumerator.h"

namespace {

constexpr UINT kRefreshSettingsDialog = WM_APP + 2;

} // namespace

HRESULT WindowPreview::OnDeviceChange(int index, int change, IDeviceInfo*) {
    LOG_AT_HERE("Device Change:%d", change);
    if (Live() && !m_released) {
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

HRESULT WindowPreview::OnAudioDeviceChange(int index, int change) {
    if (m_released)
        return S_OK;
    if (Live()) {
        const int current = m_audioDeviceIndex;
        const bool firstArrived = change == AudioChange::Added && AudioEnumerator::GetInstance()->GetDeviceCount() == 1;
        if (firstArrived || index == current) {
            if (index == current && change == AudioChange::Removed)
                m_audioDeviceIndex = 0;
            // The microphone is reopened on the user-interface thread.
            if (HWND hwnd = m_hwnd.load())
                PostMessageW(hwnd, WM_COMMAND, ToolbarCommand::ReopenAudio, change);
        } else if (change == AudioChange::Removed && index < current) {
            // An earlier microphone went: the current one moved up the list and stays chosen.
            int expected = current;
            m_audioDeviceIndex.compare_exchange_strong(expected, current - 1);
        }
    }
    if (HWND dialog = m_settingsDialog)
        PostMessageW(dialog, kRefreshSettingsDialog, 0, 0);
    return S_OK;
}
