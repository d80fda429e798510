#pragma once
// IReaderCallBack: how a Media Foundation source reader reaches an engine. The engine hands the
// reader a SourceReaderCallback, which forwards each report here with the tag it was made with,
// so that one owner can tell several readers apart.

#include <windows.h>

#include <mfidl.h>
#include <mfobjects.h>

MIDL_INTERFACE("115EADE5-32B1-48D7-8BC9-CDF708999DBB")
IReaderCallBack : public IUnknown {
    // A read completed; `sample` may be null (a gap, the end of the stream or an error).
    virtual HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags,
                                                   LONGLONG timestamp, IMFSample * sample, void* tag) = 0;
    // A flush of the reader completed.
    virtual HRESULT STDMETHODCALLTYPE OnFlush(DWORD streamIndex, void* tag) = 0;
    // The reader reported an event.
    virtual HRESULT STDMETHODCALLTYPE OnEvent(DWORD streamIndex, IMFMediaEvent * event, void* tag) = 0;
};
__CRT_UUID_DECL(IReaderCallBack, 0x115EADE5, 0x32B1, 0x48D7, 0x8B, 0xC9, 0xCD, 0xF7, 0x08, 0x99, 0x9D, 0xBB)
