#pragma once
// ICoravelPlayCallback: how the player hands the playback engine the video type of an opened
// file, its frames and the end of the stream.

#include <windows.h>

MIDL_INTERFACE("A1C203E0-1C70-4A26-8878-1ACB66FFC291")
ICoravelPlayCallback : public IUnknown {
    // At the end of every open, with the type the Sample Grabber delivers: MJPG for AVI files,
    // RGB32 otherwise; zeros when the type cannot be read (the open failed).
    virtual HRESULT STDMETHODCALLTYPE OnStart(GUID subtype, int width, int height) = 0;
    // From the player's event thread when the stream has ended.
    virtual HRESULT STDMETHODCALLTYPE OnComplete() = 0;
    // On the graph's streaming thread for every video frame; `buffer` is valid during the call
    // only. `time` is the sample time in seconds.
    virtual HRESULT STDMETHODCALLTYPE OnSample(BYTE * buffer, long length, int width, int height, GUID subtype,
                                               double time) = 0;
};
__CRT_UUID_DECL(ICoravelPlayCallback, 0xA1C203E0, 0x1C70, 0x4A26, 0x88, 0x78, 0x1A, 0xCB, 0x66, 0xFF, 0xC2, 0x91)
