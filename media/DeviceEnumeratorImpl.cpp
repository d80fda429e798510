/*
 * Keeps the program's list of cameras and tells listeners when one arrives or leaves. The first
 * count or device query fills the list from the DirectShow video input category; from then on each
 * relevant device notification enumerates again and merges the result into the list by device
 * path. A camera still present keeps its existing object, and with it the selected format and tag.
 * CameraModelLock() guards the list and the listeners, and is left before listeners are called.
 */
#include "media/DeviceEnumeratorImpl.h"

#include <ks.h>
#include <ksmedia.h>

#include "media/CameraModelLock.h"

IDeviceEnumerator* GetDeviceEnumerator() {
    static DeviceEnumeratorImpl enumerator;
    return &enumerator;
}

HRESULT DeviceEnumeratorImpl::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IDeviceEnumerator))) {
        *out = static_cast<IDeviceEnumerator*>(this);
        // No reference is added: AddRef and Release do nothing on the static instance, so the
        // pointer stays valid however callers count.
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Called with CameraModelLock() held.
void DeviceEnumeratorImpl::LoadDevices() {
    if (m_loaded)
        return;
    m_loaded = true; // a failed enumeration is not retried
    // The result is dropped: after a failure the list holds what was appended so far, until a
    // device notification rebuilds it.
    EnumerateVideoDevices(m_videoDevices);
}

int DeviceEnumeratorImpl::GetDeviceCount(bool video) {
    CritSecGuard guard(CameraModelLock());
    LoadDevices();
    return static_cast<int>(video ? m_videoDevices.size() : m_audioDevices.size());
}

HRESULT DeviceEnumeratorImpl::GetDevice(int index, bool video, IDeviceInfo** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CritSecGuard guard(CameraModelLock());
    LoadDevices();
    if (!video)
        return E_INVALIDARG;
    // The index is only a position in the current list; a hot-plug between GetDeviceCount and this
    // call can move it or put it out of range.
    if (index < 0 || index >= static_cast<int>(m_videoDevices.size()))
        return E_INVALIDARG;
    *out = SafeAddRef<IDeviceInfo>(m_videoDevices[index].Get());
    return S_OK;
}

HRESULT DeviceEnumeratorImpl::EnumerateVideoDevices(DeviceList& list) {
    ComPointer<ICreateDevEnum> devices;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(devices.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    ComPointer<IEnumMoniker> monikers;
    hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.ReleaseAndGetAddressOf(), 0);
    // With S_FALSE the enumerator pointer is null, so testing with FAILED alone would go on to use
    // it.
    if (hr != S_OK)
        return hr; // S_FALSE: no camera at all
    monikers->Reset();
    ComPointer<IMoniker> moniker;
    while ((hr = monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr)) == S_OK) {
        ComPointer<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                          reinterpret_cast<void**>(bag.ReleaseAndGetAddressOf()))) ||
            !bag) {
            continue;
        }
        VARIANT path;
        VariantInit(&path);
        // The value itself is not kept: DeviceInfoImpl reads the path again when its properties
        // are first needed.
        const HRESULT read = bag->Read(L"DevicePath", &path, nullptr);
        VariantClear(&path);
        if (read != S_OK)
            continue; // not a device we can follow across hot-plug
        ComPointer<IDeviceInfo> device;
        if (SUCCEEDED(SharedObject<DeviceInfoImpl>::Create(device.ReleaseAndGetAddressOf(), moniker.Get()))) {
            list.push_back(static_cast<DeviceInfoImpl*>(device.Get()));
        }
    }
    // A complete walk ends with Next returning S_FALSE, which is a success code; OnDeviceChange
    // relies on that to tell an empty list from a failed one.
    return hr;
}

HRESULT DeviceEnumeratorImpl::OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header) {
    if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return S_OK;
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
        return S_OK;
    const auto* deviceInterface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
    // A camera may register under several interface classes; notifications for the others are
    // ignored.
    if (!IsEqualGUID(deviceInterface->dbcc_classguid, KSCATEGORY_VIDEO))
        return S_OK;

    DeviceList fresh;
    // The walk runs before the lock is taken, into a list no other thread can see.
    const HRESULT hr = EnumerateVideoDevices(fresh);
    if (FAILED(hr)) {
        // Enumeration itself broke (not "no camera"): keep the list as it is rather than
        // report every camera as removed.
        return hr;
    }

    // The device named in the notification stays alive until every listener has heard of it,
    // also when it was just dropped from the list.
    int index = 0;
    int change = DeviceChangeNone;
    ComPointer<IDeviceInfo> device;
    std::vector<ComPointer<IDeviceChangeListener>> listeners;
    {
        CritSecGuard guard(CameraModelLock());
        m_loaded = true; // the list is now current; a later first query must not append to it
        DeviceList old;
        old.swap(m_videoDevices);
        int position = 0;
        for (const ComPointer<DeviceInfoImpl>& existing : old) {
            auto match = fresh.end();
            for (auto it = fresh.begin(); it != fresh.end(); ++it) {
                // GetDevicePath loads a new device's properties and formats on its first call, so
                // this comparison can bind to the camera while the lock is held.
                if ((*it)->GetDevicePath() == existing->GetDevicePath()) {
                    match = it;
                    break;
                }
            }
            if (match != fresh.end()) {
                m_videoDevices.push_back(existing);
                // A matched entry is taken out, so what remains in fresh after the loop is exactly
                // the cameras that are new.
                fresh.erase(match);
            } else {
                // A removed camera is reported by its position in the old list: with A, B, C
                // before and A, C now, B is reported as index 1.
                index = position;
                change = DeviceChangeRemoved;
                device = existing.Get();
            }
            ++position;
        }
        for (const ComPointer<DeviceInfoImpl>& added : fresh) {
            m_videoDevices.push_back(added);
            // When nothing was removed, position starts at the old size, which is where the new
            // camera now stands: two cameras before give index 2.
            index = position;
            change = DeviceChangeAdded;
            device = added.Get();
            ++position;
        }
        // The copy holds its own references, so a listener may remove itself during the call; one
        // removed meanwhile by another thread can still be called once.
        listeners = m_listeners;
    }

    // Listeners are told outside the lock: they may post or send messages to threads that
    // use the model themselves.
    for (const ComPointer<IDeviceChangeListener>& listener : listeners) {
        // Also called when the lists match: then change is DeviceChangeNone, index is 0 and device
        // is null.
        listener->OnDeviceChange(index, change, device);
    }
    return hr;
}

HRESULT DeviceEnumeratorImpl::AddListener(IDeviceChangeListener* listener) {
    if (!listener)
        return E_INVALIDARG;
    CritSecGuard guard(CameraModelLock());
    m_listeners.push_back(listener);
    return S_OK;
}

HRESULT DeviceEnumeratorImpl::RemoveListener(IDeviceChangeListener* listener) {
    ComPointer<IDeviceChangeListener> removed; // released after the lock is left
    CritSecGuard guard(CameraModelLock());
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->Get() == listener) {
            removed = *it;
            // Only the first match goes; AddListener does not look for duplicates, so a listener
            // added twice must be removed twice.
            m_listeners.erase(it);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}
