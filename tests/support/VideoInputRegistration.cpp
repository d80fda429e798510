/*
 * Creates and removes device entries through the filter mapper and the registry, and builds a
 * device-change block. Registration needs COM on the calling thread and runs in two steps: the
 * mapper makes the instance entry, then the device path is written into its key. Removal finds
 * that key by the instance name alone, so both calls must be given the same name.
 */
#include "tests/support/VideoInputRegistration.h"

#include <dshow.h>

#include <dbt.h>

#include "foundation/ComPointer.h"

namespace TestSupport {

namespace {

std::wstring InstanceKeyPath(const std::wstring& instance) {
    wchar_t category[40] = {};
    StringFromGUID2(CLSID_VideoInputDeviceCategory, category, 40);
    return std::wstring(L"CLSID\\") + category + L"\\Instance\\" + instance;
}

} // namespace

HRESULT RegisterVideoInputInstance(REFCLSID clsid, const std::wstring& instance, const std::wstring& friendlyName,
                                   const std::wstring& devicePath) {
    ComPointer<IFilterMapper2> mapper;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(mapper.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    REGFILTER2 filter = {};
    filter.dwVersion = 1;
    filter.dwMerit = MERIT_DO_NOT_USE;
    filter.cPins = 0;
    filter.rgPins = nullptr;
    hr = mapper->RegisterFilter(clsid, friendlyName.c_str(), nullptr, &CLSID_VideoInputDeviceCategory, instance.c_str(),
                                &filter);
    if (FAILED(hr))
        return hr;
    const std::wstring key = InstanceKeyPath(instance);
    // The byte count includes the terminating null: a path of 10 characters is written as 22
    // bytes.
    LSTATUS status = RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), L"DevicePath", REG_SZ, devicePath.c_str(),
                                     static_cast<DWORD>((devicePath.size() + 1) * sizeof(wchar_t)));
    return HRESULT_FROM_WIN32(status);
}

HRESULT RemoveVideoInputInstance(const std::wstring& instance) {
    LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, InstanceKeyPath(instance).c_str());
    // An instance that is already gone gives S_FALSE, which still passes SUCCEEDED, so removing
    // twice does no harm.
    if (status == ERROR_FILE_NOT_FOUND)
        return S_FALSE;
    return HRESULT_FROM_WIN32(status);
}

DeviceInterfaceBroadcast::DeviceInterfaceBroadcast(REFGUID interfaceClass) : data{} {
    // The size covers the whole fixed name array, not just the characters used.
    data.size = sizeof(data);
    data.deviceType = DBT_DEVTYP_DEVICEINTERFACE;
    data.classGuid = interfaceClass;
    wcscpy_s(data.name, L"\\\\?\\USB#VID_0000&PID_0000#TEST");
}

} // namespace TestSupport
