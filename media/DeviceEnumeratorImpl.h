#pragma once
// DeviceEnumeratorImpl: the camera model's list of video capture devices and its listeners.
// One static instance serves the program (GetDeviceEnumerator); it is not reference counted.

#include <vector>

#include "media/DeviceInfoImpl.h"
#include "media/IDeviceEnumerator.h"

class DeviceEnumeratorImpl : public IDeviceEnumerator {
public:
    DeviceEnumeratorImpl() = default;
    virtual ~DeviceEnumeratorImpl() = default;
    DeviceEnumeratorImpl(const DeviceEnumeratorImpl&) = delete;
    DeviceEnumeratorImpl& operator=(const DeviceEnumeratorImpl&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 0; }
    ULONG STDMETHODCALLTYPE Release() override { return 0; }

    int STDMETHODCALLTYPE GetDeviceCount(bool video) override;
    HRESULT STDMETHODCALLTYPE GetDevice(int index, bool video, IDeviceInfo** out) override;
    HRESULT STDMETHODCALLTYPE OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header) override;
    HRESULT STDMETHODCALLTYPE AddListener(IDeviceChangeListener* listener) override;
    HRESULT STDMETHODCALLTYPE RemoveListener(IDeviceChangeListener* listener) override;

    using DeviceList = std::vector<ComPointer<DeviceInfoImpl>>;

    // Appends a device for every video input device that has a readable "DevicePath".
    // Returns the last HRESULT met (S_FALSE after a complete walk or for an empty category).
    static HRESULT EnumerateVideoDevices(DeviceList& list);

private:
    void LoadDevices();

    bool m_loaded = false;                                      // guarded by CameraModelLock()
    DeviceList m_videoDevices;                                  // guarded by CameraModelLock()
    std::vector<ComPointer<IDeviceInfo>> m_audioDevices;        // always empty
    std::vector<ComPointer<IDeviceChangeListener>> m_listeners; // guarded by CameraModelLock()
};
