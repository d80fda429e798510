#pragma once
// DeviceInfoImpl: one video capture device of the camera model. Its names and formats are
// read from the device on the first query that needs them, once.

#include <string>
#include <vector>

#include "foundation/SharedObject.h"
#include "media/FormatInfoImpl.h"
#include "media/IDeviceInfo.h"

class DeviceInfoImpl : public IDeviceInfo {
public:
    using Interfaces = InterfaceList<IDeviceInfo>;

    explicit DeviceInfoImpl(IMoniker* moniker);
    virtual ~DeviceInfoImpl() = default;

    HRESULT STDMETHODCALLTYPE GetMoniker(IMoniker** out) override;
    const std::wstring& STDMETHODCALLTYPE GetFriendlyName() override;
    const std::wstring& STDMETHODCALLTYPE GetDevicePath() override;
    int STDMETHODCALLTYPE GetWaveInId() override;
    int STDMETHODCALLTYPE GetFormatCount() override;
    int STDMETHODCALLTYPE GetSelectedFormatIndex() override;
    AM_MEDIA_TYPE* STDMETHODCALLTYPE GetSelectedMediaType() override;
    HRESULT STDMETHODCALLTYPE SelectFormat(int index) override;
    HRESULT STDMETHODCALLTYPE GetFormat(int index, IFormatInfo** out) override;
    HRESULT STDMETHODCALLTYPE SetTag(int value) override;
    int STDMETHODCALLTYPE GetTag() override;

    // The pin of `filter` whose pin category is `category`, whatever its direction.
    static HRESULT FindPinByCategory(IBaseFilter* filter, REFGUID category, IPin** out);
    static HRESULT GetPinCategory(IPin* pin, GUID* category);

private:
    // Reads the names and the formats once; a failed load is not repeated.
    HRESULT LoadProperties();
    HRESULT LoadFormats(IBaseFilter* filter, IPin* pin);
    void EnsureLoaded();

    bool m_loaded = false; // guarded by CameraModelLock()
    const ComPointer<IMoniker> m_moniker;
    std::wstring m_friendlyName; // written once by the load, under the lock
    std::wstring m_devicePath;   // written once by the load, under the lock
    int m_waveInId = 0;
    std::vector<ComPointer<FormatInfoImpl>> m_formats; // guarded by CameraModelLock()
    int m_selectedFormat = 0;                          // guarded by CameraModelLock()
    int m_tag = 0;                                     // guarded by CameraModelLock()
};
