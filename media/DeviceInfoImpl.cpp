/*
 * Describes one camera: its name, its device path and the MJPG formats it offers, read from its
 * moniker on first use. The getters for these go through EnsureLoaded, which runs LoadProperties
 * once; that reads the property bag, binds a temporary capture filter, finds its capture pin and
 * lets LoadFormats build the sorted format list. The selected format is an index into that list,
 * and GetSelectedMediaType resolves it through GetFormat. Loading and the format and tag calls run
 * under CameraModelLock().
 */
#include "media/DeviceInfoImpl.h"

#include <algorithm>

#include "media/CameraModelLock.h"
#include "media/VideoFormatBlock.h"

namespace {

// A VARIANT that is cleared whatever path leaves the scope.
class ScopedVariant {
public:
    ScopedVariant() { VariantInit(&m_value); }
    ~ScopedVariant() { VariantClear(&m_value); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    VARIANT* operator&() { return &m_value; }
    void Clear() { VariantClear(&m_value); }
    // Any type but a string reads as empty; the pointer is valid only until Clear or the end of
    // the scope.
    const wchar_t* String() const { return m_value.vt == VT_BSTR && m_value.bstrVal ? m_value.bstrVal : L""; }

private:
    VARIANT m_value;
};

// CoTaskMemAlloc'd frame-interval array handed out by IAMVideoControl.
struct TaskMemory {
    LONGLONG* data = nullptr;
    ~TaskMemory() {
        if (data)
            CoTaskMemFree(data);
    }
    // Gives up ownership: the destructor then frees nothing.
    LONGLONG* Detach() {
        LONGLONG* d = data;
        data = nullptr;
        return d;
    }
};

// Changes a to z only, independent of the locale. Device paths pass through it so that
// OnDeviceChange can match them with a plain comparison whatever case the system reports.
std::wstring UpperCase(const std::wstring& text) {
    std::wstring upper(text);
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return upper;
}

} // namespace

DeviceInfoImpl::DeviceInfoImpl(IMoniker* moniker) : m_moniker(moniker) {}

HRESULT DeviceInfoImpl::GetMoniker(IMoniker** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_moniker)
        return E_FAIL;
    return CopyToOut(out, m_moniker);
}

// The result of LoadProperties is dropped, so a failed load shows only as empty strings and an
// empty format list.
void DeviceInfoImpl::EnsureLoaded() {
    CritSecGuard guard(CameraModelLock());
    if (!m_loaded)
        LoadProperties();
}

// The reference is used after the lock is left; that works because the string is written during
// the one load and not by the other methods here.
const std::wstring& DeviceInfoImpl::GetFriendlyName() {
    EnsureLoaded();
    return m_friendlyName;
}

const std::wstring& DeviceInfoImpl::GetDevicePath() {
    EnsureLoaded();
    return m_devicePath;
}

int DeviceInfoImpl::GetWaveInId() {
    EnsureLoaded();
    return m_waveInId;
}

int DeviceInfoImpl::GetFormatCount() {
    // EnsureLoaded enters the same lock again, so it must allow nested entry by one thread.
    // Holding it here keeps the load and the read together.
    CritSecGuard guard(CameraModelLock());
    EnsureLoaded();
    return static_cast<int>(m_formats.size());
}

int DeviceInfoImpl::GetSelectedFormatIndex() {
    CritSecGuard guard(CameraModelLock());
    EnsureLoaded();
    return m_selectedFormat;
}

AM_MEDIA_TYPE* DeviceInfoImpl::GetSelectedMediaType() {
    CritSecGuard guard(CameraModelLock());
    EnsureLoaded();
    ComPointer<IFormatInfo> format;
    // With no usable formats every index fails GetFormat's range check, and the caller gets null.
    if (FAILED(GetFormat(m_selectedFormat, format.ReleaseAndGetAddressOf())))
        return nullptr;
    AM_MEDIA_TYPE* type = nullptr;
    if (FAILED(format->GetMediaType(&type)))
        return nullptr;
    return type;
}

HRESULT DeviceInfoImpl::SelectFormat(int index) {
    CritSecGuard guard(CameraModelLock());
    EnsureLoaded();
    // A rejected index leaves the earlier selection in place.
    if (index < 0 || index >= static_cast<int>(m_formats.size()))
        return E_INVALIDARG;
    m_selectedFormat = index;
    return S_OK;
}

HRESULT DeviceInfoImpl::GetFormat(int index, IFormatInfo** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CritSecGuard guard(CameraModelLock());
    EnsureLoaded();
    if (index < 0 || index >= static_cast<int>(m_formats.size()))
        return E_INVALIDARG;
    *out = SafeAddRef<IFormatInfo>(m_formats[index].Get());
    return S_OK;
}

HRESULT DeviceInfoImpl::SetTag(int value) {
    // The tag does not come from the device, so neither tag method triggers a load.
    CritSecGuard guard(CameraModelLock());
    m_tag = value;
    return S_OK;
}

int DeviceInfoImpl::GetTag() {
    CritSecGuard guard(CameraModelLock());
    return m_tag;
}

// Called with CameraModelLock() held.
HRESULT DeviceInfoImpl::LoadProperties() {
    // Set before anything can fail, so a camera that cannot be read is not bound again on every
    // query.
    m_loaded = true;
    if (!m_moniker)
        return E_FAIL;

    ComPointer<IPropertyBag> bag;
    HRESULT hr = m_moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                          reinterpret_cast<void**>(bag.ReleaseAndGetAddressOf()));
    // A missing property bag costs only the name and path; the formats are still tried below.
    if (SUCCEEDED(hr) && bag) {
        ScopedVariant value;
        if (bag->Read(L"DevicePath", &value, nullptr) == S_OK) {
            m_devicePath = UpperCase(value.String());
        }
        // Frees the path's string and resets the type to empty before the same VARIANT receives
        // the next value.
        value.Clear();
        if (bag->Read(L"FriendlyName", &value, nullptr) == S_OK) {
            m_friendlyName = value.String();
        }
    }

    // An instance of the capture filter only for reading its formats.
    ComPointer<IBaseFilter> filter;
    hr = m_moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                 reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf()));
    if (FAILED(hr) || !filter)
        return FAILED(hr) ? hr : E_FAIL;
    ComPointer<IPin> pin;
    hr = FindPinByCategory(filter, PIN_CATEGORY_CAPTURE, pin.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    return LoadFormats(filter, pin);
}

HRESULT DeviceInfoImpl::GetPinCategory(IPin* pin, GUID* category) {
    ComPointer<IKsPropertySet> properties;
    HRESULT hr = pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(properties.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    DWORD returned = 0;
    hr = properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, category, sizeof(GUID), &returned);
    // A driver that succeeds but returns another size has not filled in a whole GUID.
    if (SUCCEEDED(hr) && returned != sizeof(GUID))
        hr = E_UNEXPECTED;
    return hr;
}

HRESULT DeviceInfoImpl::FindPinByCategory(IBaseFilter* filter, REFGUID category, IPin** out) {
    if (!filter || !out)
        return E_POINTER;
    *out = nullptr;
    ComPointer<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    pins->Reset();
    ComPointer<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        GUID found = GUID_NULL;
        // A pin that cannot tell its category is passed over, not treated as an error; the first
        // match wins.
        if (SUCCEEDED(GetPinCategory(pin, &found)) && IsEqualGUID(found, category)) {
            *out = SafeAddRef<IPin>(pin.Get());
            return S_OK;
        }
    }
    return E_FAIL;
}

// Called with CameraModelLock() held.
HRESULT DeviceInfoImpl::LoadFormats(IBaseFilter* filter, IPin* pin) {
    ComPointer<IAMStreamConfig> config;
    HRESULT hr = pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    int count = 0;
    int size = 0;
    hr = config->GetNumberOfCapabilities(&count, &size);
    if (FAILED(hr))
        return hr;
    // The capability record is a VIDEO_STREAM_CONFIG_CAPS (128 bytes) for a video pin; never
    // hand the driver less than that, whatever size it reported.
    std::vector<BYTE> caps(std::max<size_t>(static_cast<size_t>(std::max(size, 0)), sizeof(VIDEO_STREAM_CONFIG_CAPS)));

    ComPointer<IAMVideoControl> videoControl;
    // Optional: without this interface the pointer stays null and the formats are created with no
    // frame intervals.
    filter->QueryInterface(IID_IAMVideoControl, reinterpret_cast<void**>(videoControl.ReleaseAndGetAddressOf()));

    // The size last kept. Only neighbours are compared, so of 1920x1080, 1920x1080, 1280x720,
    // 1920x1080 the second is dropped and the fourth stays.
    LONG keptWidth = 0;
    LONG keptHeight = 0;
    GUID keptSubtype = GUID_NULL;
    for (int i = 0; i < count; ++i) {
        MediaTypes::OwnedMediaType type;
        // The call needs the capability buffer, but its contents are not used; a capability that
        // cannot be read is skipped.
        if (FAILED(config->GetStreamCaps(i, type.Receive(), caps.data())) || !type.Get())
            continue;
        if (!IsEqualGUID(type->subtype, MEDIASUBTYPE_MJPG))
            continue;
        if (!IsEqualGUID(type->majortype, MEDIATYPE_Video))
            continue;
        std::wstring description = FormatInfoImpl::FormatDescription(*type.Get());

        LONG width = 0;
        LONG height = 0;
        const bool sized = MediaTypes::GetFrameSize(*type.Get(), &width, &height);
        if (sized && IsEqualGUID(type->formattype, FORMAT_VideoInfo)) {
            // Unlike the branch below this one also compares the subtype, which it alone records:
            // the first FORMAT_VideoInfo type kept passes even right after a FORMAT_VideoInfo2
            // type of equal size.
            if (width == keptWidth && height == keptHeight && IsEqualGUID(type->subtype, keptSubtype))
                continue;
            keptSubtype = type->subtype;
            keptWidth = width;
            keptHeight = height;
        } else if (sized && IsEqualGUID(type->formattype, FORMAT_VideoInfo2)) {
            if (width == keptWidth && height == keptHeight)
                continue;
            keptWidth = width;
            keptHeight = height;
        }

        TaskMemory intervals;
        LONG intervalCount = 0;
        if (videoControl) {
            SIZE dimensions = {keptWidth, keptHeight};
            // The stream index must be the capability's own number i, not the position in
            // m_formats, since skipped entries make the two differ.
            if (FAILED(videoControl->GetFrameRateList(pin, i, dimensions, &intervalCount, &intervals.data))) {
                intervalCount = 0;
            }
        }
        // Keeps pointer and count consistent; an array that came with a negative count is still
        // freed by TaskMemory.
        if (!intervals.data || intervalCount < 0)
            intervalCount = 0;

        ComPointer<IFormatInfo> created;
        SharedObject<FormatInfoImpl>::Create(created.ReleaseAndGetAddressOf(), description, *type.Get(), intervals.data,
                                             static_cast<int>(intervalCount));
        if (created) {
            // From here the array is left to the new format object; had creation failed,
            // TaskMemory would free it at the end of this pass.
            intervals.Detach();
            m_formats.push_back(static_cast<FormatInfoImpl*>(created.Get()));
        }
    }

    // Stable, so formats that compare equal keep the driver's order.
    std::stable_sort(m_formats.begin(), m_formats.end(),
                     [](const ComPointer<FormatInfoImpl>& a, const ComPointer<FormatInfoImpl>& b) {
                         return FormatSizeLess(a.Get(), b.Get());
                     });

    LONG greatestWidth = 0;
    LONG greatestHeight = 0;
    for (size_t j = 0; j < m_formats.size(); ++j) {
        // Ends on the last index, so the default selection is the format that sorts highest.
        m_selectedFormat = static_cast<int>(j);
        // Width and height are tracked separately, so one format of 352x240 is enough to keep the
        // whole list, while 320x240 with 160x120 is cleared.
        greatestWidth = std::max(greatestWidth, m_formats[j]->Width());
        greatestHeight = std::max(greatestHeight, m_formats[j]->Height());
    }
    // Nothing above 320 x 240: a camera on a USB 1.x port, which the program cannot use.
    if (greatestWidth <= 320 && greatestHeight <= 240)
        m_formats.clear();
    return S_OK;
}
