/*
 * Acts as a camera in a DirectShow graph: a source filter whose pins send one JPEG fixture over
 * and over while the graph runs. A client may choose a format through IAMStreamConfig before
 * connecting; it becomes the filter's single current type, which the pins propose to their peers.
 * Activating a pin loads the frame of the connected size and starts that pin's thread, and
 * deactivating it stops the thread. Accepted settings, and the creation, running and end of
 * filters, are reported to the record in the configuration, which guards its stored values with a
 * lock of its own.
 */
#include "tests/support/VirtualCamera.h"

#include <process.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "foundation/ComPointer.h"
#include "foundation/UniqueHandle.h"
#include "platform/BaseFilter.h"
#include "platform/BaseOutputPin.h"
#include "tests/support/PinBuffers.h"
#include "tests/support/TestPaths.h"
#include "tests/support/VideoTypes.h"

#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>

namespace TestSupport {

const CLSID CLSID_VirtualCamera = {0x608D7958, 0x0EB8, 0x4AAE, {0x81, 0x0F, 0xB9, 0x40, 0x61, 0x9D, 0xB0, 0x82}};

// --- record ---------------------------------------------------------------------------------

void VirtualCameraRecord::FormatSet(const AM_MEDIA_TYPE& type) {
    // A type without a usable format block is still logged, with a size of 0 x 0.
    FormatCall call = {type.subtype, 0, 0};
    if (type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        call.width = info->bmiHeader.biWidth;
        call.height = info->bmiHeader.biHeight;
    }
    CritSecGuard guard(m_lock);
    m_formatCalls.push_back(call);
}

// Returns a copy made under the lock, so the caller can walk it while the camera goes on
// recording.
std::vector<VirtualCameraRecord::FormatCall> VirtualCameraRecord::FormatCalls() {
    CritSecGuard guard(m_lock);
    return m_formatCalls;
}

void VirtualCameraRecord::SetControl(int kind, long property, long value, long flags) {
    CritSecGuard guard(m_lock);
    // The kind is part of the key, because both control interfaces number their properties from
    // zero. A later value replaces the earlier one.
    m_controls[{kind, property}] = {value, flags};
}

bool VirtualCameraRecord::GetControl(int kind, long property, long* value, long* flags) {
    CritSecGuard guard(m_lock);
    auto it = m_controls.find({kind, property});
    if (it == m_controls.end())
        return false;
    *value = it->second.first;
    *flags = it->second.second;
    return true;
}

namespace {
// Gives the property store a key it can compare, as a GUID has no ordering of its own. The text
// takes 38 characters and a null, which fits the 40.
std::wstring GuidText(const GUID& guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}
} // namespace

void VirtualCameraRecord::KsPropertySet(const GUID& set, ULONG id, const BYTE* data, ULONG size) {
    CritSecGuard guard(m_lock);
    // The bytes are copied, so the caller's buffer is free again on return. A size of 0 stores an
    // empty value.
    m_ksValues[{GuidText(set), id}] = std::vector<BYTE>(data, data + size);
}

bool VirtualCameraRecord::KsPropertyGet(const GUID& set, ULONG id, std::vector<BYTE>* data) {
    CritSecGuard guard(m_lock);
    auto it = m_ksValues.find({GuidText(set), id});
    if (it == m_ksValues.end())
        return false;
    *data = it->second;
    return true;
}

namespace {

using Bytes = std::vector<BYTE>;

// The type the camera offers for a format: MJPG frames vary in size, YUY2 frames do not.
CMediaType CameraType(const VirtualCameraFormat& format) {
    const bool yuy2 = IsEqualGUID(format.subtype, MEDIASUBTYPE_YUY2);
    // The first interval serves as the default frame duration. Without one it is 333333 units of
    // 100 ns, about 30 frames per second.
    CMediaType type = MakeVideoType(format.subtype, FORMAT_VideoInfo, format.width, format.height, yuy2 ? 16 : 24,
                                    format.intervals.empty() ? 333333 : format.intervals[0]);
    if (!yuy2)
        type.SetVariableSize();
    return type;
}

class VirtualCameraFilter;

// Each pin has its own thread and its own copy of the frame, but the current format belongs to the
// filter: setting it through one pin also changes what the other proposes.
class VirtualCameraPin : public CBaseOutputPin, public IKsPropertySet, public IAMStreamConfig {
public:
    VirtualCameraPin(VirtualCameraFilter* filter, CCritSec* lock, HRESULT* result, const wchar_t* name,
                     const GUID& category);
    ~VirtualCameraPin() override;

    // IUnknown arrives through several bases; the macro gives them one set of methods that forward
    // to the object's owner.
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // IKsPropertySet
    HRESULT STDMETHODCALLTYPE Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override {
        return E_PROP_SET_UNSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size,
                                  DWORD* returned) override;
    HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

    // IAMStreamConfig
    HRESULT STDMETHODCALLTYPE SetFormat(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE GetFormat(AM_MEDIA_TYPE** type) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT STDMETHODCALLTYPE GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

private:
    static unsigned __stdcall ThreadMain(void* self);
    void Stream();

    // A plain pointer, not a counted reference: the filter owns its pins, and a reference back
    // would keep both alive for good.
    VirtualCameraFilter* const m_camera;
    const GUID m_category;
    UniqueKernelHandle m_stop;   // set to end the streaming thread
    UniqueKernelHandle m_thread; // the streaming thread while active
    Bytes m_frame;               // the frame being streamed; fixed while active
    DWORD m_periodMs = 33;
};

// Holds what the pins share (configuration, current type, record) and answers the camera's control
// interfaces. The two control interfaces run through common helpers, told apart by a kind number
// and a property count.
class VirtualCameraFilter : public CBaseFilter, public IAMVideoControl, public IAMVideoProcAmp, public IKsControl {
public:
    VirtualCameraFilter(const VirtualCameraConfig& config, REFCLSID clsid)
        : CBaseFilter(L"Virtual camera", nullptr, &m_interfaceLock, clsid), m_config(config), m_cameraControl(this) {
        HRESULT hr = S_OK;
        m_capture.reset(new VirtualCameraPin(this, &m_interfaceLock, &hr, L"Capture", PIN_CATEGORY_CAPTURE));
        if (m_config.previewPin) {
            m_preview.reset(new VirtualCameraPin(this, &m_interfaceLock, &hr, L"Preview", PIN_CATEGORY_PREVIEW));
        }
        // The configuration must name an existing format: at() throws std::out_of_range for a bad
        // index, and so for an empty format list.
        m_current = CameraType(m_config.formats.at(m_config.initialFormat));
        m_config.record->InstanceCreated();
    }
    ~VirtualCameraFilter() override {
        // The pins go first, while the members their threads use still exist, and the record hears
        // of the end only after both are gone.
        m_capture.reset();
        m_preview.reset();
        m_config.record->InstanceDestroyed();
    }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IAMVideoControl))
            return GetInterface(static_cast<IAMVideoControl*>(this), out);
        if (IsEqualIID(iid, IID_IAMVideoProcAmp))
            return GetInterface(static_cast<IAMVideoProcAmp*>(this), out);
        if (IsEqualIID(iid, IID_IAMCameraControl))
            return GetInterface(&m_cameraControl, out);
        if (IsEqualIID(iid, IID_IKsControl)) {
            // Several bases carry an IUnknown, so a direct cast would be ambiguous; going through
            // IKsControl selects the pointer with that interface's method table.
            return GetInterface(static_cast<IUnknown*>(static_cast<IKsControl*>(this)), out);
        }
        return CBaseFilter::NonDelegatingQueryInterface(iid, out);
    }

    int GetPinCount() override { return m_preview ? 2 : 1; }
    CBasePin* GetPin(int index) override {
        if (index == 0)
            return m_capture.get();
        // Without a preview pin this returns null, in step with the pin count of 1. The filter
        // keeps ownership of the pins it returns.
        if (index == 1)
            return m_preview.get();
        return nullptr;
    }

    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override {
        HRESULT hr = CBaseFilter::Run(start);
        if (SUCCEEDED(hr))
            m_config.record->Ran();
        return hr;
    }

    // A live source cannot cue data while paused.
    HRESULT STDMETHODCALLTYPE GetState(DWORD milliseconds, FILTER_STATE* state) override {
        HRESULT hr = CBaseFilter::GetState(milliseconds, state);
        // VFW_S_CANT_CUE is a success code; it tells the graph not to wait for a first frame while
        // paused. Failures of the base class pass through unchanged.
        if (SUCCEEDED(hr) && *state == State_Paused)
            hr = VFW_S_CANT_CUE;
        return hr;
    }

    // IAMVideoControl
    HRESULT STDMETHODCALLTYPE GetCaps(IPin*, LONG* flags) override {
        if (!flags)
            return E_POINTER;
        *flags = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMode(IPin*, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMode(IPin*, LONG* mode) override {
        if (!mode)
            return E_POINTER;
        *mode = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentActualFrameRate(IPin*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMaxAvailableFrameRate(IPin*, LONG, SIZE, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFrameRateList(IPin*, LONG index, SIZE, LONG* size, LONGLONG** rates) override {
        if (!size)
            return E_POINTER;
        // The index refers to the configured formats, in the same order as GetStreamCaps lists
        // them.
        if (index < 0 || index >= static_cast<LONG>(m_config.formats.size()))
            return E_INVALIDARG;
        const std::vector<LONGLONG>& intervals = m_config.formats[index].intervals;
        *size = static_cast<LONG>(intervals.size());
        // A null `rates` asks for the count alone. Otherwise the array comes from the COM task
        // allocator, and the caller frees it with CoTaskMemFree.
        if (!rates)
            return S_OK;
        *rates = static_cast<LONGLONG*>(CoTaskMemAlloc(intervals.size() * sizeof(LONGLONG)));
        if (!*rates)
            return E_OUTOFMEMORY;
        std::memcpy(*rates, intervals.data(), intervals.size() * sizeof(LONGLONG));
        return S_OK;
    }

    // IAMVideoProcAmp (kind 0) and IAMCameraControl (kind 1) share their shape.
    HRESULT Range(long property, long* minimum, long* maximum, long* step, long* value, long* flags, long count) {
        if (!minimum || !maximum || !step || !value || !flags)
            return E_POINTER;
        // Valid properties run from 0 to count - 1: 0 to 13 for kind 0 and 0 to 6 for kind 1.
        if (property < 0 || property >= count)
            return E_PROP_ID_UNSUPPORTED;
        *minimum = m_config.controlMinimum;
        *maximum = m_config.controlMaximum;
        *step = 1;
        *value = 0;
        *flags = 1; // auto allowed
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRange(long property, long* minimum, long* maximum, long* step, long* value,
                                       long* flags) override {
        return Range(property, minimum, maximum, step, value, flags, 14);
    }
    HRESULT STDMETHODCALLTYPE Set(long property, long value, long flags) override {
        return SetControl(0, property, value, flags, 14);
    }
    HRESULT STDMETHODCALLTYPE Get(long property, long* value, long* flags) override {
        return GetControl(0, property, value, flags, 14);
    }

    HRESULT SetControl(int kind, long property, long value, long flags, long count) {
        if (property < 0 || property >= count)
            return E_PROP_ID_UNSUPPORTED;
        // Both limits are allowed values. A value outside them is refused and never reaches the
        // record; the flags are stored as given.
        if (value < m_config.controlMinimum || value > m_config.controlMaximum)
            return E_INVALIDARG;
        m_config.record->SetControl(kind, property, value, flags);
        return S_OK;
    }
    HRESULT GetControl(int kind, long property, long* value, long* flags, long count) {
        if (!value || !flags)
            return E_POINTER;
        if (property < 0 || property >= count)
            return E_PROP_ID_UNSUPPORTED;
        // A control that was never set reads as value 0 with flag 1, the same default that Range
        // reports.
        if (!m_config.record->GetControl(kind, property, value, flags)) {
            *value = 0;
            *flags = 1;
        }
        return S_OK;
    }

    // IAMCameraControl has the method names and signatures of IAMVideoProcAmp, so one override
    // would serve both; a member object gives it slots of its own.
    class CameraControl : public IAMCameraControl {
    public:
        explicit CameraControl(VirtualCameraFilter* owner) : m_owner(owner) {}
        // Queries and counts go to the filter's owner, so this interface shares the filter's
        // identity and lifetime. With a count of its own, a client could hold this pointer after
        // the filter had been destroyed.
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
            return m_owner->GetOwner()->QueryInterface(iid, out);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return m_owner->GetOwner()->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return m_owner->GetOwner()->Release(); }
        HRESULT STDMETHODCALLTYPE GetRange(long property, long* minimum, long* maximum, long* step, long* value,
                                           long* flags) override {
            return m_owner->Range(property, minimum, maximum, step, value, flags, 7);
        }
        HRESULT STDMETHODCALLTYPE Set(long property, long value, long flags) override {
            return m_owner->SetControl(1, property, value, flags, 7);
        }
        HRESULT STDMETHODCALLTYPE Get(long property, long* value, long* flags) override {
            return m_owner->GetControl(1, property, value, flags, 7);
        }

    private:
        VirtualCameraFilter* const m_owner;
    };

    // IKsControl
    NTSTATUS STDMETHODCALLTYPE KsProperty(PKSPROPERTY property, ULONG propertyLength, PVOID data, ULONG dataLength,
                                          ULONG* returned) override {
        // The length is checked before any field of the property is read.
        if (!property || propertyLength < sizeof(KSPROPERTY))
            return E_INVALIDARG;
        if (returned)
            *returned = 0;
        if (property->Flags & KSPROPERTY_TYPE_SET) {
            // A null buffer is accepted only with length 0, which records an empty value.
            if (!data && dataLength)
                return E_POINTER;
            m_config.record->KsPropertySet(property->Set, property->Id, static_cast<const BYTE*>(data), dataLength);
            return S_OK;
        }
        if (property->Flags & KSPROPERTY_TYPE_GET) {
            if (!data)
                return E_POINTER;
            std::vector<BYTE> value;
            // The result is not needed: for a property never set, `value` stays empty and the
            // resize fills it with zeros. The resize also fits a stored value to the request, so 4
            // stored bytes read with a length of 8 come back followed by 4 zeros.
            m_config.record->KsPropertyGet(property->Set, property->Id, &value);
            value.resize(dataLength);
            std::memcpy(data, value.data(), dataLength);
            if (returned)
                *returned = dataLength;
            return S_OK;
        }
        return E_INVALIDARG;
    }
    NTSTATUS STDMETHODCALLTYPE KsMethod(PKSMETHOD, ULONG, PVOID, ULONG, ULONG*) override { return E_NOTIMPL; }
    NTSTATUS STDMETHODCALLTYPE KsEvent(PKSEVENT, ULONG, PVOID, ULONG, ULONG*) override { return E_NOTIMPL; }

    // --- used by the pins, under the interface lock ---
    const VirtualCameraConfig& Config() const { return m_config; }
    CMediaType& Current() { return m_current; }

    // The fixture frame of a size; empty when there is none.
    Bytes Frame(LONG width, LONG height) {
        // A pattern "bars" at 640 by 480 gives "bars-640x480.jpg".
        std::wstring name = m_config.pattern + L"-" + std::to_wstring(width) + L"x" + std::to_wstring(height) + L".jpg";
        std::wstring folder =
            m_config.fixtureDirectory.empty() ? SourcePath(L"tests/fixtures/camera/") : m_config.fixtureDirectory;
        if (!folder.empty() && folder.back() != L'\\')
            folder += L'\\';
        // Binary mode matters: in text mode the Windows runtime would translate line ends and
        // could stop early, which would damage the JPEG data.
        std::ifstream file((folder + name).c_str(), std::ios::binary);
        if (!file)
            return Bytes();
        return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Subtype and size must match exactly, sign included: a height of -480 does not match 480. The
    // frame interval is not compared.
    bool Offers(const GUID& subtype, LONG width, LONG height) const {
        for (const VirtualCameraFormat& f : m_config.formats) {
            if (IsEqualGUID(f.subtype, subtype) && f.width == width && f.height == height)
                return true;
        }
        return false;
    }
    VirtualCameraRecord& Record() { return *m_config.record; }

private:
    CCritSec m_interfaceLock;
    VirtualCameraConfig m_config;
    CMediaType m_current; // guarded by m_interfaceLock
    CameraControl m_cameraControl;
    std::unique_ptr<VirtualCameraPin> m_capture;
    std::unique_ptr<VirtualCameraPin> m_preview;
};

// --- pin ------------------------------------------------------------------------------------

VirtualCameraPin::VirtualCameraPin(VirtualCameraFilter* filter, CCritSec* lock, HRESULT* result, const wchar_t* name,
                                   const GUID& category)
    : CBaseOutputPin(L"Virtual camera pin", filter, lock, result, name), m_camera(filter), m_category(category) {}

// Covers a pin destroyed while its thread is still held. After Inactive the handle is empty and
// there is nothing left to stop.
VirtualCameraPin::~VirtualCameraPin() {
    if (m_thread) {
        SetEvent(m_stop.Get());
        WaitForSingleObject(m_thread.Get(), 10000);
    }
}

HRESULT VirtualCameraPin::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IKsPropertySet))
        return GetInterface(static_cast<IKsPropertySet*>(this), out);
    if (IsEqualIID(iid, IID_IAMStreamConfig))
        return GetInterface(static_cast<IAMStreamConfig*>(this), out);
    return CBaseOutputPin::NonDelegatingQueryInterface(iid, out);
}

HRESULT VirtualCameraPin::CheckMediaType(const CMediaType* type) {
    LONG width = 0, height = 0;
    // Only MJPG connects, as the frames come from JPEG files. YUY2 formats can be listed and set
    // through IAMStreamConfig, but a connection with them is refused.
    if (!type || !IsEqualGUID(type->majortype, MEDIATYPE_Video) || !IsEqualGUID(type->subtype, MEDIASUBTYPE_MJPG) ||
        !VideoInfoSize(*type, &width, &height)) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (!m_camera->Offers(MEDIASUBTYPE_MJPG, width, height))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT VirtualCameraPin::SetMediaType(const CMediaType* type) {
    HRESULT hr = CBaseOutputPin::SetMediaType(type);
    // The agreed type becomes the current one, so GetFormat then reports what the connection uses.
    if (SUCCEEDED(hr))
        m_camera->Current() = *type;
    return hr;
}

HRESULT VirtualCameraPin::GetMediaType(int position, CMediaType* type) {
    if (!type)
        return E_POINTER;
    if (position < 0)
        return E_INVALIDARG;
    // Only the current type is proposed. Listing all formats here would let the peer connect with
    // another one than SetFormat had chosen.
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = m_camera->Current();
    return S_OK;
}

HRESULT VirtualCameraPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    LONG width = 0, height = 0;
    if (!VideoInfoSize(m_mt, &width, &height))
        return E_UNEXPECTED;
    // Frames are copied in whole: no prefix, no alignment.
    request->cbAlign = 1;
    request->cbPrefix = 0;
    // Three bytes per pixel leave ample room for a JPEG: 640 x 480 gives 921600 bytes. Stream
    // skips a frame that would still not fit.
    return RequestBuffers(allocator, request, 3, width * height * 3);
}

HRESULT VirtualCameraPin::Active() {
    // The base class goes first, so that its failure leaves no event or thread behind.
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    LONG width = 0, height = 0;
    REFERENCE_TIME interval = 0;
    VideoInfoSize(m_mt, &width, &height, &interval);
    // Frame and period are set before the thread starts, because it reads them without a lock;
    // they must not change until Inactive has waited for it. If no fixture has this size the frame
    // is empty, and the thread runs but sends nothing.
    m_frame = m_camera->Frame(width, height);
    // Intervals count 100 ns units, so 333333 becomes 33 ms. Periods outside 5 to 100 ms fall back
    // to 33: an interval of 2000000 gives 200 ms and is therefore sent every 33 ms.
    m_periodMs = static_cast<DWORD>(interval / 10000);
    if (m_periodMs < 5 || m_periodMs > 100)
        m_periodMs = 33;
    // The event must exist before the thread, which waits on it at once. It is manual reset, so a
    // stop stays set, and it is new for each activation, so an earlier stop does not carry over.
    m_stop.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    m_thread.Reset(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &VirtualCameraPin::ThreadMain, this, 0, nullptr)));
    return m_thread ? S_OK : E_FAIL;
}

HRESULT VirtualCameraPin::Inactive() {
    // The stop is set before the base class call, so that a thread released from its wait for a
    // buffer finds it on its next round and ends instead of trying again.
    if (m_stop)
        SetEvent(m_stop.Get());
    // Decommitting releases a streaming thread that waits for a buffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (m_thread) {
        // This wait has to follow the base class call: before it, the thread could still be
        // blocked waiting for a buffer.
        WaitForSingleObject(m_thread.Get(), 10000);
        m_thread.Reset();
    }
    return hr;
}

unsigned __stdcall VirtualCameraPin::ThreadMain(void* self) {
    // Deliver runs downstream code on this thread, so COM must be up here for as long as it
    // streams.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    static_cast<VirtualCameraPin*>(self)->Stream();
    CoUninitialize();
    return 0;
}

void VirtualCameraPin::Stream() {
    // One wait serves as both frame timer and stop check: a timeout means the next frame is due,
    // anything else ends the loop. Each `continue` below comes back to this wait, so a paused
    // graph or a failing allocator does not make the thread spin. Delivery time adds to the
    // period, so the real rate is somewhat lower than the nominal one.
    while (WaitForSingleObject(m_stop.Get(), m_periodMs) == WAIT_TIMEOUT) {
        // A live source delivers only while running.
        if (m_camera->State() != State_Running || m_frame.empty())
            continue;
        // Declared inside the loop so that the reference is dropped each round, before the next
        // wait, and the buffer can be used again.
        ComPointer<IMediaSample> sample;
        if (FAILED(GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0)) || !sample)
            continue;
        BYTE* data = nullptr;
        if (SUCCEEDED(sample->GetPointer(&data)) && sample->GetSize() >= static_cast<long>(m_frame.size())) {
            std::memcpy(data, m_frame.data(), m_frame.size());
            // The buffer is larger than the JPEG, so the true length tells the receiver where the
            // data ends.
            sample->SetActualDataLength(static_cast<long>(m_frame.size()));
            // Each JPEG decodes without its neighbours, so each sample is a sync point.
            sample->SetSyncPoint(TRUE);
            // Null times leave the sample without time stamps; a DirectShow renderer draws such a
            // sample on arrival instead of waiting for the clock.
            sample->SetTime(nullptr, nullptr);
            Deliver(sample);
        }
    }
}

// Reports the pin's category, the one property it has. The DirectShow capture graph builder reads
// it to tell capture pins from preview pins.
HRESULT VirtualCameraPin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) {
    if (!IsEqualGUID(set, AMPROPSETID_Pin))
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (!data || size < sizeof(GUID))
        return E_UNEXPECTED;
    std::memcpy(data, &m_category, sizeof(GUID));
    if (returned)
        *returned = sizeof(GUID);
    return S_OK;
}

HRESULT VirtualCameraPin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
    if (!IsEqualGUID(set, AMPROPSETID_Pin))
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (support)
        *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

HRESULT VirtualCameraPin::SetFormat(AM_MEDIA_TYPE* type) {
    if (!type)
        return E_POINTER;
    LONG width = 0, height = 0;
    if (!IsEqualGUID(type->majortype, MEDIATYPE_Video) || !VideoInfoSize(*type, &width, &height)) {
        return VFW_E_INVALIDMEDIATYPE;
    }
    if (!m_camera->Offers(type->subtype, width, height))
        return VFW_E_INVALIDMEDIATYPE;
    // With acceptsMjpegSwitch off, the camera still lists its MJPG formats but refuses to switch
    // to them. Refused requests are not recorded.
    if (IsEqualGUID(type->subtype, MEDIASUBTYPE_MJPG) && !m_camera->Config().acceptsMjpegSwitch) {
        return VFW_E_INVALIDMEDIATYPE;
    }
    // The lock covers the connection check and the change together, so that the type cannot be
    // replaced halfway through a connection made under the same lock.
    CritSecGuard guard(m_pLock);
    if (IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    m_camera->Current() = *type;
    m_camera->Record().FormatSet(*type);
    return S_OK;
}

HRESULT VirtualCameraPin::GetFormat(AM_MEDIA_TYPE** type) {
    if (!type)
        return E_POINTER;
    // SetFormat may replace the current type, so it is copied under the lock. The caller owns the
    // copy and frees it with DeleteMediaType.
    CritSecGuard guard(m_pLock);
    *type = CreateMediaType(&m_camera->Current());
    return *type ? S_OK : E_OUTOFMEMORY;
}

// Callers allocate the `caps` buffer of GetStreamCaps by this size; that method writes a whole
// structure and is given no length to check.
HRESULT VirtualCameraPin::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size)
        return E_POINTER;
    *count = static_cast<int>(m_camera->Config().formats.size());
    *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

HRESULT VirtualCameraPin::GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) {
    if (!type || !caps)
        return E_POINTER;
    const auto& formats = m_camera->Config().formats;
    // S_FALSE passes SUCCEEDED and leaves `type` unset, so a caller must compare with S_OK before
    // using the outputs.
    if (index < 0 || index >= static_cast<int>(formats.size()))
        return S_FALSE;
    const VirtualCameraFormat& f = formats[index];
    const CMediaType made = CameraType(f);
    *type = CreateMediaType(&made);
    if (!*type)
        return E_OUTOFMEMORY;
    auto* scc = reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(caps);
    std::memset(scc, 0, sizeof(*scc));
    scc->guid = FORMAT_VideoInfo;
    // Smallest and largest sizes are equal, as a format has one fixed size with no scaling or
    // cropping.
    scc->InputSize = scc->MinOutputSize = scc->MaxOutputSize = {f.width, f.height};
    scc->MinCroppingSize = scc->MaxCroppingSize = {f.width, f.height};
    scc->OutputGranularityX = scc->OutputGranularityY = 1;
    LONGLONG shortest = 333333, longest = 333333;
    for (size_t i = 0; i < f.intervals.size(); ++i) {
        // The first interval always replaces the default: {400000, 666666} gives 400000 and
        // 666666, where a plain comparison would keep 333333 as the shortest. An empty list keeps
        // 333333 for both.
        if (i == 0 || f.intervals[i] < shortest)
            shortest = f.intervals[i];
        if (i == 0 || f.intervals[i] > longest)
            longest = f.intervals[i];
    }
    scc->MinFrameInterval = shortest;
    scc->MaxFrameInterval = longest;
    // A nominal rate of 12 bits per pixel at 30 frames per second, whatever the intervals: 640 x
    // 480 gives 110592000.
    scc->MinBitsPerSecond = scc->MaxBitsPerSecond = static_cast<LONG>(f.width * f.height * 12 * 30);
    return S_OK;
}

} // namespace

HRESULT CreateVirtualCamera(const VirtualCameraConfig& config, REFCLSID clsid, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto* filter = new (std::nothrow) VirtualCameraFilter(config, clsid);
    if (!filter)
        return E_OUTOFMEMORY;
    // The temporary reference keeps the filter alive during the query. Releasing it leaves the
    // client's reference alone, or destroys the filter if the interface was refused.
    filter->NonDelegatingAddRef();
    HRESULT hr = filter->NonDelegatingQueryInterface(iid, out);
    filter->NonDelegatingRelease();
    return hr;
}

} // namespace TestSupport
