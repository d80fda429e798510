#pragma once
// TestSourceFilter: a push source for tests, built on the DirectShow base classes. Its output
// pin "Out" offers the media types it was made with; while the filter is active, a streaming
// thread of its own delivers the frames queued with QueueFrame (or one frame over and over),
// so that tests can push RGB32, YUY2 or RGB24 samples into a real filter graph.

#include <deque>
#include <vector>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "platform/BaseFilter.h"
#include "platform/BaseOutputPin.h"
#include "foundation/UniqueHandle.h"
#include "tests/support/VideoTypes.h"

namespace TestSupport {

class TestSourceFilter;

class TestSourcePin : public CBaseOutputPin {
public:
    TestSourcePin(TestSourceFilter* filter, CCritSec* lock, HRESULT* result);

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    TestSourceFilter* const m_source;
};

class TestSourceFilter : public CBaseFilter {
public:
    // A new filter offering `types` (in that order), with buffers of `bufferSize` bytes.
    // `out` receives the filter with one reference (release it through IBaseFilter).
    static HRESULT Create(const std::vector<CMediaType>& types, long bufferSize, TestSourceFilter** out);

    IPin* OutputPin();

    // Frames for the streaming thread; `stamped` false sends the sample without time stamps.
    // The sample's actual data length is the size of `data`.
    void QueueFrame(const std::vector<BYTE>& data, REFERENCE_TIME start = 0, REFERENCE_TIME stop = 0,
                    bool stamped = false);
    void QueueEndOfStream();
    // While set, the streaming thread sends `data` again and again, unstamped.
    void SetRepeatFrame(const std::vector<BYTE>& data);
    // BeginFlush and EndFlush downstream, from the calling thread.
    HRESULT Flush();

    // Counters of the streaming thread.
    LONG DeliveredCount() const;
    HRESULT LastDeliverResult() const;
    // Waits until every queued frame was handed downstream (delivered or refused).
    bool WaitUntilDrained(DWORD milliseconds) const;

    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override;

    const std::vector<CMediaType>& Types() const { return m_types; }
    long BufferSize() const { return m_bufferSize; }

private:
    struct Item {
        bool endOfStream = false;
        std::vector<BYTE> data;
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        bool stamped = false;
        bool queued = false; // from the queue, not the repeated frame
    };

    TestSourceFilter(const std::vector<CMediaType>& types, long bufferSize, HRESULT* result);
    ~TestSourceFilter() override;

    void StartThread();
    void StopThread();
    static DWORD WINAPI ThreadProc(void* self);
    void StreamLoop();
    bool NextItem(Item* item);
    void Send(const Item& item);

    CCritSec m_interfaceLock;
    TestSourcePin* m_pin = nullptr;
    const std::vector<CMediaType> m_types;
    const long m_bufferSize;

    mutable CCritSec m_queueLock;
    std::deque<Item> m_queue;          // guarded by m_queueLock
    std::vector<BYTE> m_repeat;        // guarded by m_queueLock
    bool m_repeating = false;          // guarded by m_queueLock
    LONG m_pending = 0;                // guarded by m_queueLock: queued and not yet handed over
    LONG m_delivered = 0;              // guarded by m_queueLock
    HRESULT m_lastResult = S_OK;       // guarded by m_queueLock
    UniqueKernelHandle m_wakeEvent;    // auto reset: work queued or stop asked
    UniqueKernelHandle m_drainedEvent; // manual reset: set while nothing is pending
    UniqueKernelHandle m_thread;       // guarded by m_interfaceLock
    volatile LONG m_stopThread = 0;
};

} // namespace TestSupport
