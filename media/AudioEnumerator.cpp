/*
 * Builds the microphone list once and then keeps it current. Init fills the list under the lock
 * and afterwards registers this object with Core Audio, whose OnDeviceStateChanged calls lead to
 * AddActiveEndpoint or RemoveEndpoint. Both change the list under m_lock and report to the
 * listeners through CallListeners once the lock is free. Shutdown empties everything and sets a
 * flag that keeps late notifications and new listeners out. The factory and the pointer to the
 * built instance are process-wide, outside the class.
 */
#include "media/AudioEnumerator.h"

#include <propvarutil.h>

#include <atomic>
#include <cwctype>

#include "foundation/Log.h"

namespace {

// The endpoint's friendly name: {A45C254E-DF1C-4EFD-8020-67D146A850E0}, 14.
const PROPERTYKEY kFriendlyName = {{0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

HRESULT WINAPI CreateSystemEndpointEnumerator(IMMDeviceEnumerator** out) {
    return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                            reinterpret_cast<void**>(out));
}

// As a function-local static, the pointer is set up on the first call, so it is ready even for
// code that runs during static initialisation.
AudioEnumerator::EndpointEnumeratorFactory& EnumeratorFactory() {
    static AudioEnumerator::EndpointEnumeratorFactory factory = CreateSystemEndpointEnumerator;
    return factory;
}

// The log's text of a wide string, in the ANSI code page.
std::string Narrow(const wchar_t* text) {
    if (!text)
        return std::string();
    // With -1 as the input length the count includes the terminating null: "Mic" gives 4 in a
    // single-byte code page.
    const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], length, nullptr, nullptr);
    // Drops the terminator that the conversion wrote into the string, so "Mic" ends with size 3
    // rather than 4.
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

// The endpoint's friendly name, or "Unknown" when it cannot be read.
std::wstring FriendlyName(IPropertyStore* properties) {
    PROPVARIANT name;
    PropVariantInit(&name);
    HRESULT hr = properties->GetValue(kFriendlyName, &name);
    std::wstring text = L"Unknown";
    // A successful read can still yield an empty variant, so the type tag is tested before the
    // string member of the union is used.
    const bool isText = SUCCEEDED(hr) && name.vt == VT_LPWSTR && name.pwszVal;
    WriteLog("pProps->GetValue...varName.pwszVal = %s......hr = %x", isText ? Narrow(name.pwszVal).c_str() : "",
             static_cast<unsigned>(hr));
    if (isText)
        text = name.pwszVal;
    // Frees the string inside the variant, which is why the text is copied out first.
    PropVariantClear(&name);
    return text;
}

// The program's instance once GetInstance has built it.
std::atomic<AudioEnumerator*>& BuiltInstance() {
    // Kept apart from GetInstance's own static so that ShutdownInstance can ask whether a model
    // exists without creating one.
    static std::atomic<AudioEnumerator*> instance{nullptr};
    return instance;
}

// Frees the text that IMMDevice::GetId hands out.
struct CoTaskText {
    // Starts null so that the destructor is harmless when GetId failed: CoTaskMemFree ignores
    // null.
    LPWSTR text = nullptr;
    ~CoTaskText() { CoTaskMemFree(text); }
};

} // namespace

AudioEnumerator* AudioEnumerator::GetInstance() {
    // The first call runs the constructor and with it the whole enumeration, so COM must already
    // be initialised on the calling thread. Other threads that call meanwhile wait until it is
    // built.
    static AudioEnumerator instance;
    BuiltInstance().store(&instance);
    return &instance;
}

void AudioEnumerator::ShutdownInstance() {
    // Goes through the stored pointer because GetInstance would build and enumerate a model merely
    // to end it.
    if (AudioEnumerator* instance = BuiltInstance().load())
        instance->Shutdown();
}

AudioEnumerator::EndpointEnumeratorFactory
AudioEnumerator::ReplaceEndpointEnumeratorFactory(EndpointEnumeratorFactory factory) {
    EndpointEnumeratorFactory previous = EnumeratorFactory();
    // Null puts the system's factory back. A model calls the factory from its constructor, so a
    // replacement has to be installed before the model is made.
    EnumeratorFactory() = factory ? factory : CreateSystemEndpointEnumerator;
    return previous;
}

AudioEnumerator::AudioEnumerator() {
    Init();
}

AudioEnumerator::~AudioEnumerator() {
    Shutdown();
}

// May run more than once, as it does when the destructor follows ShutdownInstance: the second pass
// finds no enumerator and empty lists, and so unregisters nothing.
void AudioEnumerator::Shutdown() {
    // These locals take over the members' references. Being declared outside the inner block, they
    // are released after the lock is left.
    ComPointer<IMMDeviceEnumerator> endpoints;
    std::vector<ComPointer<AudioDevice>> devices;
    std::vector<ComPointer<IAudioChangeListener>> listeners;
    {
        CritSecGuard guard(m_lock);
        m_shutDown = true;
        m_initialised = true; // never enumerated again
        endpoints = m_endpoints;
        m_endpoints = nullptr;
        devices.swap(m_devices);
        listeners.swap(m_listeners);
    }
    // Outside the lock: the notification thread takes it for every change. The microphones and
    // listeners go after the notifications have stopped, on leaving.
    if (endpoints)
        endpoints->UnregisterEndpointNotificationCallback(this);
}

bool AudioEnumerator::IsDocumentCameraName(const std::wstring& name) {
    // "USB Document Camera" becomes "USBDOCUMENTCAMERA" and matches. Only the plain space is
    // dropped, so "Document-Camera" keeps its hyphen and does not.
    std::wstring squeezed;
    squeezed.reserve(name.size());
    for (wchar_t c : name) {
        if (c != L' ')
            squeezed.push_back(static_cast<wchar_t>(std::towupper(c)));
    }
    return squeezed.find(L"DOCUMENTCAMERA") != std::wstring::npos;
}

HRESULT AudioEnumerator::Init() {
    ComPointer<IMMDeviceEnumerator> endpoints;
    HRESULT hr = S_OK;
    {
        CritSecGuard guard(m_lock);
        if (m_initialised)
            return S_OK;
        // Set before the work starts, so an enumeration that fails is not tried again: later calls
        // return S_OK and leave the list as it is.
        m_initialised = true;
        // The enumerator is kept in the member because AddActiveEndpoint looks endpoints up
        // through it and Shutdown needs it to unregister.
        hr = EnumeratorFactory()(m_endpoints.ReleaseAndGetAddressOf());
        ComPointer<IMMDeviceCollection> collection;
        UINT count = 0;
        if (SUCCEEDED(hr) && m_endpoints) {
            hr = m_endpoints->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, collection.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr))
                hr = collection->GetCount(&count);
            WriteLog("AudioEnumerator::Init.....Devicecount = %d", static_cast<int>(count));
        }
        // The count is still 0 when an earlier call failed. A failure inside the loop ends the
        // listing but keeps the microphones already found.
        for (UINT i = 0; SUCCEEDED(hr) && i < count; ++i) {
            ComPointer<IMMDevice> endpoint;
            hr = collection->Item(i, endpoint.ReleaseAndGetAddressOf());
            WriteLog("spCollection->Item...Item = %d......hr = %x", static_cast<int>(i), static_cast<unsigned>(hr));
            if (FAILED(hr))
                break;
            CoTaskText id;
            hr = endpoint->GetId(&id.text);
            WriteLog("pEndpoint->GetId...pwszID = %s......hr = %x", Narrow(id.text).c_str(), static_cast<unsigned>(hr));
            if (FAILED(hr) || !id.text)
                break;
            ComPointer<IPropertyStore> properties;
            hr = endpoint->OpenPropertyStore(STGM_READ, properties.ReleaseAndGetAddressOf());
            WriteLog("pEndpoint->OpenPropertyStore......hr = %x", static_cast<unsigned>(hr));
            if (FAILED(hr))
                break;
            const std::wstring name = FriendlyName(properties);
            ComPointer<AudioDevice> device;
            // A microphone whose formats cannot be read is left out.
            if (FAILED(AudioDevice::Create(id.text, name, device.ReleaseAndGetAddressOf())))
                continue;
            WriteLog("AudioEnumerator::OnDeviceStateChanged.....DeviceName = %s....DeviceID = %s", Narrow(name.c_str()).c_str(),
                     Narrow(id.text).c_str());
            // Enumerated as A, document camera, B, the list becomes document camera, A, B. With
            // two document cameras, the one enumerated later ends up first.
            if (IsDocumentCameraName(name))
                m_devices.insert(m_devices.begin(), device);
            else
                m_devices.push_back(device);
        }
        endpoints = m_endpoints;
    }
    // Outside the lock: the notification thread takes it for every change.
    if (endpoints) {
        // From here the result is the registration's and replaces that of the listing, so a
        // listing error is returned only when there is no enumerator to register with.
        hr = endpoints->RegisterEndpointNotificationCallback(this);
        WriteLog("AudioEnumerator::RegisterEndpointNotificationCallback hr = 0x%x", static_cast<unsigned>(hr));
    }
    return hr;
}

// The count can be out of date as soon as the lock is left, so a caller looping up to it must
// expect GetDevice to refuse an index.
int AudioEnumerator::GetDeviceCount() {
    Init();
    CritSecGuard guard(m_lock);
    return static_cast<int>(m_devices.size());
}

HRESULT AudioEnumerator::GetDevice(int index, AudioDevice** out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    CritSecGuard guard(m_lock);
    // Tested under the same lock as the access below, since a notification may have shortened the
    // list since the caller asked for the count.
    if (index < 0 || index >= static_cast<int>(m_devices.size()))
        return E_INVALIDARG;
    return CopyToOut(out, m_devices[static_cast<size_t>(index)]);
}

HRESULT AudioEnumerator::AddListener(IAudioChangeListener* listener) {
    if (!listener)
        return E_INVALIDARG;
    CritSecGuard guard(m_lock);
    // Shutdown has already let go of the listeners, and one added now would be held with no
    // notification ever to come.
    if (m_shutDown)
        return E_UNEXPECTED;
    // Duplicates are not filtered: a listener added twice is called twice for each change.
    m_listeners.emplace_back(listener);
    return S_OK;
}

HRESULT AudioEnumerator::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IMMNotificationClient))) {
        *out = static_cast<IMMNotificationClient*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG AudioEnumerator::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

// The count starts at 1 and is only reported; reaching 0 has no effect.
ULONG AudioEnumerator::Release() {
    // The model lives as long as its owner keeps it, never shorter.
    return static_cast<ULONG>(InterlockedDecrement(&m_refCount));
}

void AudioEnumerator::CallListeners(int index, int change) {
    std::vector<ComPointer<IAudioChangeListener>> listeners;
    {
        CritSecGuard guard(m_lock);
        // The copy holds a reference to each listener, so Shutdown can empty the member during the
        // calls. A listener may also call back into the model; one added meanwhile first hears of
        // the next change.
        listeners = m_listeners;
    }
    for (const auto& listener : listeners)
        listener->OnAudioDeviceChange(index, change);
}

// Listeners get the position the microphone had before removal. With A, B, C listed and B
// unplugged they hear index 1, by which time C has moved there. An endpoint that was never listed,
// such as a loudspeaker, causes no call.
void AudioEnumerator::RemoveEndpoint(LPCWSTR deviceId) {
    int position = -1;
    ComPointer<AudioDevice> removed; // callers holding it keep it alive
    {
        CritSecGuard guard(m_lock);
        for (size_t i = 0; i < m_devices.size(); ++i) {
            if (m_devices[i]->GetId() == deviceId) {
                position = static_cast<int>(i);
                removed = m_devices[i];
                m_devices.erase(m_devices.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    if (position >= 0)
        CallListeners(position, AudioChange::Removed);
}

// Runs in stages so that the lock is not held during Core Audio calls: look for a duplicate, read
// the name, confirm the endpoint is an active microphone, read its formats, then append and
// report.
HRESULT AudioEnumerator::AddActiveEndpoint(LPCWSTR deviceId) {
    ComPointer<IMMDeviceEnumerator> endpoints;
    {
        CritSecGuard guard(m_lock);
        endpoints = m_endpoints;
        for (const auto& device : m_devices) {
            // Already listed: reported active again, it is not listed twice.
            if (device->GetId() == deviceId)
                return S_OK;
        }
    }
    if (!endpoints)
        return E_FAIL;
    ComPointer<IMMDevice> endpoint;
    // This lookup also succeeds for playback endpoints, so it proves only that the identifier
    // exists.
    HRESULT hr = endpoints->GetDevice(deviceId, endpoint.ReleaseAndGetAddressOf());
    ComPointer<IPropertyStore> properties;
    if (SUCCEEDED(hr))
        hr = endpoint->OpenPropertyStore(STGM_READ, properties.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    const std::wstring name = FriendlyName(properties);

    // Only a capture endpoint that is active now is a microphone to list.
    ComPointer<IMMDeviceCollection> collection;
    hr = endpoints->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, collection.ReleaseAndGetAddressOf());
    UINT count = 0;
    if (SUCCEEDED(hr))
        hr = collection->GetCount(&count);
    bool found = false;
    for (UINT i = 0; SUCCEEDED(hr) && i < count && !found; ++i) {
        ComPointer<IMMDevice> item;
        hr = collection->Item(i, item.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
        CoTaskText id;
        if (SUCCEEDED(item->GetId(&id.text)) && id.text && wcscmp(id.text, deviceId) == 0)
            found = true;
    }
    // An endpoint that is not an active microphone is no error: the result still holds the success
    // of the calls above, and nothing is added.
    if (FAILED(hr) || !found)
        return hr;

    ComPointer<AudioDevice> device;
    hr = AudioDevice::Create(deviceId, name, device.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    WriteLog("AudioEnumerator::OnDeviceStateChanged.....DeviceName = %s....DeviceID = %s", Narrow(name.c_str()).c_str(),
             Narrow(deviceId).c_str());
    int index = 0;
    {
        CritSecGuard guard(m_lock);
        // A notification that was under way as the model was shut down adds nothing.
        if (m_shutDown)
            return S_OK;
        // Appended whatever its name, unlike in Init, so the indices already in use stay valid.
        // With two microphones listed, the new one gets index 2.
        m_devices.push_back(device);
        index = static_cast<int>(m_devices.size()) - 1;
    }
    CallListeners(index, AudioChange::Added);
    return hr;
}

HRESULT AudioEnumerator::OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) {
    // Logged ahead of the null check, which works because Narrow turns null into an empty string.
    WriteLog("AudioEnumerator::OnDeviceStateChanged.....dwNewState = %d, DeviceId = %s", static_cast<int>(newState),
             Narrow(deviceId).c_str());
    if (!deviceId)
        return E_POINTER;
    switch (newState) {
    case DEVICE_STATE_DISABLED:
    case DEVICE_STATE_NOTPRESENT:
    case DEVICE_STATE_UNPLUGGED:
        RemoveEndpoint(deviceId);
        return S_OK;
    case DEVICE_STATE_ACTIVE:
        return AddActiveEndpoint(deviceId);
    default:
        return S_OK;
    }
}
