#include "tests/support/FakeSourceReader.h"

#include <mfapi.h>

#include <process.h>

#include "foundation/ComPointer.h"
#include "media/CPreview.h"

namespace TestSupport {

namespace {

CCritSec& MadeLock() {
    static CCritSec lock;
    return lock;
}

std::vector<ComPointer<FakeSourceReader>>& MadeList() {
    static std::vector<ComPointer<FakeSourceReader>> made;
    return made;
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
    InterlockedIncrement(job->completed);
    // The job's own reference goes before the report, so that a reader let go once its flush
    // completed has no holder left but the list of made readers.
    IMFSourceReaderCallback* callback = job->callback;
    callback->AddRef();
    job->reader->Release();
    callback->OnFlush(job->stream);
    callback->Release();
    delete job;
    return 0;
}

} // namespace

FakeSourceReader::FakeSourceReader(IMFSourceReaderCallback* callback, bool convertersDisabled)
    : m_callback(callback), m_convertersDisabled(convertersDisabled) {
    if (m_callback)
        m_callback->AddRef();
}

FakeSourceReader::~FakeSourceReader() {
    for (HANDLE thread : m_flushThreads)
        CloseHandle(thread);
    if (m_callback)
        m_callback->Release();
}

void FakeSourceReader::Install() {
    CPreview::ReplaceSourceReaderFactory(Create);
}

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
        old.swap(MadeList());
    }
    for (const auto& reader : old) {
        for (HANDLE thread : reader->m_flushThreads)
            WaitForSingleObject(thread, 5000);
    }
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
    ComPointer<FakeSourceReader> made(new FakeSourceReader(callback, disabled != 0));
    {
        CritSecGuard guard(MadeLock());
        MadeList().push_back(made);
    }
    *reader = made;
    made->AddRef();
    return S_OK;
}

LONG FakeSourceReader::OtherReferences() {
    AddRef();
    return static_cast<LONG>(Release()) - 1;
}

HRESULT FakeSourceReader::Deliver(HRESULT status, DWORD flags, LONGLONG timestamp, IMFSample* sample) {
    if (!m_callback)
        return E_UNEXPECTED;
    return m_callback->OnReadSample(status, 0, flags, timestamp, sample);
}

HRESULT FakeSourceReader::ReadSample(DWORD, DWORD, DWORD*, DWORD*, LONGLONG*, IMFSample**) {
    InterlockedIncrement(&m_reads);
    if (m_flushes > 0)
        InterlockedIncrement(&m_readsAfterFlush);
    return S_OK;
}

HRESULT FakeSourceReader::Flush(DWORD stream) {
    InterlockedIncrement(&m_flushes);
    if (!m_callback)
        return S_OK;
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
