/*
 * Passes a source reader's asynchronous reports to an owner, adding the tag that was given at
 * creation so that one owner can tell several readers apart. Owner and tag are fixed at
 * construction, and with a null owner reports are answered with S_OK and dropped. The object lives
 * by its reference count, which starts at one for the caller of Create.
 */
#include "media/SourceReaderCallback.h"

#include <shlwapi.h>

#include <new>

SourceReaderCallback::SourceReaderCallback(IReaderCallBack* owner, void* tag) : m_owner(owner), m_tag(tag) {}

HRESULT SourceReaderCallback::Create(IReaderCallBack* owner, void* tag, IMFSourceReaderCallback** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    SourceReaderCallback* callback = new (std::nothrow) SourceReaderCallback(owner, tag);
    if (!callback)
        return E_OUTOFMEMORY;
    *out = callback; // the construction reference goes to the caller
    return S_OK;
}

HRESULT SourceReaderCallback::QueryInterface(REFIID iid, void** out) {
    static const QITAB table[] = {
        QITABENT(SourceReaderCallback, IMFSourceReaderCallback),
        {nullptr, 0},
    };
    return QISearch(this, table, iid, out);
}

ULONG SourceReaderCallback::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

ULONG SourceReaderCallback::Release() {
    // The decremented value is kept in a local because the member must not be read after the
    // delete, or once another thread may have released the last reference.
    const LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT SourceReaderCallback::OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags, LONGLONG timestamp,
                                           IMFSample* sample) {
    if (!m_owner)
        return S_OK;
    return m_owner->OnReadSample(status, streamIndex, streamFlags, timestamp, sample, m_tag);
}

HRESULT SourceReaderCallback::OnFlush(DWORD streamIndex) {
    if (m_owner)
        m_owner->OnFlush(streamIndex, m_tag);
    return S_OK;
}

HRESULT SourceReaderCallback::OnEvent(DWORD streamIndex, IMFMediaEvent* event) {
    if (!m_owner)
        return S_OK;
    return m_owner->OnEvent(streamIndex, event, m_tag);
}
