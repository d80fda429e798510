/*
 * Keeps a private copy of one media type with its array of frame intervals, and answers size, rate
 * and description queries from them. The size is read once, at construction. Choosing a frame rate
 * rewrites the duration inside the stored type, so copies handed out later carry that choice; the
 * camera model lock keeps the index and the type in step.
 */
#include "media/FormatInfoImpl.h"

#include <string>

#include "media/CameraModelLock.h"
#include "media/VideoFormatBlock.h"

// A null interval array forces the count to 0, so the range checks below refuse every index and
// the pointer is never read.
FormatInfoImpl::FormatInfoImpl(const std::wstring& description, const AM_MEDIA_TYPE& type, LONGLONG* intervals,
                               int intervalCount)
    : m_description(description), m_intervals(intervals), m_intervalCount(intervals ? intervalCount : 0) {
    // A constructor cannot return the failure, so the type is marked as having no format block
    // before its size is read.
    if (FAILED(CopyMediaType(&m_type, &type))) {
        m_type.formattype = GUID_NULL;
    }
    MediaTypes::GetFrameSize(m_type, &m_width, &m_height);
}

FormatInfoImpl::~FormatInfoImpl() {
    FreeMediaType(m_type);
    if (m_intervals)
        CoTaskMemFree(m_intervals);
}

LONG FormatInfoImpl::Width() const {
    return m_width;
}
LONG FormatInfoImpl::Height() const {
    return m_height;
}

const std::wstring& FormatInfoImpl::GetDescription() {
    return m_description;
}

HRESULT FormatInfoImpl::GetMediaType(AM_MEDIA_TYPE** out) {
    if (!out)
        return E_POINTER;
    CritSecGuard guard(CameraModelLock());
    *out = CreateMediaType(&m_type);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Intervals are in units of 100 ns and the division truncates: 333333 gives 30, 400001 gives 24.
HRESULT FormatInfoImpl::GetFrameRate(int index, int* fps) {
    if (!fps)
        return E_POINTER;
    if (index < 0 || index >= m_intervalCount)
        return E_INVALIDARG;
    // A driver that reports a zero interval gets rate 0 rather than a division by zero.
    LONGLONG interval = m_intervals[index];
    *fps = interval == 0 ? 0 : static_cast<int>(10000000LL / interval);
    return S_OK;
}

int FormatInfoImpl::GetSelectedFrameRateIndex() {
    CritSecGuard guard(CameraModelLock());
    return m_selectedFrameRate;
}

HRESULT FormatInfoImpl::SelectFrameRate(int index) {
    if (index < 0 || index >= m_intervalCount)
        return E_INVALIDARG;
    CritSecGuard guard(CameraModelLock());
    m_selectedFrameRate = index;
    // A type without a duration field still keeps the chosen index, and the call succeeds.
    if (REFERENCE_TIME* duration = MediaTypes::FrameDurationField(m_type)) {
        *duration = m_intervals[index];
    }
    return S_OK;
}

std::wstring FormatInfoImpl::FormatDescription(const AM_MEDIA_TYPE& type) {
    std::wstring text;
    if (IsEqualGUID(type.subtype, MEDIASUBTYPE_MJPG))
        text = L"MJPG,";
    LONG width = 0;
    LONG height = 0;
    if (IsEqualGUID(type.majortype, MEDIATYPE_Video) && MediaTypes::GetFrameSize(type, &width, &height)) {
        text += std::to_wstring(width) + L" x " + std::to_wstring(height);
    }
    return text;
}

// Equal sizes compare false both ways, as the standard sorting algorithms require.
bool FormatSizeLess(const FormatInfoImpl* left, const FormatInfoImpl* right) {
    if (left->Width() != right->Width())
        return left->Width() < right->Width();
    return left->Height() < right->Height();
}
