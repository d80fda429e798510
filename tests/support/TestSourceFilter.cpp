/*
 * Sends frames queued by a test through one output pin on a streaming thread. The queueing methods
 * work on any thread: they change the state under m_queueLock and set the wake event. The thread
 * takes queued items in order, falls back to the repeat frame when the queue is empty, and records
 * the result of each delivery. Items may be queued before streaming; Pause starts the thread if
 * the filter was stopped and the pin is connected.
 */
#include "tests/support/TestSourceFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "tests/support/PinBuffers.h"
namespace TestSupport {

namespace {
// {6A0F3D2E-8B41-4C55-9E1A-3C7B2D9F0A11}
const CLSID CLSID_TestSourceFilter = {0x6A0F3D2E, 0x8B41, 0x4C55, {0x9E, 0x1A, 0x3C, 0x7B, 0x2D, 0x9F, 0x0A, 0x11}};
} // namespace

TestSourcePin::TestSourcePin(TestSourceFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseOutputPin(L"Test source pin", filter, lock, result, L"Out"), m_source(filter) {}

HRESULT TestSourcePin::CheckMediaType(const CMediaType* type) {
    if (!type)
        return E_POINTER;
    // Only a type equal to one the test supplied is accepted.
    for (const CMediaType& offered : m_source->Types()) {
        if (offered == *type)
            return S_OK;
    }
    return S_FALSE;
}

HRESULT TestSourcePin::GetMediaType(int position, CMediaType* type) {
    if (position < 0)
        return E_INVALIDARG;
    if (static_cast<size_t>(position) >= m_source->Types().size())
        return VFW_S_NO_MORE_ITEMS;
    return type->Set(m_source->Types()[position]);
}

HRESULT TestSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    return RequestBuffers(allocator, request, 2, m_source->BufferSize());
}

HRESULT TestSourceFilter::Create(const std::vector<CMediaType>& types, long bufferSize, TestSourceFilter** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = S_OK;
    auto* filter = new (std::nothrow) TestSourceFilter(types, bufferSize, &hr);
    if (!filter)
        return E_OUTOFMEMORY;
    // The constructor reports failure through hr. No reference has been given out at this point,
    // so the object is deleted directly.
    if (FAILED(hr)) {
        delete filter;
        return hr;
    }
    // The caller receives this one reference and has to release it.
    filter->NonDelegatingAddRef();
    *out = filter;
    return S_OK;
}

TestSourceFilter::TestSourceFilter(const std::vector<CMediaType>& types, long bufferSize, HRESULT* result)
    : CBaseFilter(L"Test source", nullptr, &m_interfaceLock, CLSID_TestSourceFilter), m_types(types),
      m_bufferSize(bufferSize) {
    m_wakeEvent.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // Manual reset and signalled from the start, because an empty queue counts as drained; every
    // waiter gets through until an item is queued.
    m_drainedEvent.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    m_pin = new (std::nothrow) TestSourcePin(this, &m_interfaceLock, result);
    if (!m_pin || !m_wakeEvent || !m_drainedEvent)
        *result = E_OUTOFMEMORY;
}

TestSourceFilter::~TestSourceFilter() {
    // The thread delivers through m_pin, so it must end before the pin is deleted.
    StopThread();
    delete m_pin;
}

IPin* TestSourceFilter::OutputPin() {
    return m_pin;
}

CBasePin* TestSourceFilter::GetPin(int index) {
    return index == 0 ? m_pin : nullptr;
}

void TestSourceFilter::QueueFrame(const std::vector<BYTE>& data, REFERENCE_TIME start, REFERENCE_TIME stop,
                                  bool stamped) {
    {
        CritSecGuard guard(m_queueLock);
        Item item;
        item.data = data;
        item.start = start;
        item.stop = stop;
        item.stamped = stamped;
        m_queue.push_back(std::move(item));
        ++m_pending;
        // Done under the same lock as the count. Otherwise Send could bring the count to zero and
        // set the event between the two steps, and the two would disagree.
        ResetEvent(m_drainedEvent.Get());
    }
    SetEvent(m_wakeEvent.Get());
}

void TestSourceFilter::QueueEndOfStream() {
    {
        CritSecGuard guard(m_queueLock);
        Item item;
        item.endOfStream = true;
        m_queue.push_back(std::move(item));
        // The end of the stream counts as an item too, so WaitUntilDrained also waits for its
        // delivery.
        ++m_pending;
        ResetEvent(m_drainedEvent.Get());
    }
    SetEvent(m_wakeEvent.Get());
}

void TestSourceFilter::SetRepeatFrame(const std::vector<BYTE>& data) {
    {
        CritSecGuard guard(m_queueLock);
        // Not added to m_pending: repeated frames do not keep WaitUntilDrained from returning.
        m_repeat = data;
        m_repeating = true;
    }
    SetEvent(m_wakeEvent.Get());
}

HRESULT TestSourceFilter::Flush() {
    HRESULT hr = m_pin->DeliverBeginFlush();
    // Called even if the first call failed, so downstream is not left in a flush; the first error
    // is the one returned.
    HRESULT end = m_pin->DeliverEndFlush();
    return FAILED(hr) ? hr : end;
}

LONG TestSourceFilter::DeliveredCount() const {
    CritSecGuard guard(m_queueLock);
    return m_delivered;
}

HRESULT TestSourceFilter::LastDeliverResult() const {
    CritSecGuard guard(m_queueLock);
    return m_lastResult;
}

bool TestSourceFilter::WaitUntilDrained(DWORD milliseconds) const {
    return WaitForSingleObject(m_drainedEvent.Get(), milliseconds) == WAIT_OBJECT_0;
}

HRESULT TestSourceFilter::Pause() {
    CritSecGuard guard(m_interfaceLock);
    // Has to be read before the base class changes the state. Pausing a running filter starts
    // nothing.
    bool starting = IsStopped();
    HRESULT hr = CBaseFilter::Pause();
    if (SUCCEEDED(hr) && starting && m_pin->IsConnected())
        StartThread();
    return hr;
}

HRESULT TestSourceFilter::Stop() {
    CritSecGuard guard(m_interfaceLock);
    // Decommitting the allocator (in the pin's Inactive) wakes a thread waiting for a buffer.
    HRESULT hr = CBaseFilter::Stop();
    StopThread();
    return hr;
}

void TestSourceFilter::StartThread() {
    if (m_thread.Get())
        return;
    InterlockedExchange(&m_stopThread, 0);
    m_thread.Reset(CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
}

void TestSourceFilter::StopThread() {
    if (!m_thread.Get())
        return;
    // Set before the event: a thread woken first could find the flag still clear and go back to
    // sleep.
    InterlockedExchange(&m_stopThread, 1);
    SetEvent(m_wakeEvent.Get());
    // The thread may be inside a downstream Receive: the graph stops the renderer first,
    // which lets it return.
    if (WaitForSingleObject(m_thread.Get(), 10000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the test source's streaming thread did not stop within 10 s";
        // After the failure is recorded the wait goes on without limit, because the thread still
        // uses this object.
        WaitForSingleObject(m_thread.Get(), INFINITE);
    }
    m_thread.Reset();
}

DWORD WINAPI TestSourceFilter::ThreadProc(void* self) {
    static_cast<TestSourceFilter*>(self)->StreamLoop();
    return 0;
}

bool TestSourceFilter::NextItem(Item* item) {
    for (;;) {
        // Looked at before the queue, so a stop leaves the remaining items queued and the next
        // start goes on with them.
        if (InterlockedCompareExchange(&m_stopThread, 0, 0))
            return false;
        {
            CritSecGuard guard(m_queueLock);
            if (!m_queue.empty()) {
                *item = std::move(m_queue.front());
                m_queue.pop_front();
                // Tells Send that this item was counted in m_pending; a repeated frame was not.
                item->queued = true;
                return true;
            }
            if (m_repeating) {
                *item = Item();
                item->data = m_repeat;
                return true;
            }
        }
        // A wake given after the lock was released is kept by the event, so an item added just
        // before this wait is not missed.
        WaitForSingleObject(m_wakeEvent.Get(), INFINITE);
    }
}

void TestSourceFilter::StreamLoop() {
    Item item;
    while (NextItem(&item)) {
        Send(item);
    }
}

void TestSourceFilter::Send(const Item& item) {
    HRESULT hr = S_OK;
    if (item.endOfStream) {
        hr = m_pin->DeliverEndOfStream();
    } else {
        ComPointer<IMediaSample> sample;
        hr = m_pin->GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
        if (SUCCEEDED(hr)) {
            BYTE* buffer = nullptr;
            sample->GetPointer(&buffer);
            long size = static_cast<long>(item.data.size());
            long room = sample->GetSize();
            // A frame larger than the buffer is cut: 100 bytes with room for 64 are delivered as
            // 64.
            if (size > room)
                size = room;
            if (size > 0)
                std::memcpy(buffer, item.data.data(), size);
            sample->SetActualDataLength(size);
            REFERENCE_TIME start = item.start, stop = item.stop;
            // Null pointers leave the sample without times, which lets a test send unstamped
            // frames.
            sample->SetTime(item.stamped ? &start : nullptr, item.stamped ? &stop : nullptr);
            hr = m_pin->Deliver(sample);
        }
    }
    // Taken only after the delivery, so a test can queue more while downstream holds the thread.
    CritSecGuard guard(m_queueLock);
    m_lastResult = hr;
    if (hr == S_OK && !item.endOfStream)
        ++m_delivered;
    // Failed and refused items are counted off as well: drained means that each item was tried,
    // not that it was accepted. LastDeliverResult and DeliveredCount tell the difference.
    if (item.queued && m_pending > 0 && --m_pending == 0)
        SetEvent(m_drainedEvent.Get());
    if (FAILED(hr)) {
        // A refused buffer (stopped, decommitted): do not spin while the filter stops.
        Sleep(1);
    }
}

} // namespace TestSupport
