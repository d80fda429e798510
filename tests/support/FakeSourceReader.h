#pragma once
// FakeSourceReader: an asynchronous Media Foundation source reader for tests. It is made by the
// factory the engines' seam reaches (CPreview::ReplaceSourceReaderFactory), keeps the callback
// its attributes name, counts what it is asked, completes a flush on a thread of its own after
// a delay (as the real reader does, later than the call), and lets the test deliver samples.
// Its current type is the native (first) type of the media source it reads, as the system's
// reader with its converters off reports it (FakeMicrophone.h for the fake microphones' types).
// A reader made while streaming is on answers every ReadSample as a microphone does: a
// sample of 10 ms of sound in its format on a thread of its own, paced by the real clock, with
// times from its own clock, which starts at 0 with its first sample.

#include <windows.h>

#include <mfidl.h>
#include <mfreadwrite.h>

#include <vector>

#include "foundation/ComBase.h"
#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "tests/support/FakeMicrophone.h"

namespace TestSupport {

class FakeSourceReader : public ComBase<QiList<IMFSourceReader, QiListNil>> {
public:
    FakeSourceReader(IMFSourceReaderCallback* callback, bool convertersDisabled, IMFMediaType* currentType);
    ~FakeSourceReader() override;

    // A reader of a microphone of this format, for code that only asks for its type.
    static ComPointer<FakeSourceReader> OfFormat(const FakeMicrophoneFormat& format);
    // Readers made from now on stream sound by themselves (until Reset).
    static void StreamSound(bool on);
    // The length of each streamed sample (100 ns units).
    static constexpr LONGLONG kStreamedSampleDuration = 100000;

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
    // Samples this reader streamed so far.
    LONG Streamed() const { return m_streamed; }
    // Holds back this reader's streamed sound from now on (no sample is delivered, as from a
    // microphone that went quiet) and returns once a sample already on its way has been handed
    // over; false when that took longer than timeoutMs.
    bool HoldSound(DWORD timeoutMs);
    bool ConvertersDisabled() const { return m_convertersDisabled; }
    bool HasCallback() const { return m_callback != nullptr; }
    // References held by others than the list of made readers.
    LONG OtherReferences();

    // IMFSourceReader
    HRESULT STDMETHODCALLTYPE GetStreamSelection(DWORD, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStreamSelection(DWORD, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetNativeMediaType(DWORD, DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentMediaType(DWORD stream, IMFMediaType** type) override;
    HRESULT STDMETHODCALLTYPE SetCurrentMediaType(DWORD, DWORD*, IMFMediaType*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(REFGUID, REFPROPVARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReadSample(DWORD stream, DWORD control, DWORD* actualStream, DWORD* flags,
                                         LONGLONG* timestamp, IMFSample** sample) override;
    HRESULT STDMETHODCALLTYPE Flush(DWORD stream) override;
    HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD, REFGUID, REFIID, LPVOID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPresentationAttribute(DWORD, REFGUID, PROPVARIANT*) override { return E_NOTIMPL; }

private:
    void StartStreaming();
    void StopStreaming();
    static unsigned __stdcall StreamProc(void* reader);
    void Stream();

    IMFSourceReaderCallback* m_callback;    // held
    ComPointer<IMFMediaType> m_currentType; // null when the source had none
    FakeMicrophoneFormat m_format;          // the current type's, for streamed samples
    const bool m_convertersDisabled;
    LONG m_reads = 0;
    LONG m_flushes = 0;
    LONG m_flushesCompleted = 0;
    LONG m_readsAfterFlush = 0;
    std::vector<HANDLE> m_flushThreads;
    // Streaming: requests not yet answered and the flags, guarded by m_streamLock; the thread and
    // its events.
    CCritSec m_streamLock;
    LONG m_pendingReads = 0;
    LONG m_streamed = 0;
    bool m_stopping = false;
    bool m_held = false; // no sample is delivered (HoldSound)
    HANDLE m_streamThread = nullptr;
    HANDLE m_wake = nullptr; // auto-reset: a read was asked for, or the thread is to end
    HANDLE m_idle = nullptr; // manual-reset: set while no sample is being handed over
};

} // namespace TestSupport
