/*
 * Takes frames on the grabber's thread and lets a test thread inspect them or wait for them.
 * BufferCB updates the records under m_lock, sleeps if a delay is set, then signals the event on
 * which WaitForFrames sleeps between its looks at the count.
 */
#include "tests/support/FrameRecorder.h"

#include <cstring>

namespace TestSupport {

namespace {
// Limits the per-frame records; beyond it the count and the last frame are still updated.
const size_t kMaxRecordedFrames = 4096;
}

FrameRecorder::FrameRecorder() {
    m_arrived.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

FrameRecorder::~FrameRecorder() = default;

HRESULT FrameRecorder::SampleCB(double, IMediaSample*) {
    return E_NOTIMPL;
}

HRESULT FrameRecorder::BufferCB(double time, BYTE* buffer, long length) {
    InterlockedIncrement(&m_inside);
    HRESULT result;
    DWORD delay;
    {
        CritSecGuard guard(m_lock);
        ++m_count;
        if (m_frames.size() < kMaxRecordedFrames) {
            Frame frame;
            frame.time = time;
            frame.length = length;
            frame.tick = GetTickCount64();
            // Both copies take 4 bytes, so shorter frames keep zeros. At length 4, firstPixel and
            // lastPixel are the same bytes.
            if (buffer && length >= 4) {
                std::memcpy(&frame.firstPixel, buffer, 4);
                std::memcpy(&frame.lastPixel, buffer + length - 4, 4);
            }
            m_frames.push_back(frame);
        }
        if (buffer && length > 0) {
            m_last.assign(buffer, buffer + length);
        } else {
            m_last.clear();
        }
        result = m_result;
        delay = m_delay;
    }
    // Sleeps outside the lock, so Count, Frames and the setters still work while InsideCallback
    // reports true.
    if (delay)
        Sleep(delay);
    InterlockedDecrement(&m_inside);
    SetEvent(m_arrived.Get());
    return result;
}

void FrameRecorder::SetResult(HRESULT result) {
    CritSecGuard guard(m_lock);
    m_result = result;
}

void FrameRecorder::SetDelay(DWORD milliseconds) {
    CritSecGuard guard(m_lock);
    m_delay = milliseconds;
}

bool FrameRecorder::InsideCallback() const {
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_inside), 0, 0) != 0;
}

size_t FrameRecorder::Count() const {
    CritSecGuard guard(m_lock);
    return m_count;
}

std::vector<FrameRecorder::Frame> FrameRecorder::Frames() const {
    CritSecGuard guard(m_lock);
    return m_frames;
}

std::vector<BYTE> FrameRecorder::LastFrame() const {
    CritSecGuard guard(m_lock);
    return m_last;
}

bool FrameRecorder::WaitForFrames(size_t count, DWORD milliseconds) const {
    // One signal can stand for several frames or for one already counted, so each wake-up checks
    // the count again and waits only for the time left.
    ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        if (Count() >= count)
            return true;
        ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        WaitForSingleObject(m_arrived.Get(), static_cast<DWORD>(deadline - now));
    }
}

ULONG RefCountOf(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

} // namespace TestSupport
