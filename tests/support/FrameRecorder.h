#pragma once
// FrameRecorder: an ISampleGrabberCB that records every frame handed to BufferCB (length,
// sample time, arrival tick and a few pixels) and keeps a copy of the last frame.

#include <vector>

#include <dshow.h>
#include <qedit.h>

#include "foundation/ComBase.h"
#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"

namespace TestSupport {

class FrameRecorder : public ComBase<QiList<ISampleGrabberCB, QiListNil>> {
public:
    struct Frame {
        double time = 0;
        long length = 0;
        DWORD firstPixel = 0;
        DWORD lastPixel = 0;
        ULONGLONG tick = 0;
    };

    FrameRecorder();
    ~FrameRecorder() override;

    HRESULT STDMETHODCALLTYPE SampleCB(double time, IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE BufferCB(double time, BYTE* buffer, long length) override;

    // What BufferCB returns from now on.
    void SetResult(HRESULT result);
    // How long each BufferCB call lasts from now on, as a slow consumer.
    void SetDelay(DWORD milliseconds);
    // Whether a BufferCB call is running right now.
    bool InsideCallback() const;
    size_t Count() const;
    std::vector<Frame> Frames() const;
    std::vector<BYTE> LastFrame() const;
    // Waits until at least `count` frames arrived; false after `milliseconds`.
    bool WaitForFrames(size_t count, DWORD milliseconds) const;

private:
    mutable CCritSec m_lock;
    size_t m_count = 0;          // guarded by m_lock
    std::vector<Frame> m_frames; // guarded by m_lock: the first frames only
    std::vector<BYTE> m_last;    // guarded by m_lock
    HRESULT m_result = S_OK;     // guarded by m_lock
    DWORD m_delay = 0;           // guarded by m_lock
    volatile LONG m_inside = 0;
    UniqueKernelHandle m_arrived; // auto reset: a frame arrived
};

// The reference count of `object`, read with an AddRef/Release pair.
ULONG RefCountOf(IUnknown* object);

} // namespace TestSupport
