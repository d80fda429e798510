/*
 * Stands in for the system's source reader, driven either by the test through Deliver or by a
 * thread of its own. Create builds a reader from the source and its attributes, starts that thread
 * if streaming is on and a callback was given, and enters the reader in a shared list that holds a
 * reference to it. ReadSample only counts a request; the answer comes later through the callback,
 * from Stream or from Deliver. Flush drops waiting requests and reports from a separate thread.
 * Reset empties the list, stops the streaming threads and waits for the flush threads, so it
 * belongs at the end of a test.
 */
#include "tests/support/FakeSourceReader.h"

#include <mfapi.h>
#include <mferror.h>

#include <process.h>

#include "foundation/ComPointer.h"
#include "media/CPreview.h"

namespace TestSupport {

namespace {

// Guards MadeList. As function-local statics, the lock, the list and the streaming switch come
// into being on first use, whatever the order in which other globals are set up.
CCritSec& MadeLock() {
    static CCritSec lock;
    return lock;
}

std::vector<ComPointer<FakeSourceReader>>& MadeList() {
    static std::vector<ComPointer<FakeSourceReader>> made;
    return made;
}

LONG& StreamingOn() {
    static LONG on = 0;
    return on;
}

// The native type of the source's first stream, as the system's reader starts with it.
ComPointer<IMFMediaType> NativeType(IMFMediaSource* source) {
    // Each call needs the object the one before it produced, so the first failure ends the chain.
    // The null returned then makes GetCurrentMediaType answer MF_E_INVALIDREQUEST.
    ComPointer<IMFPresentationDescriptor> presentation;
    ComPointer<IMFStreamDescriptor> stream;
    ComPointer<IMFMediaTypeHandler> handler;
    ComPointer<IMFMediaType> type;
    BOOL selected = FALSE;
    if (FAILED(source->CreatePresentationDescriptor(presentation.ReleaseAndGetAddressOf())) ||
        FAILED(presentation->GetStreamDescriptorByIndex(0, &selected, stream.ReleaseAndGetAddressOf())) ||
        FAILED(stream->GetMediaTypeHandler(handler.ReleaseAndGetAddressOf())) ||
        FAILED(handler->GetMediaTypeByIndex(0, type.ReleaseAndGetAddressOf())))
        return nullptr;
    return type;
}

FakeMicrophoneFormat FormatOf(IMFMediaType* type) {
    FakeMicrophoneFormat format;
    if (type) {
        type->GetGUID(MF_MT_SUBTYPE, &format.subtype);
        type->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &format.samplesPerSecond);
        type->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &format.channels);
        type->GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, &format.bitsPerSample);
    }
    return format;
}

struct FlushJob {
    FakeSourceReader* reader; // held by the job
    IMFSourceReaderCallback* callback;
    DWORD stream;
    LONG* completed;
};

unsigned __stdcall CompleteFlush(void* argument) {
    FlushJob* job = static_cast<FlushJob*>(argument);
    Sleep(150); // the real reader completes its flush well after the call
    // The counter lives inside the reader, so it must be raised while the job still holds its
    // reference.
    InterlockedIncrement(job->completed);
    // The job's own reference goes before the report, so that a reader let go once its flush
    // completed has no holder left but the list of made readers.
    IMFSourceReaderCallback* callback = job->callback;
    // The job only borrows the callback from the reader, whose destructor releases it. Without
    // this extra reference, the Release of the reader below could leave OnFlush calling a
    // destroyed object.
    callback->AddRef();
    job->reader->Release();
    callback->OnFlush(job->stream);
    callback->Release();
    delete job;
    return 0;
}

} // namespace

FakeSourceReader::FakeSourceReader(IMFSourceReaderCallback* callback, bool convertersDisabled,
                                   IMFMediaType* currentType)
    : m_callback(callback), m_currentType(currentType), m_format(FormatOf(currentType)),
      m_convertersDisabled(convertersDisabled) {
    if (m_callback)
        m_callback->AddRef();
}

FakeSourceReader::~FakeSourceReader() {
    StopStreaming();
    // The handles are closed without a wait, because the last Release may come from CompleteFlush
    // itself and that thread would then wait for its own end.
    for (HANDLE thread : m_flushThreads)
        CloseHandle(thread);
    if (m_callback)
        m_callback->Release();
}

ComPointer<FakeSourceReader> FakeSourceReader::OfFormat(const FakeMicrophoneFormat& format) {
    ComPointer<IMFMediaType> type;
    MakeMicrophoneType(format, type.ReleaseAndGetAddressOf());
    // With no callback, this reader never streams, its Flush starts no thread and Deliver returns
    // E_UNEXPECTED.
    return ComPointer<FakeSourceReader>(new FakeSourceReader(nullptr, true, type));
}

void FakeSourceReader::StreamSound(bool on) {
    InterlockedExchange(&StreamingOn(), on ? 1 : 0);
}

HRESULT FakeSourceReader::GetCurrentMediaType(DWORD stream, IMFMediaType** type) {
    if (!type)
        return E_POINTER;
    *type = nullptr;
    // The stream may be named by the "first audio" constant or by its index 0; both mean the same
    // stream here.
    if (stream != static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM) && stream != 0)
        return MF_E_INVALIDSTREAMNUMBER;
    if (!m_currentType)
        return MF_E_INVALIDREQUEST;
    // A copy, as the system's reader hands out: the caller may change it.
    ComPointer<IMFMediaType> copy;
    HRESULT hr = MFCreateMediaType(copy.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = m_currentType->CopyAllItems(copy);
    if (SUCCEEDED(hr))
        hr = CopyToOut(type, copy);
    return hr;
}

void FakeSourceReader::StartStreaming() {
    m_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Starts out set, since nothing is being delivered yet: HoldSound called before the first
    // sample returns at once.
    m_idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    m_streamThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, StreamProc, this, 0, nullptr));
}

// Joins the streaming thread; a second call does nothing, so both Reset and the destructor may
// call it. The wait includes an OnReadSample still running, so the caller must not hold a lock
// which that callback needs.
void FakeSourceReader::StopStreaming() {
    if (!m_streamThread)
        return;
    {
        CritSecGuard guard(m_streamLock);
        m_stopping = true;
    }
    // With no request waiting the thread sleeps without a time limit, so the flag alone would not
    // be noticed.
    SetEvent(m_wake);
    // The thread is never the one letting the reader go: the list of made readers holds it.
    WaitForSingleObject(m_streamThread, INFINITE);
    CloseHandle(m_streamThread);
    CloseHandle(m_wake);
    CloseHandle(m_idle);
    m_streamThread = nullptr;
    m_wake = nullptr;
    m_idle = nullptr;
}

// A reader that does not stream has nothing to hold and reports true. Nothing clears m_held again,
// so the hold lasts for the rest of the reader's life.
bool FakeSourceReader::HoldSound(DWORD timeoutMs) {
    if (!m_streamThread)
        return true;
    {
        CritSecGuard guard(m_streamLock);
        m_held = true;
    }
    // Held, the thread starts no delivery: only one it began before can still be under way.
    return WaitForSingleObject(m_idle, timeoutMs) == WAIT_OBJECT_0;
}

unsigned __stdcall FakeSourceReader::StreamProc(void* reader) {
    static_cast<FakeSourceReader*>(reader)->Stream();
    return 0;
}

void FakeSourceReader::Stream() {
    LARGE_INTEGER frequency = {}, start = {};
    QueryPerformanceFrequency(&frequency);
    bool started = false;
    LONGLONG next = 0; // the next sample's time on the reader's clock
    for (;;) {
        bool due = false;
        DWORD waitMs = INFINITE;
        {
            CritSecGuard guard(m_streamLock);
            if (m_stopping)
                return;
            if (m_pendingReads > 0 && !started) {
                // The reader's clock starts with the first sample asked for.
                QueryPerformanceCounter(&start);
                started = true;
            }
            if (m_pendingReads > 0 && !m_held) {
                // A sample is there once the real clock has passed its end.
                LARGE_INTEGER now = {};
                QueryPerformanceCounter(&now);
                // Counter ticks turned into 100 ns units: at 10,000,000 ticks a second, 25,000
                // ticks are 25,000 units, or 2.5 ms.
                const LONGLONG elapsed = (now.QuadPart - start.QuadPart) * 10000000 / frequency.QuadPart;
                const LONGLONG end = next + kStreamedSampleDuration;
                due = elapsed >= end;
                // Whole milliseconds plus one, so the thread does not wake just short of the end.
                // For the first sample, end is 100000; at elapsed 25000 the wait is 75000 / 10000
                // + 1 = 8 ms.
                waitMs = due ? 0 : static_cast<DWORD>((end - elapsed) / 10000 + 1);
                if (due) {
                    --m_pendingReads;
                    // Done under the same lock as the m_held check. HoldSound therefore either
                    // stops this delivery before it begins or finds m_idle reset and waits for it.
                    ResetEvent(m_idle);
                }
            }
        }
        if (!due) {
            // Ends early on a new request or a stop. While there is no request, or the reader is
            // held, waitMs is still INFINITE.
            WaitForSingleObject(m_wake, waitMs);
            continue;
        }
        ComPointer<IMFSample> sample = MakeMicrophoneSample(m_format, kStreamedSampleDuration);
        const LONGLONG time = next;
        // Advances by the sample length and not by the time that really passed, so timestamps have
        // no gaps. Requests that come late are answered back to back: at elapsed 500000 with next
        // at 100000, the end 200000 is long past and the sample goes out at once.
        next += kStreamedSampleDuration;
        InterlockedIncrement(&m_streamed);
        // Called without m_streamLock, so a slow callback blocks neither ReadSample nor HoldSound,
        // which could not keep its timeout if it had to wait for the lock.
        m_callback->OnReadSample(sample ? S_OK : E_OUTOFMEMORY, 0, 0, time, sample);
        CritSecGuard guard(m_streamLock);
        SetEvent(m_idle);
    }
}

void FakeSourceReader::Install() {
    CPreview::ReplaceSourceReaderFactory(Create);
}

// The pointers are borrowed from the list, with no reference added; a caller that keeps one past
// Reset needs its own.
std::vector<FakeSourceReader*> FakeSourceReader::Made() {
    CritSecGuard guard(MadeLock());
    std::vector<FakeSourceReader*> out;
    for (const auto& reader : MadeList())
        out.push_back(reader.Get());
    return out;
}

void FakeSourceReader::Reset() {
    std::vector<ComPointer<FakeSourceReader>> old;
    {
        CritSecGuard guard(MadeLock());
        // The list is emptied under the lock, but the waits and the final releases happen outside
        // it, so a callback still running can call Made or Create without a deadlock.
        old.swap(MadeList());
    }
    for (const auto& reader : old) {
        reader->StopStreaming();
        // Gives each flush up to 5 seconds to report, so that its OnFlush does not run into the
        // next test.
        for (HANDLE thread : reader->m_flushThreads)
            WaitForSingleObject(thread, 5000);
    }
    StreamSound(false);
}

HRESULT WINAPI FakeSourceReader::Create(IMFMediaSource* source, IMFAttributes* attributes, IMFSourceReader** reader) {
    *reader = nullptr;
    if (!source || !attributes)
        return E_POINTER;
    ComPointer<IMFSourceReaderCallback> callback;
    attributes->GetUnknown(MF_SOURCE_READER_ASYNC_CALLBACK, __uuidof(IMFSourceReaderCallback),
                           reinterpret_cast<void**>(callback.ReleaseAndGetAddressOf()));
    UINT32 disabled = 0;
    attributes->GetUINT32(MF_READWRITE_DISABLE_CONVERTERS, &disabled);
    ComPointer<FakeSourceReader> made(new FakeSourceReader(callback, disabled != 0, NativeType(source)));
    // The exchange of 0 for 0 changes nothing and serves as an atomic read of the switch.
    if (made->m_callback && InterlockedCompareExchange(&StreamingOn(), 0, 0))
        made->StartStreaming();
    {
        CritSecGuard guard(MadeLock());
        MadeList().push_back(made);
    }
    *reader = made;
    // This reference is the caller's, apart from the one the list keeps.
    made->AddRef();
    return S_OK;
}

// Release returns the count left after the temporary AddRef, and the list's share is taken off:
// with the list and one engine holding the reader, 2 - 1 = 1. The result is right only while the
// reader is in the list.
LONG FakeSourceReader::OtherReferences() {
    AddRef();
    return static_cast<LONG>(Release()) - 1;
}

HRESULT FakeSourceReader::Deliver(HRESULT status, DWORD flags, LONGLONG timestamp, IMFSample* sample) {
    if (!m_callback)
        return E_UNEXPECTED;
    return m_callback->OnReadSample(status, 0, flags, timestamp, sample);
}

// The output parameters stay untouched, since results arrive through the callback. Without a
// streaming thread the request is only counted.
HRESULT FakeSourceReader::ReadSample(DWORD, DWORD, DWORD*, DWORD*, LONGLONG*, IMFSample**) {
    InterlockedIncrement(&m_reads);
    // Counts from the moment Flush is called, not from its completion.
    if (m_flushes > 0)
        InterlockedIncrement(&m_readsAfterFlush);
    if (m_streamThread) {
        {
            CritSecGuard guard(m_streamLock);
            ++m_pendingReads;
        }
        // Several requests may merge into one signal of this auto-reset event; none is lost,
        // because m_pendingReads keeps their number.
        SetEvent(m_wake);
    }
    return S_OK;
}

HRESULT FakeSourceReader::Flush(DWORD stream) {
    InterlockedIncrement(&m_flushes);
    if (m_streamThread) {
        // The reads asked for are dropped, as the system's reader drops them.
        CritSecGuard guard(m_streamLock);
        m_pendingReads = 0;
    }
    if (!m_callback)
        return S_OK;
    // The job's reference keeps the reader, its counter and its callback alive until CompleteFlush
    // has used them. If the thread cannot start, it is given back below.
    AddRef();
    FlushJob* job = new FlushJob{this, m_callback, stream, &m_flushesCompleted};
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CompleteFlush, job, 0, nullptr));
    if (!thread) {
        Release();
        delete job;
        return E_FAIL;
    }
    m_flushThreads.push_back(thread);
    return S_OK;
}

} // namespace TestSupport
