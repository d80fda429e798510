#pragma once
// VirtualCameraInstall: one virtual camera "plugged in" for the life of the object: its class
// registered in this process under its own class identifier and its instance registered in
// the test prefix's video input category with a "DevicePath". Unplug() removes the instance.

#include <string>

#include "tests/support/RegisteredClass.h"
#include "tests/support/VirtualCamera.h"

namespace TestSupport {

class VirtualCameraInstall {
public:
    VirtualCameraInstall(REFCLSID clsid, const std::wstring& instance, const std::wstring& devicePath,
                         const VirtualCameraConfig& config = VirtualCameraConfig());
    ~VirtualCameraInstall();
    VirtualCameraInstall(const VirtualCameraInstall&) = delete;
    VirtualCameraInstall& operator=(const VirtualCameraInstall&) = delete;

    HRESULT Result() const { return m_result; }
    void Unplug();
    VirtualCameraRecord& Record() { return *m_config.record; }
    const std::wstring& DevicePath() const { return m_devicePath; }

private:
    VirtualCameraConfig m_config;
    std::wstring m_instance;
    std::wstring m_devicePath;
    RegisteredClass m_class;
    HRESULT m_result = E_FAIL;
};

} // namespace TestSupport
