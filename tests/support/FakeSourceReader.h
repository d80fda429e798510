#pragma once
// FakeSourceReader: an asynchronous Media Foundation source reader for tests. It is made by the
// factory the engines' seam reaches (CPreview::ReplaceSourceReaderFactory), keeps the callback
// its attributes name, counts what it is asked, completes a flush on a thread of its own after
// a delay (as the real reader does, later than the call), and lets the test deliver samples.

#include <windows.h>

#include <mfidl.h>
#include <mfreadwrite.h>

#include <vector>

#include "foundation/ComBase.h"
#include "foundation/CritSec.h"

namespace TestSupport {

class FakeSourceReader : public ComBase<QiList<IMFSourceReader, QiListNil>> {
public:
    explicit FakeSourceReader(IMFSourceReaderCallback* callback, bool convertersDisabled);
    ~FakeSourceReader() override;

    // Installs the factory; every reader it makes is kept in Made() until Reset().
    static void Install();
    static std::vector<FakeSourceReader*> Made();
    static void Reset();
    static HRESULT WINAPI Create(IMFMediaSource* source, IMFAttributes* attributes, IMFSourceReader** reader);

    // A sample (or an error) arriving on the calling thread, as the work queue would deliver it.
    HRESULT Deliver(HRESULT status, DWORD flags, LONGLONG timestamp, IMFSample* sample);

    LONG Reads() const { return m_reads; }
    LONG Flushes() const { return m_flushes; }
    LONG FlushesCompleted() const { return m_flushesCompleted; }
    // ReadSample calls made after the first Flush.
    LONG ReadsAfterFlush() const { return m_readsAfterFlush; }
    bool ConvertersDisabled() const { return m_convertersDisabled; }
    bool HasCallback() const { return m_callback != nullptr; }
    // References held by others than the list of made readers.
    LONG OtherReferences();

    // IMFSourceReader
    HRESULT STDMETHODCALLTYPE GetStreamSelection(DWORD, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStreamSelection(DWORD, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetNativeMediaType(DWORD, DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentMediaType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCurrentMediaType(DWORD, DWORD*, IMFMediaType*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(REFGUID, REFPROPVARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReadSample(DWORD stream, DWORD control, DWORD* actualStream, DWORD* flags,
                                         LONGLONG* timestamp, IMFSample** sample) override;
    HRESULT STDMETHODCALLTYPE Flush(DWORD stream) override;
    HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD, REFGUID, REFIID, LPVOID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPresentationAttribute(DWORD, REFGUID, PROPVARIANT*) override { return E_NOTIMPL; }

private:
    IMFSourceReaderCallback* m_callback; // held
    const bool m_convertersDisabled;
    LONG m_reads = 0;
    LONG m_flushes = 0;
    LONG m_flushesCompleted = 0;
    LONG m_readsAfterFlush = 0;
    std::vector<HANDLE> m_flushThreads;
};

} // namespace TestSupport
