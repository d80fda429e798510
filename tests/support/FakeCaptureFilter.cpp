/*
 * Builds an in-memory DirectShow capture filter from a plain configuration and wraps it in a
 * moniker, so that device code can run against it without hardware. CreateFakeCaptureMoniker makes
 * the filter, the filter makes its pins, and EnumPins hands out an enumerator over them.
 * Capabilities come from the capture pin and frame intervals from the filter, both indexed into
 * the same format list. The capture pin points into the filter's copy of the configuration, so the
 * filter must outlive it.
 */
#include "tests/support/FakeCaptureFilter.h"

#include <cstring>

#include "tests/support/VideoTypes.h"

namespace TestSupport {

namespace {

// The signature's commas sit inside its own parentheses, so the preprocessor takes the whole
// declaration as one argument.
#define FAKE_NOTIMPL(signature)                                                                                        \
    HRESULT STDMETHODCALLTYPE signature override {                                                                     \
        return E_NOTIMPL;                                                                                              \
    }

// Starts at one reference, owned by whoever calls new, and deletes the object at zero. Add and
// Drop have names of their own so that each derived class can route the AddRef and Release of its
// interfaces to this single count.
class RefCounted {
protected:
    // Virtual because Drop deletes through this base and must run the derived destructor.
    virtual ~RefCounted() = default;
    ULONG Add() { return static_cast<ULONG>(InterlockedIncrement(&m_count)); }
    ULONG Drop() {
        // Kept in a local because the member no longer exists after the delete.
        LONG n = InterlockedDecrement(&m_count);
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }

private:
    LONG m_count = 1;
};

class FakePin : public IPin, public IKsPropertySet, public IAMStreamConfig, private RefCounted {
public:
    // Keeps pointers into the configuration and copies only the category. A null configuration
    // leaves m_formats null, and QueryInterface then refuses IAMStreamConfig, which is how the
    // preview pin differs from the capture pin.
    FakePin(IBaseFilter* owner, const GUID& category, const FakeCaptureConfig* config)
        : m_owner(owner), m_category(category), m_formats(config ? &config->formats : nullptr), m_config(config) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // IUnknown is answered through IPin each time, since COM compares objects by that pointer
        // and the bases lie at different addresses.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPin))
            *out = static_cast<IPin*>(this);
        else if (IsEqualIID(iid, IID_IKsPropertySet))
            *out = static_cast<IKsPropertySet*>(this);
        else if (IsEqualIID(iid, IID_IAMStreamConfig) && m_formats)
            *out = static_cast<IAMStreamConfig*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
    ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

    // IPin
    FAKE_NOTIMPL(Connect(IPin*, const AM_MEDIA_TYPE*))
    FAKE_NOTIMPL(ReceiveConnection(IPin*, const AM_MEDIA_TYPE*))
    FAKE_NOTIMPL(Disconnect())
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
        if (pin)
            *pin = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override {
        info->pFilter = m_owner; // weak: the filter outlives its pins in these tests
        // The caller owns the reference in pFilter and has to release it.
        if (info->pFilter)
            info->pFilter->AddRef();
        info->dir = PINDIR_OUTPUT;
        wcscpy_s(info->achName, L"Out");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* dir) override {
        *dir = PINDIR_OUTPUT;
        return S_OK;
    }
    FAKE_NOTIMPL(QueryId(LPWSTR*))
    FAKE_NOTIMPL(QueryAccept(const AM_MEDIA_TYPE*))
    FAKE_NOTIMPL(EnumMediaTypes(IEnumMediaTypes**))
    FAKE_NOTIMPL(QueryInternalConnections(IPin**, ULONG*))
    FAKE_NOTIMPL(EndOfStream())
    FAKE_NOTIMPL(BeginFlush())
    FAKE_NOTIMPL(EndFlush())
    FAKE_NOTIMPL(NewSegment(REFERENCE_TIME, REFERENCE_TIME, double))

    // IKsPropertySet
    FAKE_NOTIMPL(Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD))
    HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size,
                                  DWORD* returned) override {
        // The pin category is the one property that can be read; it tells the capture pin from the
        // preview pin.
        if (!IsEqualGUID(set, AMPROPSETID_Pin) || id != AMPROPERTY_PIN_CATEGORY)
            return E_PROP_ID_UNSUPPORTED;
        if (size < sizeof(GUID))
            return E_UNEXPECTED;
        std::memcpy(data, &m_category, sizeof(GUID));
        if (returned)
            *returned = sizeof(GUID);
        return S_OK;
    }
    FAKE_NOTIMPL(QuerySupported(REFGUID, DWORD, DWORD*))

    // IAMStreamConfig
    FAKE_NOTIMPL(SetFormat(AM_MEDIA_TYPE*))
    FAKE_NOTIMPL(GetFormat(AM_MEDIA_TYPE**))
    HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int* count, int* size) override {
        // Counted before the delay, so a test can see a read that is still in progress. The
        // counter is shared between copies of the configuration, and the interlocked add keeps it
        // right when reads come from several threads.
        InterlockedIncrement(m_config->capabilityReads.get());
        if (m_config->readDelayMs)
            Sleep(m_config->readDelayMs);
        *count = static_cast<int>(m_formats->size());
        *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override {
        // S_FALSE marks the end of the list: with two formats, indexes 0 and 1 give types and
        // index 2 gives S_FALSE.
        if (index < 0 || index >= static_cast<int>(m_formats->size()))
            return S_FALSE;
        const FakeFormat& f = (*m_formats)[index];
        // YUY2 gets 16 bits per pixel and other subtypes 24. The first interval listed is used;
        // with none, 333333 units of 100 ns, about 30 frames a second.
        CMediaType made = MakeVideoType(f.subtype, f.formatType, f.width, f.height,
                                        IsEqualGUID(f.subtype, MEDIASUBTYPE_YUY2) ? 16 : 24,
                                        f.intervals.empty() ? 333333 : f.intervals.front());
        // CreateMediaType allocates a separate copy, which the caller frees, so the local type can
        // go at return.
        made.SetVariableSize();
        *type = CreateMediaType(&made);
        std::memset(caps, 0, sizeof(VIDEO_STREAM_CONFIG_CAPS));
        return S_OK;
    }

private:
    IBaseFilter* m_owner;
    GUID m_category;
    const std::vector<FakeFormat>* m_formats;
    const FakeCaptureConfig* m_config;
};

class FakePinEnum : public IEnumPins, private RefCounted {
public:
    // Holds a reference of its own on each pin, so the list stays valid even after the filter has
    // released its pins.
    explicit FakePinEnum(const std::vector<IPin*>& pins) : m_pins(pins) {
        for (IPin* p : m_pins)
            p->AddRef();
    }
    ~FakePinEnum() override {
        for (IPin* p : m_pins)
            p->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumPins)) {
            *out = static_cast<IEnumPins*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
    ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override {
        // Hands out up to count pins, each with a reference for the caller. With two pins left and
        // three asked for, it gives two, sets fetched to 2 and returns S_FALSE.
        ULONG n = 0;
        while (n < count && m_next < m_pins.size()) {
            pins[n] = m_pins[m_next++];
            pins[n]->AddRef();
            ++n;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        // The position may pass the end; Next then finds nothing until Reset.
        m_next += count;
        return m_next <= m_pins.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        m_next = 0;
        return S_OK;
    }
    FAKE_NOTIMPL(Clone(IEnumPins**))

private:
    std::vector<IPin*> m_pins;
    size_t m_next = 0;
};

class FakeFilter : public IBaseFilter, public IPropertyBag, public IAMVideoControl, private RefCounted {
public:
    // The capture pin gets the address of m_config, the filter's copy, not of the caller's
    // argument. The preview pin goes in first, so code that takes the first pin without checking
    // its category gets that one. The initial reference of each pin belongs to the filter.
    explicit FakeFilter(const FakeCaptureConfig& config) : m_config(config) {
        if (m_config.withPreviewPinFirst)
            m_pins.push_back(new FakePin(this, PIN_CATEGORY_PREVIEW, nullptr));
        if (m_config.withCapturePin)
            m_pins.push_back(new FakePin(this, PIN_CATEGORY_CAPTURE, &m_config));
    }
    ~FakeFilter() override {
        for (IPin* p : m_pins)
            p->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // IMediaFilter and IPersist are bases of IBaseFilter, so one pointer serves them all.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IBaseFilter) || IsEqualIID(iid, IID_IMediaFilter) ||
            IsEqualIID(iid, IID_IPersist)) {
            *out = static_cast<IBaseFilter*>(this);
        } else if (IsEqualIID(iid, IID_IPropertyBag)) {
            *out = static_cast<IPropertyBag*>(this);
        } else if (IsEqualIID(iid, IID_IAMVideoControl) && m_config.withVideoControl) {
            *out = static_cast<IAMVideoControl*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
    ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

    // IBaseFilter
    FAKE_NOTIMPL(GetClassID(CLSID*))
    FAKE_NOTIMPL(Stop())
    FAKE_NOTIMPL(Pause())
    FAKE_NOTIMPL(Run(REFERENCE_TIME))
    FAKE_NOTIMPL(GetState(DWORD, FILTER_STATE*))
    FAKE_NOTIMPL(SetSyncSource(IReferenceClock*))
    FAKE_NOTIMPL(GetSyncSource(IReferenceClock**))
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** out) override {
        *out = new FakePinEnum(m_pins);
        // The enumerator's first reference passes to the caller.
        return S_OK;
    }
    FAKE_NOTIMPL(FindPin(LPCWSTR, IPin**))
    FAKE_NOTIMPL(QueryFilterInfo(FILTER_INFO*))
    FAKE_NOTIMPL(JoinFilterGraph(IFilterGraph*, LPCWSTR))
    FAKE_NOTIMPL(QueryVendorInfo(LPWSTR*))

    // IPropertyBag
    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        const std::wstring* text = nullptr;
        if (wcscmp(name, L"FriendlyName") == 0)
            text = &m_config.friendlyName;
        if (wcscmp(name, L"DevicePath") == 0)
            text = &m_config.devicePath;
        // A property configured as empty reads as missing, just like an unknown name.
        if (!text || text->empty())
            return E_INVALIDARG;
        value->vt = VT_BSTR;
        value->bstrVal = SysAllocString(text->c_str());
        return S_OK;
    }
    FAKE_NOTIMPL(Write(LPCOLESTR, VARIANT*))

    // IAMVideoControl
    FAKE_NOTIMPL(GetCaps(IPin*, LONG*))
    FAKE_NOTIMPL(SetMode(IPin*, LONG))
    FAKE_NOTIMPL(GetMode(IPin*, LONG*))
    FAKE_NOTIMPL(GetCurrentActualFrameRate(IPin*, LONGLONG*))
    FAKE_NOTIMPL(GetMaxAvailableFrameRate(IPin*, LONG, SIZE, LONGLONG*))
    HRESULT STDMETHODCALLTYPE GetFrameRateList(IPin*, LONG index, SIZE, LONG* size, LONGLONG** rates) override {
        // The index is the format's place in the list, the same numbering GetStreamCaps uses.
        if (index < 0 || index >= static_cast<LONG>(m_config.formats.size()))
            return E_INVALIDARG;
        const std::vector<LONGLONG>& intervals = m_config.formats[index].intervals;
        if (intervals.empty())
            return E_FAIL;
        *rates = static_cast<LONGLONG*>(CoTaskMemAlloc(intervals.size() * sizeof(LONGLONG)));
        // The block comes from the COM task allocator, so the caller frees it with CoTaskMemFree.
        std::memcpy(*rates, intervals.data(), intervals.size() * sizeof(LONGLONG));
        *size = static_cast<LONG>(intervals.size());
        return S_OK;
    }

private:
    FakeCaptureConfig m_config;
    std::vector<IPin*> m_pins;
};

} // namespace

// The moniker takes a reference of its own, so the Release here leaves it as the owner; if making
// it fails, the same Release deletes the filter.
HRESULT CreateFakeCaptureMoniker(const FakeCaptureConfig& config, IMoniker** moniker) {
    auto* filter = new FakeFilter(config);
    HRESULT hr = CreatePointerMoniker(static_cast<IBaseFilter*>(filter), moniker);
    filter->Release();
    return hr;
}

} // namespace TestSupport
