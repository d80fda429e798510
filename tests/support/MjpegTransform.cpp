/*
 * Turns MJPG video into RGB32 inside a DirectShow graph, one frame in and one frame out, on the
 * thread that calls Receive. The input pin passes each accepted sample to Transform, which decodes
 * it to packed 3-byte pixels, expands these into a buffer of the output pin and delivers it. The
 * output type is derived from the input's, so the input must be connected first. End of stream and
 * flushes go from the input pin straight to the output pin.
 */
#include "tests/support/MjpegTransform.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/ComPointer.h"
#include "media/JpegDecoder.h"
#include "platform/BaseFilter.h"
#include "platform/BaseInputPin.h"
#include "platform/BaseOutputPin.h"
#include "tests/support/PinBuffers.h"
#include "tests/support/VideoTypes.h"

namespace TestSupport {

namespace {

// Shared by all filters of the process and never set back, so a test should compare the values
// before and after.
LONG g_decodeFailures = 0;

// The frame size of a FORMAT_VideoInfo block that can be decoded into a bitmap.
bool VideoSize(const AM_MEDIA_TYPE& type, LONG* width, LONG* height, REFERENCE_TIME* interval) {
    // Refusing heights of 0 and below also rules out top-down types, so Transform can rely on
    // bottom-up rows.
    return VideoInfoSize(type, width, height, interval) && *width > 0 && *height > 0;
}

class MjpegTransformFilter;

class MjpegInputPin : public CBaseInputPin {
public:
    MjpegInputPin(MjpegTransformFilter* filter, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;

private:
    // Not owned: the filter owns its pins and outlives them.
    MjpegTransformFilter* const m_transform;
};

class RgbOutputPin : public CBaseOutputPin {
public:
    RgbOutputPin(MjpegTransformFilter* filter, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    MjpegTransformFilter* const m_transform;
};

class MjpegTransformFilter : public CBaseFilter {
public:
    explicit MjpegTransformFilter(REFCLSID clsid) : CBaseFilter(L"MJPG to RGB32", nullptr, &m_interfaceLock, clsid) {
        HRESULT hr = S_OK;
        m_input.reset(new MjpegInputPin(this, &m_interfaceLock, &hr));
        m_output.reset(new RgbOutputPin(this, &m_interfaceLock, &hr));
    }
    ~MjpegTransformFilter() override {
        // The pins point to the filter and its lock, so they are destroyed while both still exist.
        m_input.reset();
        m_output.reset();
    }
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override {
        if (index == 0)
            return m_input.get();
        if (index == 1)
            return m_output.get();
        return nullptr;
    }

    MjpegInputPin* Input() { return m_input.get(); }
    RgbOutputPin* Output() { return m_output.get(); }

    // Decodes one MJPG frame into a new RGB32 sample (bottom-up rows) and delivers it.
    HRESULT Transform(IMediaSample* in) {
        LONG width = 0, height = 0;
        if (!VideoSize(m_input->CurrentMediaType(), &width, &height, nullptr))
            return VFW_E_NOT_CONNECTED;
        BYTE* data = nullptr;
        HRESULT hr = in->GetPointer(&data);
        if (FAILED(hr))
            return hr;
        const long length = in->GetActualDataLength();

        // Three bytes per pixel, 921,600 for 640 x 480. The buffer is kept between frames, so
        // frames of the same size need no new allocation.
        m_bgr.resize(static_cast<size_t>(width) * height * 3);
        JpegDecoderState state;
        std::memset(&state, 0, sizeof(state)); // the decoder picks its kernels on first use
        int decodedWidth = 0, decodedHeight = 0;
        // The decoded size must equal the connected one, because the copy below steps through
        // m_bgr by the connected width and height.
        if (DecodeJpegFrame(static_cast<int>(length), data, m_bgr.data(), static_cast<int>(m_bgr.size()), &decodedWidth,
                            &decodedHeight, 1, &state) != 0 ||
            decodedWidth != width || decodedHeight != height) {
            InterlockedIncrement(&g_decodeFailures);
            return S_OK; // a broken frame is dropped; the stream goes on
        }

        ComPointer<IMediaSample> out;
        // Fetched only after a successful decode, so a dropped frame takes no output buffer.
        hr = m_output->GetDeliveryBuffer(out.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* pixels = nullptr;
        const long needed = width * height * 4;
        if (SUCCEEDED(out->GetPointer(&pixels)) && out->GetSize() >= needed) {
            for (LONG y = 0; y < height; ++y) {
                const BYTE* src = m_bgr.data() + static_cast<size_t>(y) * width * 3;
                // Flips the picture: with height 480, decoded row 0 goes to row 479 of the output
                // and row 479 to row 0.
                BYTE* dst = pixels + static_cast<size_t>(height - 1 - y) * width * 4;
                for (LONG x = 0; x < width; ++x) {
                    // The three colour bytes keep their order and only the spacing changes: pixel
                    // 2 is read from offset 6 and written to offset 8, with its fourth byte filled
                    // with 0xFF.
                    dst[4 * x + 0] = src[3 * x + 0];
                    dst[4 * x + 1] = src[3 * x + 1];
                    dst[4 * x + 2] = src[3 * x + 2];
                    dst[4 * x + 3] = 0xFF;
                }
            }
            out->SetActualDataLength(needed);
            // Each MJPG frame is decoded without reference to others, so every output frame is a
            // valid starting point.
            out->SetSyncPoint(TRUE);
            REFERENCE_TIME start = 0, stop = 0;
            if (SUCCEEDED(in->GetTime(&start, &stop))) {
                out->SetTime(&start, &stop);
            } else {
                // Buffers are reused, so without this an untimed frame could carry the times of an
                // earlier one.
                out->SetTime(nullptr, nullptr);
            }
            hr = m_output->Deliver(out);
        } else {
            hr = E_UNEXPECTED;
        }
        return hr;
    }

private:
    CCritSec m_interfaceLock;
    std::unique_ptr<MjpegInputPin> m_input;
    std::unique_ptr<RgbOutputPin> m_output;
    std::vector<BYTE> m_bgr; // used on the streaming thread only
};

MjpegInputPin::MjpegInputPin(MjpegTransformFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseInputPin(L"MJPG input", filter, lock, result, L"XForm In"), m_transform(filter) {}

HRESULT MjpegInputPin::CheckMediaType(const CMediaType* type) {
    LONG width = 0, height = 0;
    if (!type || !IsEqualGUID(type->majortype, MEDIATYPE_Video) || !IsEqualGUID(type->subtype, MEDIASUBTYPE_MJPG) ||
        !VideoSize(*type, &width, &height, nullptr)) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

HRESULT MjpegInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Compares with S_OK and not with FAILED, so that a success code such as S_FALSE, by which a
    // pin declines a sample, also ends here without a decode.
    if (hr != S_OK)
        return hr;
    return m_transform->Transform(sample);
}

// No frame is queued in the filter: Transform delivers before Receive returns, so the end can be
// passed on at once and still follows the last frame.
HRESULT MjpegInputPin::EndOfStream() {
    return m_transform->Output()->DeliverEndOfStream();
}

HRESULT MjpegInputPin::BeginFlush() {
    // The input pin enters its flush before downstream is told, so new samples are turned away
    // first. EndFlush goes the other way round, so that downstream is ready again before the input
    // takes a sample.
    HRESULT hr = CBaseInputPin::BeginFlush();
    m_transform->Output()->DeliverBeginFlush();
    return hr;
}

HRESULT MjpegInputPin::EndFlush() {
    m_transform->Output()->DeliverEndFlush();
    return CBaseInputPin::EndFlush();
}

RgbOutputPin::RgbOutputPin(MjpegTransformFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseOutputPin(L"RGB32 output", filter, lock, result, L"XForm Out"), m_transform(filter) {}

// Offers one type, at position 0, with the size and frame interval of the connected input. Before
// that connection there is nothing to offer.
HRESULT RgbOutputPin::GetMediaType(int position, CMediaType* type) {
    if (!type)
        return E_POINTER;
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    LONG width = 0, height = 0;
    REFERENCE_TIME interval = 0;
    if (!m_transform->Input()->IsConnected() ||
        !VideoSize(m_transform->Input()->CurrentMediaType(), &width, &height, &interval)) {
        return VFW_E_NOT_CONNECTED;
    }
    *type = MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, width, height, 32, interval);
    return S_OK;
}

HRESULT RgbOutputPin::CheckMediaType(const CMediaType* type) {
    // Compares with the type offered at this moment. Only the major type, subtype and size must
    // agree; a different frame interval is accepted.
    CMediaType offered;
    if (GetMediaType(0, &offered) != S_OK)
        return VFW_E_NOT_CONNECTED;
    LONG width = 0, height = 0, ourWidth = 0, ourHeight = 0;
    if (!type || !IsEqualGUID(type->majortype, MEDIATYPE_Video) || !IsEqualGUID(type->subtype, MEDIASUBTYPE_RGB32) ||
        !VideoSize(*type, &width, &height, nullptr) || !VideoSize(offered, &ourWidth, &ourHeight, nullptr) ||
        width != ourWidth || height != ourHeight) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

HRESULT RgbOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    LONG width = 0, height = 0;
    if (!VideoSize(m_mt, &width, &height, nullptr))
        return E_UNEXPECTED;
    // Four bytes per pixel, 1,228,800 for 640 x 480: the same size that Transform needs, which
    // fails with E_UNEXPECTED on a smaller buffer.
    return RequestBuffers(allocator, request, 2, width * height * 4);
}

} // namespace

HRESULT CreateMjpegTransform(REFCLSID clsid, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto* filter = new (std::nothrow) MjpegTransformFilter(clsid);
    if (!filter)
        return E_OUTOFMEMORY;
    // Holds the new filter during the query. If the interface is not supported, the release below
    // drops the last reference and frees the filter; otherwise the caller's reference remains.
    filter->NonDelegatingAddRef();
    HRESULT hr = filter->NonDelegatingQueryInterface(iid, out);
    filter->NonDelegatingRelease();
    return hr;
}

LONG MjpegTransformDecodeFailures() {
    // Exchanges 0 for 0, which reads the counter atomically while a streaming thread may be
    // raising it.
    return InterlockedCompareExchange(&g_decodeFailures, 0, 0);
}

} // namespace TestSupport
