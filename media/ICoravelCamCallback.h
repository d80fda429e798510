#pragma once
// ICoravelCamCallback: how the camera graph hands the live camera engine its format and its
// decoded frames.

#include <windows.h>

#include <dshow.h>

#include <mmreg.h>

MIDL_INTERFACE("6DAA249E-B75F-495E-92B9-DB8ADF735DE9")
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
__CRT_UUID_DECL(ICoravelCamCallback, 0x6DAA249E, 0xB75F, 0x495E, 0xB9, 0x2B, 0xDB, 0x8A, 0xDF, 0x73, 0x5D, 0xE9)
