// The stream's start and end, its frames, the MJPG frame pool and the decode thread.

#include "media/DShowPlay.h"

#include <dshow.h>
#include <mfapi.h>

#include <climits>
#include <new>
#include <utility>

#include "drawing/EngineNotification.h"
#include "foundation/FileHelpers.h"
#include "foundation/Log.h"
#include "media/Player.h"
#include "media/VideoFormatBlock.h"

namespace {

// Two buffers of width x height x 2 bytes hold the undecoded frames waiting for the decoder.
constexpr size_t kPoolBuffers = 2;
constexpr size_t kPoolBytesPerPixel = 2;
// How long a thread asked to end may take before that is logged as a fault.
constexpr DWORD kThreadEndWait = 5000;
// A file none of whose first this many MJPG frames decodes cannot be played: the user is told.
constexpr int kUndecodableFramesToTell = 5;

// The renderer's input subtype for a subtype the player delivers.
GUID RendererSubtype(const GUID& subtype) {
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB32))
        return MFVideoFormat_RGB32;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24))
        return MFVideoFormat_RGB24;
    // These DirectShow subtypes and Media Foundation's are the same four-character-code GUIDs.
    if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2) || IsEqualGUID(subtype, MEDIASUBTYPE_NV12) ||
        IsEqualGUID(subtype, MEDIASUBTYPE_MJPG))
        return subtype;
    return GUID_NULL;
}

bool IsRgbSubtype(const GUID& subtype) {
    return IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) ||
           IsEqualGUID(subtype, MEDIASUBTYPE_RGB555) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB565);
}

// A thread asked to end is always waited for: its handle and the engine it works on stay
// until it has ended. One that takes longer than it should is a fault and is logged.
void EndThread(UniqueKernelHandle& thread, const char* name) {
    if (!thread)
        return;
    if (WaitForSingleObject(thread.Get(), kThreadEndWait) != WAIT_OBJECT_0) {
        LOG_AT_HERE("%s thread did not end within %u ms; still waiting for it", name,
                    static_cast<unsigned>(kThreadEndWait));
        WaitForSingleObject(thread.Get(), INFINITE);
        LOG_AT_HERE("%s thread ended", name);
    }
    thread.Reset();
}

bool IsRunning(const UniqueKernelHandle& thread) {
    return thread && WaitForSingleObject(thread.Get(), 0) == WAIT_TIMEOUT;
}

} // namespace

HRESULT DShowPlay::OnStart(GUID subtype, int width, int height) {
    // An RGB frame with a positive height is stored bottom-up and is shown flipped; a top-down
    // one (negative height) and decoded MJPG frames are shown as they are. The flip of the file
    // played before is never kept.
    m_drawDevice.SetOutputFlip(FALSE, IsRgbSubtype(subtype) && height > 0);
    if (height < 0)
        height = height == INT_MIN ? 0 : -height;
    HRESULT hr = m_drawDevice.SetVideoSubtype(RendererSubtype(subtype));
    if (SUCCEEDED(hr))
        hr = SetVideoSize(width, height);
    m_frameWidth = width;
    m_frameHeight = height;

    CritSecGuard guard(m_poolLock);
    if (m_avi && width > 0 && height > 0) {
        const size_t capacity = static_cast<size_t>(width) * static_cast<size_t>(height) * kPoolBytesPerPixel;
        if (!m_pool.Make(kPoolBuffers, capacity))
            LOG_AT_HERE("no memory for the frame pool (%d x %d)", width, height);
    } else {
        m_pool.Free();
    }
    // Called inside PlayerOpen once the old graph is torn down and before the new one runs: its
    // first frames and its end can come before PlayerOpen returns, and are this file's from here
    // on. A failed open ignores frames again.
    m_duration = 0;
    PlayerGetDuration(&m_duration);
    m_resync = true;
    m_ended = false;
    m_decodeStop = false;
    m_playing = true;
    m_opened = true;
    return hr;
}

HRESULT DShowPlay::OnComplete() {
    if (m_playing)
        Notify(EngineNotification::PlaybackEnded, 0);
    m_ended = true;
    m_playing = false;
    m_seekPosition = 0;           // the next Play starts from the beginning
    SetEvent(m_clockEvent.Get()); // the clock thread sees the end at once and ends
    return S_OK;
}

bool DShowPlay::FrameIsDue(LONGLONG now, LONGLONG referenceCounter, LONGLONG frequency, double time,
                           double referenceTime) {
    if (frequency <= 0)
        return true;
    const double wall = static_cast<double>(now - referenceCounter) / static_cast<double>(frequency);
    const double media = time - referenceTime;
    return wall - media < 1.0;
}

HRESULT DShowPlay::OnSample(BYTE* buffer, long length, int width, int height, GUID, double time) {
    if (!m_opened)
        return S_OK;
    LARGE_INTEGER frequency = {}, now = {};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    if (m_resync.exchange(false)) {
        m_referenceCounter = now.QuadPart;
        m_referenceTime = time;
    }
    if (m_zeroTime.exchange(false))
        time = 0;
    m_sampleWidth = width;
    m_sampleHeight = height;
    EnsureClockThread();

    if (m_avi) {
        MjpegFramePool::PutResult result;
        size_t capacity;
        {
            CritSecGuard guard(m_poolLock);
            result = m_pool.Put(buffer, length > 0 ? static_cast<size_t>(length) : 0);
            capacity = m_pool.Capacity();
        }
        if (result == MjpegFramePool::PutResult::TooLarge)
            LOG_AT_HERE("MJPG frame of %ld bytes is larger than its buffer (%u bytes); dropped", length,
                        static_cast<unsigned>(capacity));
        EnsureDecodeThread();
        SetEvent(m_decodeEvent.Get());
        return S_OK;
    }

    // The frame must be of the size the stream started with and whole: the renderer reads that
    // many rows of `width` pixels.
    const int rows = height < 0 ? (height == INT_MIN ? 0 : -height) : height;
    if (width != m_frameWidth || rows != m_frameHeight || !MediaTypes::HoldsRgb32Frame(buffer, length, width, rows)) {
        if (!m_shortFrameLogged.exchange(true))
            LOG_AT_HERE("RGB32 frame of %ld bytes for %d x %d does not fit the stream's %d x %d; dropped", length,
                        width, height, m_frameWidth, m_frameHeight);
        return S_OK;
    }
    if (FrameIsDue(now.QuadPart, m_referenceCounter, frequency.QuadPart, time, m_referenceTime))
        return m_drawDevice.DrawFrame(buffer, static_cast<LONG>(width) * 4, 0, 0);
    m_resync = true; // late: the next frame becomes the reference
    return S_OK;
}

void DShowPlay::EnsureClockThread() {
    CritSecGuard guard(m_threadLock);
    if (!m_opened || IsRunning(m_clockThread))
        return;
    m_clockThread.Reset(); // one that has ended
    DWORD id = 0;
    m_clockThread.Reset(CreateThread(nullptr, 0, ClockThreadProc, this, 0, &id));
    if (m_clockThread)
        SetEvent(m_clockEvent.Get());
    else
        LOG_AT_HERE("clock thread not created, error %u", static_cast<unsigned>(GetLastError()));
}

void DShowPlay::EnsureDecodeThread() {
    CritSecGuard guard(m_threadLock);
    if (!m_opened || IsRunning(m_decodeThread))
        return;
    m_decodeThread.Reset();
    DWORD id = 0;
    m_decodeThread.Reset(CreateThread(nullptr, 0, DecodeThreadProc, this, 0, &id));
    if (!m_decodeThread)
        LOG_AT_HERE("decode thread not created, error %u", static_cast<unsigned>(GetLastError()));
}

void DShowPlay::StopWorkerThreads() {
    UniqueKernelHandle decode, clock;
    {
        CritSecGuard guard(m_threadLock);
        m_opened = false; // no frame starts a thread after this
        m_decodeStop = true;
        m_ended = true;
        decode = std::move(m_decodeThread);
        clock = std::move(m_clockThread);
    }
    SetEvent(m_decodeEvent.Get());
    SetEvent(m_clockEvent.Get());
    EndThread(decode, "decode");
    EndThread(clock, "clock");
}

DWORD WINAPI DShowPlay::DecodeThreadProc(void* parameter) {
    static_cast<DShowPlay*>(parameter)->DecodeThread();
    return 0;
}

void DShowPlay::DecodeThread() {
    // The size is taken once: a thread serves one file.
    const int width = m_sampleWidth;
    const int height = m_sampleHeight;
    while (!m_decodeStop) {
        WaitForSingleObject(m_decodeEvent.Get(), INFINITE);
        if (m_decodeStop)
            break;
        DecodeQueuedFrames(width, height);
    }
}

void DShowPlay::DecodeQueuedFrames(int width, int height) {
    CritSecGuard guard(m_playLock);
    const size_t pixels = static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0);
    if (m_rgb32.size() != pixels * 4) {
        try {
            m_rgb32.assign(pixels * 4, 0);
        } catch (const std::bad_alloc&) {
            m_rgb32.clear();
        }
    }
    while (!m_decodeStop) {
        MjpegFramePool::Buffer* frame;
        {
            CritSecGuard poolGuard(m_poolLock);
            frame = m_pool.TakeOldest();
        }
        if (!frame)
            break;
        if (m_decoder.Decode(frame->data.get(), frame->length, width, height) != 0) {
            // A damaged frame is skipped; the next one is shown.
            LOG_AT_HERE("MJPG frame of %u bytes could not be decoded; skipped", static_cast<unsigned>(frame->length));
            if (m_undecodedFrames >= 0 && ++m_undecodedFrames == kUndecodableFramesToTell)
                TellCannotPlay();
        } else {
            m_undecodedFrames = -1; // a frame showed: the file plays
            if (!m_rgb32.empty() && CopyRgb24ToRgba32(m_decoder.Pixels(), m_rgb32.data(), pixels) &&
                width == m_frameWidth && height == m_frameHeight)
                m_drawDevice.DrawFrame(m_rgb32.data(), static_cast<LONG>(width) * 4, 0, 0);
        }
        CritSecGuard poolGuard(m_poolLock);
        m_pool.Return(frame);
    }
}
