#pragma once
// Test-only registration of capture filters in the video input device category of the test
// prefix, the way a camera driver appears to the system device enumerator: an instance key
// with the filter's class identifier, its friendly name and a "DevicePath" value. Removing
// the instance key is how a test "unplugs" a camera.

#include <windows.h>

#include <dbt.h>

#include <string>

namespace TestSupport {

HRESULT RegisterVideoInputInstance(REFCLSID clsid, const std::wstring& instance, const std::wstring& friendlyName,
                                   const std::wstring& devicePath);
HRESULT RemoveVideoInputInstance(const std::wstring& instance);

// A device-interface broadcast of the given class, as WM_DEVICECHANGE carries it.
struct DeviceInterfaceBroadcast {
    explicit DeviceInterfaceBroadcast(REFGUID interfaceClass);
    DEV_BROADCAST_HDR* Header() { return reinterpret_cast<DEV_BROADCAST_HDR*>(&data); }

    struct {
        DWORD size;
        DWORD deviceType;
        DWORD reserved;
        GUID classGuid;
        wchar_t name[64];
    } data;
};

} // namespace TestSupport
