/*
 * Takes RGB32 samples off a DirectShow stream and passes their pixels to a callback instead of
 * drawing them. CheckMediaType admits a type by its GUIDs, SetMediaType keeps the type with its
 * bitmap header, and DoRenderSample works out the frame size from that header for each sample. The
 * nested Control sets the window and the callback and copies out the stored type. The callback has
 * a lock of its own, apart from m_InterfaceLock, which is held while the type is replaced or
 * copied.
 */
#include "renderer/CD2DVideoRender.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/Log.h"

const wchar_t kRendererFriendlyName[] = L"VEXO Video Render For Pellatix Pro";

namespace {
// The registered pin names no particular subtype; CheckMediaType narrows it to RGB32.
const AMOVIESETUP_MEDIATYPE kSetupMediaType = {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL};
}

const AMOVIESETUP_PIN g_RendererSetupPin = {
    const_cast<LPWSTR>(L"Input"), TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kSetupMediaType};

// With this merit the graph builder does not pick the filter by itself; a program has to add it by
// class identifier.
const AMOVIESETUP_FILTER g_RendererSetupFilter = {&CLSID_D2DVideoRender, kRendererFriendlyName, MERIT_DO_NOT_USE, 1,
                                                  &g_RendererSetupPin};

CUnknown* CD2DVideoRender::CreateInstance(IUnknown* outer, HRESULT* result) {
    HRESULT local = S_OK;
    // The constructor gets a valid pointer even when the caller wants no result.
    if (!result)
        result = &local;
    CD2DVideoRender* filter = new (std::nothrow) CD2DVideoRender(outer, result);
    if (!filter) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    return filter;
}

CD2DVideoRender::CD2DVideoRender(IUnknown* outer, HRESULT* result)
    : CBaseVideoRenderer(CLSID_D2DVideoRender, kRendererFriendlyName, outer, result) {}

CD2DVideoRender::~CD2DVideoRender() = default;

HRESULT CD2DVideoRender::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    // The control is a member of the filter, so the reference taken here counts on the filter's
    // owner.
    if (IsEqualIID(iid, __uuidof(IVideoRendererControl))) {
        return GetInterface(static_cast<IVideoRendererControl*>(&m_control), out);
    }
    return CBaseVideoRenderer::NonDelegatingQueryInterface(iid, out);
}

HRESULT CD2DVideoRender::CheckMediaType(const CMediaType* type) {
    if (!type)
        return E_POINTER;
    if (!IsEqualGUID(*type->Type(), MEDIATYPE_Video))
        return E_FAIL;
    if (!IsEqualGUID(*type->Subtype(), MEDIASUBTYPE_RGB32))
        return E_FAIL;
    if (!IsEqualGUID(*type->FormatType(), FORMAT_VideoInfo) && !IsEqualGUID(*type->FormatType(), FORMAT_VideoInfo2)) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CD2DVideoRender::SetMediaType(const CMediaType* type) {
    if (!type)
        return E_POINTER;
    CritSecGuard guard(m_InterfaceLock);

    // The header is read only from a format block that is large enough to hold it.
    const BYTE* format = type->Format();
    const ULONG length = type->FormatLength();
    const BYTE* header = nullptr;
    if (IsEqualGUID(*type->FormatType(), FORMAT_VideoInfo)) {
        if (format && length >= sizeof(VIDEOINFOHEADER))
            header = format + offsetof(VIDEOINFOHEADER, bmiHeader);
    } else if (IsEqualGUID(*type->FormatType(), FORMAT_VideoInfo2)) {
        if (format && length >= sizeof(VIDEOINFOHEADER2))
            header = format + offsetof(VIDEOINFOHEADER2, bmiHeader);
    }
    if (!header)
        return E_INVALIDARG;
    BITMAPINFOHEADER bmi;
    // Copied out rather than cast, so nothing is assumed about the alignment of the format block.
    std::memcpy(&bmi, header, sizeof(bmi));
    // Only the plain 40-byte header passes; the longer V4 and V5 headers are refused.
    if (bmi.biSize != sizeof(BITMAPINFOHEADER))
        return E_INVALIDARG;

    // The type is stored first because this step can fail; m_bmi then still holds its former
    // value.
    HRESULT hr = m_mediaType.Set(*type);
    if (FAILED(hr))
        return hr;
    m_bmi = bmi;
    return S_OK;
}

HRESULT CD2DVideoRender::StartStreaming() {
    // Each start of streaming may log one short sample again.
    m_shortSampleLogged = false;
    HWND window = m_hwnd;
    if (window)
        ShowWindowAsync(window, SW_SHOW);
    return CBaseVideoRenderer::StartStreaming();
}

HRESULT CD2DVideoRender::DoRenderSample(IMediaSample* sample) {
    BYTE* pixels = nullptr;
    HRESULT hr = sample->GetPointer(&pixels);
    if (FAILED(hr))
        return hr;

    ComPointer<ISampleGrabberCB> callback;
    {
        // Copying the pointer lets the lock go before BufferCB runs, so SetCallback need not wait
        // for a frame in progress.
        CritSecGuard guard(m_callbackLock);
        callback = m_callback;
    }
    if (!callback)
        return S_OK;

    // One frame of 32-bit pixels, bottom-up or top-down; never more than the sample holds.
    const LONGLONG width = m_bmi.biWidth;
    // A negative height marks a top-down picture: 1920 by -1080 gives 1920 * 1080 * 4 = 8294400
    // bytes. The height is widened first, so even the smallest LONG has an absolute value.
    const LONGLONG height = std::llabs(static_cast<LONGLONG>(m_bmi.biHeight));
    const LONGLONG frameBytes = width * height * 4;
    if (!pixels || width <= 0 || height == 0 || frameBytes > sample->GetActualDataLength()) {
        // A failed delivery stops most sources until the graph stops, which would end the live
        // picture over one bad sample: this one is dropped, and the stream goes on.
        if (!m_shortSampleLogged.exchange(true)) {
            LOG_AT_HERE("sample of %ld bytes is shorter than a frame of %lld bytes: dropped",
                        sample->GetActualDataLength(), frameBytes);
        }
        return S_OK;
    }
    // The callback gets the computed frame size, not the sample's length, and its result becomes
    // the result of the rendering.
    return callback->BufferCB(0.0, pixels, static_cast<LONG>(frameBytes));
}

// Asking the owner keeps one COM identity: from the control a caller reaches the same interfaces
// as from the filter, or from the outer object when aggregated.
HRESULT CD2DVideoRender::Control::QueryInterface(REFIID iid, void** out) {
    return m_filter->GetOwner()->QueryInterface(iid, out);
}

ULONG CD2DVideoRender::Control::AddRef() {
    return m_filter->GetOwner()->AddRef();
}

ULONG CD2DVideoRender::Control::Release() {
    return m_filter->GetOwner()->Release();
}

HRESULT CD2DVideoRender::Control::SetVideoWindow(HWND window) {
    // Null is no window either, so a window once set can be replaced but not cleared.
    if (!IsWindow(window))
        return E_INVALIDARG;
    m_filter->m_hwnd = window;
    return S_OK;
}

HRESULT CD2DVideoRender::Control::Reserved1(LONG) {
    return S_OK;
}

HRESULT CD2DVideoRender::Control::Reserved2() {
    return S_OK;
}

HRESULT CD2DVideoRender::Control::SetCallback(ISampleGrabberCB* callback) {
    CritSecGuard guard(m_filter->m_callbackLock);
    m_filter->m_callback = callback;
    return S_OK;
}

HRESULT CD2DVideoRender::Control::GetMediaType(AM_MEDIA_TYPE* type) {
    if (!type)
        return E_POINTER;
    // The lock keeps SetMediaType from replacing the type halfway through the copy.
    CritSecGuard guard(m_filter->m_InterfaceLock);
    return CopyMediaType(type, &m_filter->m_mediaType);
}
