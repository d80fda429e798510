#pragma once
// IFormatInfo: one picture format of a camera with its frame rates.

#include <windows.h>

#include <dshow.h>

#include <string>

MIDL_INTERFACE("5AF5501B-8BAC-4103-80A3-1289D2712FC5")
IFormatInfo : public IUnknown {
    // "MJPG,<width> x <height>".
    virtual const std::wstring& STDMETHODCALLTYPE GetDescription() = 0;
    // A new copy of the format's media type; the caller frees it with DeleteMediaType.
    virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE * *out) = 0;
    // Frames per second of the frame interval at `index`.
    virtual HRESULT STDMETHODCALLTYPE GetFrameRate(int index, int* fps) = 0;
    virtual int STDMETHODCALLTYPE GetSelectedFrameRateIndex() = 0;
    // Stores the choice and writes its frame interval into the media type.
    virtual HRESULT STDMETHODCALLTYPE SelectFrameRate(int index) = 0;
};
__CRT_UUID_DECL(IFormatInfo, 0x5AF5501B, 0x8BAC, 0x4103, 0x80, 0xA3, 0x12, 0x89, 0xD2, 0x71, 0x2F, 0xC5)
