#pragma once
// The control interface of the KvVideoR renderer filter, shared by the plug-in and the program.
// The program creates the filter by CLSID_D2DVideoRender, gives it a frame callback and reads
// the connected media type through this interface.

#include <windows.h>

#include <dshow.h>
#include <qedit.h>
#include <dvdmedia.h>

// {256B05FF-DA12-4D02-8539-388D27536339}
inline constexpr CLSID CLSID_D2DVideoRender = {
    0x256B05FF, 0xDA12, 0x4D02, {0x85, 0x39, 0x38, 0x8D, 0x27, 0x53, 0x63, 0x39}};

MIDL_INTERFACE("47AA207E-5625-4266-965A-CC2E38339119")
IVideoRendererControl : public IUnknown {
    // E_INVALIDARG unless `window` is a window; it is shown when the filter starts running.
    virtual HRESULT STDMETHODCALLTYPE SetVideoWindow(HWND window) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
    // Replaces the frame callback (null clears it). BufferCB is called on the streaming thread
    // with each frame's pixels, valid only during the call.
    virtual HRESULT STDMETHODCALLTYPE SetCallback(ISampleGrabberCB * callback) = 0;
    // Deep copy of the connected media type (empty before any connection); the caller frees it
    // with FreeMediaType.
    virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE * type) = 0;
};
__CRT_UUID_DECL(IVideoRendererControl, 0x47AA207E, 0x5625, 0x4266, 0x96, 0x5A, 0xCC, 0x2E, 0x38, 0x33, 0x91, 0x19)
