#pragma once
// IDeviceInfo: one video capture device with its names, path and formats.

#include <windows.h>

#include <dshow.h>

#include <string>

#include "media/IFormatInfo.h"

MIDL_INTERFACE("9B0BFFA8-3589-4943-8B2B-B9976192AE1B")
IDeviceInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetMoniker(IMoniker * *out) = 0;
    virtual const std::wstring& STDMETHODCALLTYPE GetFriendlyName() = 0;
    // The device path in upper case.
    virtual const std::wstring& STDMETHODCALLTYPE GetDevicePath() = 0;
    virtual int STDMETHODCALLTYPE GetWaveInId() = 0;
    virtual int STDMETHODCALLTYPE GetFormatCount() = 0;
    virtual int STDMETHODCALLTYPE GetSelectedFormatIndex() = 0;
    // A new copy of the selected format's media type (free it with DeleteMediaType), or null
    // when the selected index names no listed format.
    virtual AM_MEDIA_TYPE* STDMETHODCALLTYPE GetSelectedMediaType() = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectFormat(int index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(int index, IFormatInfo** out) = 0;
    // A value the model keeps for its users and never reads itself.
    virtual HRESULT STDMETHODCALLTYPE SetTag(int value) = 0;
    virtual int STDMETHODCALLTYPE GetTag() = 0;
};
__CRT_UUID_DECL(IDeviceInfo, 0x9B0BFFA8, 0x3589, 0x4943, 0x8B, 0x2B, 0xB9, 0x97, 0x61, 0x92, 0xAE, 0x1B)
