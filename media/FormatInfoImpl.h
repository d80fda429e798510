#pragma once
// FormatInfoImpl: one listed MJPG format of a camera, its media type and frame intervals.

#include <string>

#include "foundation/SharedObject.h"
#include "media/IFormatInfo.h"

class FormatInfoImpl : public IFormatInfo {
public:
    using Interfaces = InterfaceList<IFormatInfo>;

    // Takes a copy of `type`; takes ownership of `intervals` (CoTaskMemAlloc'd, may be null).
    FormatInfoImpl(const std::wstring& description, const AM_MEDIA_TYPE& type, LONGLONG* intervals, int intervalCount);
    virtual ~FormatInfoImpl();
    FormatInfoImpl(const FormatInfoImpl&) = delete;
    FormatInfoImpl& operator=(const FormatInfoImpl&) = delete;

    // Width and height from the format block; 0 x 0 when it has none.
    LONG Width() const;
    LONG Height() const;

    const std::wstring& STDMETHODCALLTYPE GetDescription() override;
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** out) override;
    HRESULT STDMETHODCALLTYPE GetFrameRate(int index, int* fps) override;
    int STDMETHODCALLTYPE GetSelectedFrameRateIndex() override;
    HRESULT STDMETHODCALLTYPE SelectFrameRate(int index) override;

    // "MJPG,<w> x <h>" for an MJPG type (the only kind the model keeps).
    static std::wstring FormatDescription(const AM_MEDIA_TYPE& type);

private:
    int m_selectedFrameRate = 0; // guarded by CameraModelLock()
    const std::wstring m_description;
    LONGLONG* m_intervals; // owned, CoTaskMemFree; never changes after construction
    const int m_intervalCount;
    AM_MEDIA_TYPE m_type = {}; // frame duration guarded by CameraModelLock()
    LONG m_width = 0;
    LONG m_height = 0;
};

// Strict order of formats by width, then height.
bool FormatSizeLess(const FormatInfoImpl* left, const FormatInfoImpl* right);
