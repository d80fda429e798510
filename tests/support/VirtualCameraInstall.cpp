/*
 * Makes a virtual camera findable while one object lives: the constructor registers the class,
 * then the device instance naming it, and the destructor undoes both in reverse.
 */
#include "tests/support/VirtualCameraInstall.h"

#include "tests/support/VideoInputRegistration.h"

namespace TestSupport {

VirtualCameraInstall::VirtualCameraInstall(REFCLSID clsid, const std::wstring& instance, const std::wstring& devicePath,
                                           const VirtualCameraConfig& config)
    : m_config(config), m_instance(instance), m_devicePath(devicePath) {
    const CLSID id = clsid;
    // The copy still shares the record pointer, so every camera created reports into what Record()
    // returns.
    VirtualCameraConfig shared = m_config;
    m_result = m_class.Register(
        clsid, [shared, id](REFIID iid, void** out) { return CreateVirtualCamera(shared, id, iid, out); });
    if (SUCCEEDED(m_result)) {
        RemoveVideoInputInstance(m_instance);
        m_result = RegisterVideoInputInstance(clsid, m_instance, L"Virtual Camera " + m_instance, devicePath);
    }
}

VirtualCameraInstall::~VirtualCameraInstall() {
    // Also runs after an explicit Unplug() or a failed registration, so removal must tolerate an
    // absent instance.
    Unplug();
    m_class.Revoke();
}

void VirtualCameraInstall::Unplug() {
    RemoveVideoInputInstance(m_instance);
}

} // namespace TestSupport
