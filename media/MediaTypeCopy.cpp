/*
 * Makes and frees AM_MEDIA_TYPE records that own their format block and hold a counted IUnknown,
 * and reads frame size and duration in place from video format blocks. Clone builds on CopyInto,
 * and Delete on FreeFormat. Both readers first go through BitmapHeader, which checks the format
 * GUID and block size.
 */
#include "media/MediaTypeCopy.h"

#include <dvdmedia.h>

#include <cstring>

namespace MediaTypes {

HRESULT CopyInto(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source) {
    target = source;
    // The assignment above also copied the source's block pointer; clearing it keeps two records
    // from freeing one block. A source with a size but a null block ends with neither and still
    // gives S_OK.
    target.pbFormat = nullptr;
    target.cbFormat = 0;
    if (source.cbFormat != 0 && source.pbFormat) {
        target.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
        if (!target.pbFormat) {
            // No reference has been added yet, so a later FreeFormat must not find this pointer
            // and release it.
            target.pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target.pbFormat, source.pbFormat, source.cbFormat);
        target.cbFormat = source.cbFormat;
    }
    if (target.pUnk)
        target.pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* Clone(const AM_MEDIA_TYPE& source) {
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!copy)
        return nullptr;
    if (FAILED(CopyInto(*copy, source))) {
        CoTaskMemFree(copy);
        return nullptr;
    }
    return copy;
}

void FreeFormat(AM_MEDIA_TYPE& type) {
    if (type.pbFormat)
        CoTaskMemFree(type.pbFormat);
    type.pbFormat = nullptr;
    type.cbFormat = 0;
    if (type.pUnk)
        type.pUnk->Release();
    type.pUnk = nullptr;
}

void Delete(AM_MEDIA_TYPE* type) {
    if (!type)
        return;
    FreeFormat(*type);
    CoTaskMemFree(type);
}

static_assert(sizeof(VIDEOINFOHEADER) == 88, "VIDEOINFOHEADER layout");
static_assert(sizeof(VIDEOINFOHEADER2) == 112, "VIDEOINFOHEADER2 layout");

namespace {

BITMAPINFOHEADER* BitmapHeader(const AM_MEDIA_TYPE& type) {
    if (!type.pbFormat)
        return nullptr;
    // The block must hold the whole struct: with FORMAT_VideoInfo, 87 bytes give null and 88 pass.
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo) && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        return &reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    }
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2) && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        return &reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    }
    return nullptr;
}

} // namespace

bool GetFrameSize(const AM_MEDIA_TYPE& type, LONG* width, LONG* height) {
    const BITMAPINFOHEADER* header = BitmapHeader(type);
    if (!header)
        return false;
    *width = header->biWidth;
    *height = header->biHeight;
    return true;
}

REFERENCE_TIME* FrameDurationField(AM_MEDIA_TYPE& type) {
    // A non-null header means the GUID is one of the two and the block is large enough, so the
    // last return can assume VIDEOINFOHEADER2.
    if (!BitmapHeader(type))
        return nullptr;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo)) {
        return &reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
    }
    return &reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
}

} // namespace MediaTypes
