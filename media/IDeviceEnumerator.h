#pragma once
// IDeviceEnumerator: the process-wide list of cameras, followed across hot-plug.

#include <windows.h>

#include <dbt.h>

#include "media/IDeviceChangeListener.h"
#include "media/IDeviceInfo.h"

MIDL_INTERFACE("7CD396F4-6448-4F3D-8289-507486B1D187")
IDeviceEnumerator : public IUnknown {
    virtual int STDMETHODCALLTYPE GetDeviceCount(bool video) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevice(int index, bool video, IDeviceInfo** out) = 0;
    // Takes every WM_DEVICECHANGE message; video-interface arrivals and removals update the
    // list and notify the listeners.
    virtual HRESULT STDMETHODCALLTYPE OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR * header) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddListener(IDeviceChangeListener * listener) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveListener(IDeviceChangeListener * listener) = 0;
};
__CRT_UUID_DECL(IDeviceEnumerator, 0x7CD396F4, 0x6448, 0x4F3D, 0x82, 0x89, 0x50, 0x74, 0x86, 0xB1, 0xD1, 0x87)

// The single camera model, without a reference (it lives until the process ends).
IDeviceEnumerator* GetDeviceEnumerator();
