/*
 * Stands in for the system's audio endpoints, so that device listing and microphone opening run
 * against a list the test controls. Install routes AudioEnumerator and AudioDevice to two factory
 * functions here, which look up the installed object and serve its endpoints. Devices, collections
 * and media sources are built from copies of the list's entries, so each shows the state at the
 * moment it was made. The list, the notification client and the record of the last source request
 * share one lock. The sources describe their formats but deliver no sound.
 */
#include "tests/support/FakeAudioEndpoints.h"

#include <mfapi.h>
#include <mferror.h>
#include <propvarutil.h>

#include "foundation/ComPointer.h"
#include "media/AudioDevice.h"
#include "media/AudioEnumerator.h"

namespace TestSupport {

namespace {

// The endpoint's friendly name: {A45C254E-DF1C-4EFD-8020-67D146A850E0}, 14.
const PROPERTYKEY kFriendlyName = {{0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

// Returned by reference so that Install and Uninstall can assign through it. The pointer holds no
// reference, so the installed object must live until Uninstall.
FakeAudioEndpoints*& Installed() {
    static FakeAudioEndpoints* installed = nullptr;
    return installed;
}

// COM callers free such strings with CoTaskMemFree, so the copy must come from CoTaskMemAlloc. The
// extra character is the terminator. Null when memory runs out.
LPWSTR CoTaskCopy(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy)
        wcscpy(copy, text.c_str());
    return copy;
}

// A read-only property store that knows one property, the friendly name.
class FakeProperties : public ComBase<QiList<IPropertyStore, QiListNil>> {
public:
    explicit FakeProperties(const FakeEndpoint& endpoint) : m_endpoint(endpoint) {}
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        // Set to empty first, so the caller can clear the value even after a failure.
        PropVariantInit(value);
        // An unreadable name fails in the same way as an unknown key, which lets a test cover the
        // path where a device has no name.
        if (!IsEqualPropertyKey(key, kFriendlyName) || !m_endpoint.nameReadable)
            return E_FAIL;
        value->vt = VT_LPWSTR;
        // The string now belongs to the caller, whose PropVariantClear frees it.
        value->pwszVal = CoTaskCopy(m_endpoint.name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Commit() override { return E_ACCESSDENIED; }

private:
    const FakeEndpoint m_endpoint;
};

// An endpoint as it was when this device was handed out. A later SetState does not change what
// GetState gives here; the caller has to fetch the device again.
class FakeDevice : public ComBase<QiList<IMMDevice, QiListNil>> {
public:
    explicit FakeDevice(const FakeEndpoint& endpoint) : m_endpoint(endpoint) {}
    // No audio interface can be activated, so code under test can identify the device but not open
    // it this way.
    HRESULT STDMETHODCALLTYPE Activate(REFIID, DWORD, PROPVARIANT*, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** store) override {
        // The access mode is ignored: the store refuses writes in any case.
        ComPointer<IPropertyStore> properties(new FakeProperties(m_endpoint));
        return CopyToOut(store, properties);
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
        *id = CoTaskCopy(m_endpoint.id);
        return *id ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
        *state = m_endpoint.state;
        return S_OK;
    }

private:
    const FakeEndpoint m_endpoint;
};

// A fixed snapshot: the count and the indexes stay valid while the owner's list changes.
class FakeCollection : public ComBase<QiList<IMMDeviceCollection, QiListNil>> {
public:
    explicit FakeCollection(std::vector<FakeEndpoint> endpoints) : m_endpoints(std::move(endpoints)) {}
    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
        *count = static_cast<UINT>(m_endpoints.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override {
        if (index >= m_endpoints.size())
            return E_INVALIDARG;
        // A new object on every call, so two requests for one index give different pointers;
        // compare devices by id.
        ComPointer<IMMDevice> item(new FakeDevice(m_endpoints[index]));
        return CopyToOut(device, item);
    }

private:
    const std::vector<FakeEndpoint> m_endpoints;
};

// The rates of the formats a source offers after its native one.
const UINT32 kOtherRates[] = {44100, 96000, 16000, 8000};

// A media source that only describes itself: one stream offering `formats` types, the
// endpoint's native format first.
class FakeMediaSource : public ComBase<QiList<IMFMediaSource, QiListNil>> {
public:
    // Copies the format settings but keeps a bare pointer to the owner, which must outlive the
    // source because Shutdown calls it.
    FakeMediaSource(FakeAudioEndpoints* owner, const FakeEndpoint& endpoint)
        : m_owner(owner), m_formats(endpoint.formats), m_failingFormat(endpoint.failingFormat),
          m_format(endpoint.format) {}

    // The event methods, Start, Stop and Pause all report E_NOTIMPL: this source can be described
    // and shut down, not run.
    HRESULT STDMETHODCALLTYPE GetEvent(DWORD, IMFMediaEvent**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginGetEvent(IMFAsyncCallback*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndGetEvent(IMFAsyncResult*, IMFMediaEvent**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueueEvent(MediaEventType, REFGUID, HRESULT, const PROPVARIANT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCharacteristics(DWORD* characteristics) override {
        *characteristics = MFMEDIASOURCE_IS_LIVE;
        return S_OK;
    }
    // Builds the descriptor anew on each call: one media type per format, a stream descriptor over
    // them, then a presentation with that single stream. The first error ends it and is returned.
    HRESULT STDMETHODCALLTYPE CreatePresentationDescriptor(IMFPresentationDescriptor** out) override {
        // `types` holds the references while `raw` gives Media Foundation the plain pointer array
        // it expects; both must live until the stream descriptor is made.
        std::vector<ComPointer<IMFMediaType>> types;
        std::vector<IMFMediaType*> raw;
        for (int i = 0; i < m_formats; ++i) {
            FakeMicrophoneFormat format = m_format;
            // Changes the rate alone and keeps the rest of the native format. Format 1 gets 44100,
            // format 4 gets 8000, and format 5 starts over at 44100.
            if (i > 0)
                format.samplesPerSecond = kOtherRates[(i - 1) % ARRAYSIZE(kOtherRates)];
            ComPointer<IMFMediaType> type;
            HRESULT hr = MakeMicrophoneType(format, type.ReleaseAndGetAddressOf());
            if (FAILED(hr))
                return hr;
            types.push_back(type);
            raw.push_back(type);
        }
        ComPointer<IMFStreamDescriptor> stream;
        // With no formats it passes a count of 0 and a null array, and hands on whatever the call
        // returns.
        HRESULT hr = MFCreateStreamDescriptor(0, static_cast<DWORD>(raw.size()), raw.empty() ? nullptr : raw.data(),
                                              stream.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
        // A negative index means that all types can be read, and the plain Media Foundation
        // objects are used.
        if (m_failingFormat >= 0) {
            // The handler is wrapped so that one type cannot be read.
            return WrapFailing(stream, out);
        }
        IMFStreamDescriptor* streams[] = {stream};
        return MFCreatePresentationDescriptor(1, streams, out);
    }
    HRESULT STDMETHODCALLTYPE Start(IMFPresentationDescriptor*, const GUID*, const PROPVARIANT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Shutdown() override {
        // The owner hears of every call, a repeated one included.
        m_owner->SourceShutDown();
        return S_OK;
    }

private:
    // Defined further down, because it needs the complete wrapper classes that follow.
    HRESULT WrapFailing(IMFStreamDescriptor* stream, IMFPresentationDescriptor** out);

    FakeAudioEndpoints* const m_owner;
    const int m_formats;
    const int m_failingFormat;
    const FakeMicrophoneFormat m_format;
};

// A presentation descriptor whose one stream's type handler fails for one type index.
class FailingHandler : public ComBase<QiList<IMFMediaTypeHandler, QiListNil>> {
public:
    // Passes every call to the real handler except the reading of one type.
    FailingHandler(IMFMediaTypeHandler* inner, int failing) : m_inner(inner), m_failing(failing) {}
    HRESULT STDMETHODCALLTYPE IsMediaTypeSupported(IMFMediaType* t, IMFMediaType** c) override {
        return m_inner->IsMediaTypeSupported(t, c);
    }
    HRESULT STDMETHODCALLTYPE GetMediaTypeCount(DWORD* count) override { return m_inner->GetMediaTypeCount(count); }
    HRESULT STDMETHODCALLTYPE GetMediaTypeByIndex(DWORD index, IMFMediaType** type) override {
        // The count still includes the failing type: with 3 types and index 1 failing, a caller
        // sees 3 and can read 0 and 2. This shows whether it skips a bad type or gives up.
        if (static_cast<int>(index) == m_failing) {
            *type = nullptr;
            return MF_E_INVALIDMEDIATYPE;
        }
        return m_inner->GetMediaTypeByIndex(index, type);
    }
    HRESULT STDMETHODCALLTYPE SetCurrentMediaType(IMFMediaType* t) override { return m_inner->SetCurrentMediaType(t); }
    HRESULT STDMETHODCALLTYPE GetCurrentMediaType(IMFMediaType** t) override { return m_inner->GetCurrentMediaType(t); }
    HRESULT STDMETHODCALLTYPE GetMajorType(GUID* g) override { return m_inner->GetMajorType(g); }

private:
    ComPointer<IMFMediaTypeHandler> m_inner;
    const int m_failing;
};

// The attribute store under a descriptor, which the model never reads.
template <class Interfaces> class NoAttributes : public ComBase<Interfaces> {
public:
    // Both descriptor interfaces derive from IMFAttributes, so their wrappers would each need all
    // of these methods. Taking the interface list as a parameter lets them share one set of stubs.
    HRESULT STDMETHODCALLTYPE GetItem(REFGUID, PROPVARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetItemType(REFGUID, MF_ATTRIBUTE_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CompareItem(REFGUID, REFPROPVARIANT, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Compare(IMFAttributes*, MF_ATTRIBUTES_MATCH_TYPE, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUINT32(REFGUID, UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUINT64(REFGUID, UINT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDouble(REFGUID, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGUID(REFGUID, GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStringLength(REFGUID, UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetString(REFGUID, LPWSTR, UINT32, UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAllocatedString(REFGUID, LPWSTR*, UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBlobSize(REFGUID, UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBlob(REFGUID, UINT8*, UINT32, UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAllocatedBlob(REFGUID, UINT8**, UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUnknown(REFGUID, REFIID, LPVOID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetItem(REFGUID, REFPROPVARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteItem(REFGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteAllItems() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUINT32(REFGUID, UINT32) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUINT64(REFGUID, UINT64) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDouble(REFGUID, double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetGUID(REFGUID, REFGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetString(REFGUID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBlob(REFGUID, const UINT8*, UINT32) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUnknown(REFGUID, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockStore() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockStore() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCount(UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetItemByIndex(UINT32, GUID*, PROPVARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyAllItems(IMFAttributes*) override { return E_NOTIMPL; }
};

// Stands in front of a real stream descriptor so that the type handler it gives out can be
// replaced.
class FailingStream : public NoAttributes<QiList<IMFStreamDescriptor, QiListNil>> {
public:
    FailingStream(IMFStreamDescriptor* inner, int failing) : m_inner(inner), m_failing(failing) {}
    // IMFStreamDescriptor
    HRESULT STDMETHODCALLTYPE GetStreamIdentifier(DWORD* id) override { return m_inner->GetStreamIdentifier(id); }
    // Wraps the handler afresh on every call. The wrapper has no state of its own beyond the
    // failing index, so a current type set through one wrapper is kept by the real handler.
    HRESULT STDMETHODCALLTYPE GetMediaTypeHandler(IMFMediaTypeHandler** out) override {
        ComPointer<IMFMediaTypeHandler> inner;
        HRESULT hr = m_inner->GetMediaTypeHandler(inner.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
        ComPointer<IMFMediaTypeHandler> handler(new FailingHandler(inner, m_failing));
        return CopyToOut(out, handler);
    }

private:
    ComPointer<IMFStreamDescriptor> m_inner;
    const int m_failing;
};

// The outermost wrapper: a presentation of exactly one stream, which is always reported as
// selected.
class FailingPresentation : public NoAttributes<QiList<IMFPresentationDescriptor, QiListNil>> {
public:
    FailingPresentation(IMFStreamDescriptor* stream) : m_stream(stream) {}
    HRESULT STDMETHODCALLTYPE GetStreamDescriptorCount(DWORD* count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStreamDescriptorByIndex(DWORD index, BOOL* selected,
                                                         IMFStreamDescriptor** out) override {
        // The count above is 1, so 0 is the one valid index.
        if (index != 0)
            return E_INVALIDARG;
        *selected = TRUE;
        return CopyToOut(out, m_stream);
    }
    // Selecting and deselecting succeed without effect, so the stream still reads as selected
    // after a DeselectStream.
    HRESULT STDMETHODCALLTYPE SelectStream(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeselectStream(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IMFPresentationDescriptor**) override { return E_NOTIMPL; }

private:
    ComPointer<IMFStreamDescriptor> m_stream;
};

// Nests the wrappers: the presentation gives out the failing stream, which gives out the failing
// handler. A caller meets the error only when it reads that type.
HRESULT FakeMediaSource::WrapFailing(IMFStreamDescriptor* stream, IMFPresentationDescriptor** out) {
    ComPointer<IMFStreamDescriptor> failing(new FailingStream(stream, m_failingFormat));
    ComPointer<IMFPresentationDescriptor> presentation(new FailingPresentation(failing));
    return CopyToOut(out, presentation);
}

} // namespace

// Replaces the whole list, so pointers from an earlier Find are no longer valid.
void FakeAudioEndpoints::SetEndpoints(const std::vector<FakeEndpoint>& endpoints) {
    CritSecGuard guard(m_lock);
    m_endpoints = endpoints;
}

// Changes the data and notifies nobody: a test that wants the change announced calls
// RegisteredClient() itself. False when no endpoint has this id.
bool FakeAudioEndpoints::SetState(const std::wstring& id, DWORD state) {
    CritSecGuard guard(m_lock);
    for (FakeEndpoint& e : m_endpoints) {
        if (e.id == id) {
            e.state = state;
            return true;
        }
    }
    return false;
}

void FakeAudioEndpoints::Add(const FakeEndpoint& endpoint) {
    CritSecGuard guard(m_lock);
    // May move the stored endpoints, which ends the validity of pointers from Find.
    m_endpoints.push_back(endpoint);
}

// Points into the list itself, so edits through it show in devices made afterwards. The lock
// covers the search and not the caller's use of the pointer, which stays valid until Add or
// SetEndpoints.
FakeEndpoint* FakeAudioEndpoints::Find(const std::wstring& id) {
    CritSecGuard guard(m_lock);
    for (FakeEndpoint& e : m_endpoints) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

// Lets a test play the system and call the client's notification methods. Null once the client has
// unregistered.
IMMNotificationClient* FakeAudioEndpoints::RegisteredClient() {
    CritSecGuard guard(m_lock);
    return m_client;
}

// The source type asked for last, recorded for refused requests too.
GUID FakeAudioEndpoints::LastSourceType() {
    CritSecGuard guard(m_lock);
    return m_lastSourceType;
}

std::wstring FakeAudioEndpoints::LastSourceEndpoint() {
    CritSecGuard guard(m_lock);
    return m_lastSourceEndpoint;
}

HRESULT FakeAudioEndpoints::EnumAudioEndpoints(EDataFlow flow, DWORD stateMask, IMMDeviceCollection** devices) {
    std::vector<FakeEndpoint> matching;
    {
        // The lock covers just the copying; the collection is built from the copies after it is
        // released.
        CritSecGuard guard(m_lock);
        for (const FakeEndpoint& e : m_endpoints) {
            // The mask is a set of state bits and one common bit is enough: with
            // DEVICE_STATE_ACTIVE (1) and DEVICE_STATE_UNPLUGGED (8) the mask is 9 and takes
            // endpoints in either state. eAll takes both directions.
            if ((flow == eAll || e.flow == flow) && (e.state & stateMask))
                matching.push_back(e);
        }
    }
    ComPointer<IMMDeviceCollection> collection(new FakeCollection(matching));
    return CopyToOut(devices, collection);
}

HRESULT FakeAudioEndpoints::GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice** endpoint) {
    *endpoint = nullptr;
    // There is no default endpoint, whatever the list holds; this is the error Windows gives on a
    // machine without a device.
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

// Looks at the id alone, so an endpoint that EnumAudioEndpoints leaves out for its state or
// direction is still found here. `id` must not be null.
HRESULT FakeAudioEndpoints::GetDevice(LPCWSTR id, IMMDevice** device) {
    CritSecGuard guard(m_lock);
    for (const FakeEndpoint& e : m_endpoints) {
        if (e.id == id) {
            ComPointer<IMMDevice> found(new FakeDevice(e));
            return CopyToOut(device, found);
        }
    }
    *device = nullptr;
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT FakeAudioEndpoints::RegisterEndpointNotificationCallback(IMMNotificationClient* client) {
    CritSecGuard guard(m_lock);
    // Room for one client: a second registration takes the place of the first.
    m_client = client;
    return S_OK;
}

HRESULT FakeAudioEndpoints::UnregisterEndpointNotificationCallback(IMMNotificationClient* client) {
    CritSecGuard guard(m_lock);
    // Refuses a client other than the registered one and leaves the registration as it is.
    if (m_client != client)
        return E_INVALIDARG;
    m_client = nullptr;
    return S_OK;
}

void FakeAudioEndpoints::Install(FakeAudioEndpoints* endpoints) {
    // Set before the factories are replaced, so that a factory call finds the object from the
    // start.
    Installed() = endpoints;
    AudioEnumerator::ReplaceEndpointEnumeratorFactory(CreateEnumerator);
    AudioDevice::ReplaceDeviceSourceFactory(CreateDeviceSource);
}

// The factories stay replaced: from now on they return errors, and the real devices are not
// reached until something else is put in their place.
void FakeAudioEndpoints::Uninstall() {
    Installed() = nullptr;
}

HRESULT WINAPI FakeAudioEndpoints::CreateEnumerator(IMMDeviceEnumerator** out) {
    *out = nullptr;
    FakeAudioEndpoints* endpoints = Installed();
    // The error COM gives for a class that is not registered, so callers see an audio system that
    // is missing.
    if (!endpoints)
        return REGDB_E_CLASSNOTREG;
    *out = endpoints;
    // The caller gets a reference of its own to release. All callers share this one object and so
    // see the same list.
    endpoints->AddRef();
    return S_OK;
}

// Takes the place of the Media Foundation call that opens a device: reads type and endpoint id
// from the attributes, notes them, then makes a source if the id is known.
HRESULT WINAPI FakeAudioEndpoints::CreateDeviceSource(IMFAttributes* attributes, IMFMediaSource** source) {
    *source = nullptr;
    FakeAudioEndpoints* endpoints = Installed();
    if (!endpoints || !attributes)
        return E_FAIL;
    // Stays GUID_NULL when the attribute is absent, which fails the type check below.
    GUID type = GUID_NULL;
    attributes->GetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, &type);
    // Zeroed, so an absent id reads as empty text. With the terminator, an id can have up to 255
    // characters.
    wchar_t id[256] = {};
    UINT32 length = 0;
    attributes->GetString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_ENDPOINT_ID, id, 256, &length);
    FakeEndpoint endpoint;
    bool found = false;
    {
        CritSecGuard guard(endpoints->m_lock);
        // Noted before any check, so a test can see what was asked for even when the request is
        // refused.
        endpoints->m_lastSourceType = type;
        endpoints->m_lastSourceEndpoint = id;
        for (const FakeEndpoint& e : endpoints->m_endpoints) {
            if (e.id == id) {
                // Copied so that the source can be made after the lock is released, whatever then
                // happens to the list.
                endpoint = e;
                found = true;
            }
        }
    }
    // An unknown id, an endpoint set to fail and a type other than audio capture all give the same
    // error, and none of them counts as a source created.
    if (!found || endpoint.sourceFails || !IsEqualGUID(type, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_GUID))
        return MF_E_NOT_FOUND;
    // Interlocked because the lock is no longer held here and sources may be made on several
    // threads.
    InterlockedIncrement(&endpoints->m_sourcesCreated);
    ComPointer<IMFMediaSource> created(new FakeMediaSource(endpoints, endpoint));
    return CopyToOut(source, created);
}

} // namespace TestSupport
