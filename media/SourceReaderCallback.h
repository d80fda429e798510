#pragma once
// SourceReaderCallback: the IMFSourceReaderCallback an engine gives its asynchronous source
// reader. It forwards every report, on the Media Foundation work-queue thread that makes it,
// to its owner's IReaderCallBack together with its tag.
//
// The adapter holds its owner and an engine holds its adapter: the owner breaks that cycle by
// releasing its adapter when it is torn down.

#include <windows.h>

#include <mfidl.h>
#include <mfreadwrite.h>

#include "foundation/ComPointer.h"
#include "media/IReaderCallBack.h"

class SourceReaderCallback : public IMFSourceReaderCallback {
public:
    // E_POINTER for a null `out`, E_OUTOFMEMORY when the adapter cannot be allocated.
    static HRESULT Create(IReaderCallBack* owner, void* tag, IMFSourceReaderCallback** out);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMFSourceReaderCallback
    HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags, LONGLONG timestamp,
                                           IMFSample* sample) override;
    HRESULT STDMETHODCALLTYPE OnFlush(DWORD streamIndex) override;
    HRESULT STDMETHODCALLTYPE OnEvent(DWORD streamIndex, IMFMediaEvent* event) override;

private:
    SourceReaderCallback(IReaderCallBack* owner, void* tag);
    virtual ~SourceReaderCallback() = default;
    SourceReaderCallback(const SourceReaderCallback&) = delete;
    SourceReaderCallback& operator=(const SourceReaderCallback&) = delete;

    LONG m_refCount = 1;
    ComPointer<IReaderCallBack> m_owner; // set once at construction
    void* const m_tag;                   // not owned
};
