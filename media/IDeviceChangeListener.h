#pragma once
// IDeviceChangeListener: told by the camera model when a camera came or went.

#include <windows.h>

struct IDeviceInfo;

// Values of the `change` argument of OnDeviceChange.
enum DeviceChangeKind : int {
    DeviceChangeNone = 0,
    DeviceChangeAdded = 1,
    DeviceChangeRemoved = 2,
};

MIDL_INTERFACE("2A525247-2BE4-4CE2-AD50-9AF9B15DF05A")
IDeviceChangeListener : public IUnknown {
    // `device` is valid for the duration of the call only (null when `change` is 0); a
    // listener that keeps it takes its own reference.
    virtual HRESULT STDMETHODCALLTYPE OnDeviceChange(int index, int change, IDeviceInfo* device) = 0;
    // Never called by the camera model; implementations return S_OK.
    virtual HRESULT STDMETHODCALLTYPE Reserved(int first, int second, int third) = 0;
};
__CRT_UUID_DECL(IDeviceChangeListener, 0x2A525247, 0x2BE4, 0x4CE2, 0xAD, 0x50, 0x9A, 0xF9, 0xB1, 0x5D, 0xF0, 0x5A)
