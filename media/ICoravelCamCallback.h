#pragma once
// ICoravelCamCallback: how the camera graph hands the live camera engine its format and its
// decoded frames.

#include <windows.h>

#include <dshow.h>

#include <mmreg.h>

MIDL_INTERFACE("7C0C701E-E48F-46F2-8B1C-C1F50C288166")
ICoravelCamCallback : public IUnknown {
    // Once per start, before the graph runs; `format` is valid during the call only. A failure
    // makes the start fail.
    virtual HRESULT STDMETHODCALLTYPE OnStartPreview(GUID subtype, const VIDEOINFOHEADER* format) = 0;
    // Part of the interface; the camera graph never calls it.
    virtual HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX* format) = 0;
    // On the streaming thread, for every frame; `buffer` is valid during the call only.
    virtual HRESULT STDMETHODCALLTYPE OnSample(BYTE * buffer, long length, GUID majorType, GUID subtype,
                                               double time) = 0;
};
__CRT_UUID_DECL(ICoravelCamCallback, 0x7C0C701E, 0xE48F, 0x46F2, 0x8B, 0x1C, 0xC1, 0xF5, 0x0C, 0x28, 0x81, 0x66)
