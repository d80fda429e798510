#pragma once
// IVideoRendererControl: the control interface of the KvVideoR renderer filter.

#include <windows.h>

#include <dshow.h>

#include <qedit.h>

MIDL_INTERFACE("47AA207E-5625-4266-965A-CC2E38339119")
IVideoRendererControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetVideoWindow(HWND window) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCallback(ISampleGrabberCB * callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE * type) = 0;
};
__CRT_UUID_DECL(IVideoRendererControl, 0x47AA207E, 0x5625, 0x4266, 0x96, 0x5A, 0xCC, 0x2E, 0x38, 0x33, 0x91, 0x19)
