#pragma once
// Fakes of the microphone's platform for tests: Core Audio's endpoint enumerator with a list of
// endpoints the test changes, and Media Foundation's device source for an endpoint, which offers
// the endpoint's format (FakeMicrophone.h: float stereo at 48 kHz unless the test gives another)
// first and as many more rates of it as the endpoint was given formats. Wine has no microphone, and its
// MFCreateDeviceSource for audio ends the process, so the microphone model and the live engine
// meet these instead.

#include <windows.h>

#include <mfidl.h>
#include <mmdeviceapi.h>

#include <string>
#include <vector>

#include "foundation/ComBase.h"
#include "foundation/CritSec.h"
#include "tests/support/FakeMicrophone.h"

namespace TestSupport {

struct FakeEndpoint {
    std::wstring id;
    std::wstring name;
    EDataFlow flow = eCapture;
    DWORD state = DEVICE_STATE_ACTIVE;
    bool nameReadable = true;    // false: the friendly name cannot be read
    int formats = 2;             // formats the endpoint's media source offers
    FakeMicrophoneFormat format; // its first (native) format; the others differ in rate
    bool sourceFails = false;    // its media source cannot be created
    int failingFormat = -1;      // this format's type cannot be read
};

class FakeAudioEndpoints : public ComBase<QiList<IMMDeviceEnumerator, QiListNil>> {
public:
    FakeAudioEndpoints() = default;

    // The endpoints in enumeration order; the fake keeps a copy.
    void SetEndpoints(const std::vector<FakeEndpoint>& endpoints);
    // Changes an endpoint's state (as unplugging or plugging it in would); false when unknown.
    bool SetState(const std::wstring& id, DWORD state);
    void Add(const FakeEndpoint& endpoint);
    FakeEndpoint* Find(const std::wstring& id); // under the caller's care: the list may change

    IMMNotificationClient* RegisteredClient();
    // Media sources created and shut down so far.
    LONG SourcesCreated() const { return m_sourcesCreated; }
    LONG SourcesShutDown() const { return m_sourcesShutDown; }
    // What the last media source was asked for: its source type and endpoint identifier.
    GUID LastSourceType();
    std::wstring LastSourceEndpoint();

    // IMMDeviceEnumerator
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                                 IMMDeviceCollection** devices) override;
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice** endpoint) override;
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** device) override;
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* client) override;
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override;

    // The fakes that the microphone model's seams reach: install with Install, which replaces
    // the model's endpoint enumerator and device source factories.
    static void Install(FakeAudioEndpoints* endpoints);
    static void Uninstall();
    static HRESULT WINAPI CreateEnumerator(IMMDeviceEnumerator** out);
    static HRESULT WINAPI CreateDeviceSource(IMFAttributes* attributes, IMFMediaSource** source);

    void SourceShutDown() { InterlockedIncrement(&m_sourcesShutDown); }

private:
    CCritSec m_lock;
    std::vector<FakeEndpoint> m_endpoints;     // guarded by m_lock
    IMMNotificationClient* m_client = nullptr; // guarded by m_lock; not held, as Core Audio
    GUID m_lastSourceType = GUID_NULL;         // guarded by m_lock
    std::wstring m_lastSourceEndpoint;         // guarded by m_lock
    LONG m_sourcesCreated = 0;
    LONG m_sourcesShutDown = 0;
};

} // namespace TestSupport
