/*
 * Represents one audio capture endpoint and the media types it offers. Create builds the object
 * and loads its formats at once by opening a temporary media source, so a device whose formats
 * cannot be loaded is not handed out. CreateMediaSource makes a new source at each call, through a
 * factory function that can be replaced. A format is then read or selected by its index in the
 * loaded list.
 */
#include "media/AudioDevice.h"

#include <mfapi.h>

#include <new>

#include "foundation/SystemInfo.h"

namespace {

AudioDevice::DeviceSourceFactory& SourceFactory() {
    static AudioDevice::DeviceSourceFactory factory = MFCreateDeviceSource;
    return factory;
}

} // namespace

AudioDevice::AudioDevice(const std::wstring& endpointId, const std::wstring& name) : m_id(endpointId), m_name(name) {}

HRESULT AudioDevice::Create(const std::wstring& endpointId, const std::wstring& name, AudioDevice** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    AudioDevice* device = new (std::nothrow) AudioDevice(endpointId, name);
    if (!device)
        return E_OUTOFMEMORY;
    HRESULT hr = device->LoadFormats();
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    *out = device;
    return hr;
}

ULONG AudioDevice::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

ULONG AudioDevice::Release() {
    // The count is kept in a local because the object may be gone by the time it is returned.
    const LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

AudioDevice::DeviceSourceFactory AudioDevice::ReplaceDeviceSourceFactory(DeviceSourceFactory factory) {
    DeviceSourceFactory previous = SourceFactory();
    SourceFactory() = factory ? factory : MFCreateDeviceSource;
    return previous;
}

// The caller owns the returned source and must shut it down when finished, as LoadFormats does.
HRESULT AudioDevice::CreateMediaSource(IMFMediaSource** out) const {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ComPointer<IMFAttributes> attributes;
    // Room for the two attributes set below, the source type and the endpoint.
    HRESULT hr = MFCreateAttributes(attributes.ReleaseAndGetAddressOf(), 2);
    if (SUCCEEDED(hr))
        hr = attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_GUID);
    if (SUCCEEDED(hr))
        hr = attributes->SetString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_ENDPOINT_ID, m_id.c_str());
    if (SUCCEEDED(hr)) {
        ComPointer<IMFMediaSource> source;
        hr = SourceFactory()(attributes, source.ReleaseAndGetAddressOf());
        // Turns success without a source into a failure, so callers may use the pointer after any
        // success.
        if (SUCCEEDED(hr) && !source)
            hr = E_FAIL;
        if (SUCCEEDED(hr))
            *out = SafeAddRef(source.Get());
    }
    return hr;
}

// Each step runs only if the one before it succeeded, and only the first stream is examined.
HRESULT AudioDevice::LoadFormats() {
    if (m_formatsLoaded)
        return S_OK;
    ComPointer<IMFMediaSource> source;
    HRESULT hr = CreateMediaSource(source.ReleaseAndGetAddressOf());
    ComPointer<IMFPresentationDescriptor> presentation;
    if (SUCCEEDED(hr))
        hr = source->CreatePresentationDescriptor(presentation.ReleaseAndGetAddressOf());
    ComPointer<IMFStreamDescriptor> stream;
    if (SUCCEEDED(hr)) {
        BOOL selected = FALSE;
        hr = presentation->GetStreamDescriptorByIndex(0, &selected, stream.ReleaseAndGetAddressOf());
    }
    ComPointer<IMFMediaTypeHandler> handler;
    if (SUCCEEDED(hr))
        hr = stream->GetMediaTypeHandler(handler.ReleaseAndGetAddressOf());
    DWORD count = 0;
    if (SUCCEEDED(hr))
        hr = handler->GetMediaTypeCount(&count);
    for (DWORD i = 0; SUCCEEDED(hr) && i < count;) {
        ComPointer<IMFMediaType> type;
        // A type that cannot be read is skipped; the loading's result is that of the last call.
        hr = handler->GetMediaTypeByIndex(i, type.ReleaseAndGetAddressOf());
        // The index moves on before the failure check, so a bad type cannot be tried forever. With
        // three types, a failure at index 1 makes i 2 and is cleared; a failure at index 2 makes i
        // 3, stays in hr and fails the load.
        ++i;
        if (FAILED(hr)) {
            if (i < count)
                hr = S_OK;
            continue;
        }
        GUID subtype = GUID_NULL;
        // A type without a subtype keeps GUID_NULL and is still listed.
        type->GetGUID(MF_MT_SUBTYPE, &subtype);
        std::unique_ptr<AudioFormat> format(new (std::nothrow) AudioFormat());
        if (!format) {
            hr = E_OUTOFMEMORY;
            break;
        }
        format->name = GetMediaSubtypeName(subtype);
        format->type = type;
        m_formats.push_back(std::move(format));
    }
    // The source was made only to read its types: shut it down so that it lets the endpoint go.
    if (source)
        source->Shutdown();
    if (SUCCEEDED(hr))
        m_formatsLoaded = true;
    return hr;
}

// The pointer is borrowed: the device keeps ownership, so it must not be deleted or used after the
// device is gone.
HRESULT AudioDevice::GetFormat(int index, AudioFormat** out) const {
    if (!out || index < 0 || index >= GetFormatCount())
        return E_INVALIDARG;
    *out = m_formats[static_cast<size_t>(index)].get();
    return S_OK;
}

HRESULT AudioDevice::SelectFormat(int index) {
    if (index < 0 || index >= GetFormatCount())
        return E_INVALIDARG;
    // The exchange is atomic, so a reader on another thread sees either the old index or the new
    // one.
    InterlockedExchange(&m_selectedFormat, index);
    return S_OK;
}
