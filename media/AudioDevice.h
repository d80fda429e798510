#pragma once
// AudioDevice: one microphone (an active Core Audio capture endpoint) with the media types it
// offers. The microphone model lists them; callers that take one from the list hold a reference,
// so a record stays valid while it is used even when its microphone is unplugged meanwhile. Its
// identifier, name and formats never change after it is made.

#include <windows.h>

#include <mfidl.h>

#include <memory>
#include <string>
#include <vector>

#include "media/AudioFormat.h"

class AudioDevice {
public:
    // A record for the endpoint, its formats read from the endpoint's media source. Fails, and
    // makes no record, when the formats cannot be read.
    static HRESULT Create(const std::wstring& endpointId, const std::wstring& name, AudioDevice** out);

    ULONG AddRef();
    ULONG Release();

    // A new media source of the microphone, with a reference for the caller.
    HRESULT CreateMediaSource(IMFMediaSource** out) const;
    const std::wstring& GetId() const { return m_id; }
    const std::wstring& GetFriendlyName() const { return m_name; }

    int GetFormatCount() const { return static_cast<int>(m_formats.size()); }
    // The format at `index`, valid while the device is held. E_INVALIDARG outside the list.
    HRESULT GetFormat(int index, AudioFormat** out) const;
    int GetSelectedFormatIndex() const { return m_selectedFormat; }
    HRESULT SelectFormat(int index);

    // How media sources are made from their attributes (MFCreateDeviceSource); tests install a
    // fake. Returns the one replaced.
    using DeviceSourceFactory = HRESULT(WINAPI*)(IMFAttributes* attributes, IMFMediaSource** source);
    static DeviceSourceFactory ReplaceDeviceSourceFactory(DeviceSourceFactory factory);

private:
    AudioDevice(const std::wstring& endpointId, const std::wstring& name);
    ~AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    HRESULT LoadFormats();

    LONG m_refCount = 1;
    bool m_formatsLoaded = false;
    const std::wstring m_id;
    const std::wstring m_name;
    std::vector<std::unique_ptr<AudioFormat>> m_formats;
    volatile LONG m_selectedFormat = 0; // the settings dialog's choice; the model never reads it
};
