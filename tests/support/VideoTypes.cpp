/*
 * Builds uncompressed or compressed video types from a few numbers and reads the frame size back
 * out of them. Both format blocks end in the same bitmap header, so the builder fills the block's
 * own fields first and then the header through one shared pointer.
 */
#include "tests/support/VideoTypes.h"

#include <dvdmedia.h>

namespace TestSupport {

CMediaType MakeVideoType(const GUID& subtype, const GUID& formatType, LONG width, LONG height, WORD bitCount,
                         REFERENCE_TIME frameInterval) {
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(&subtype);
    type.SetFormatType(&formatType);
    // A negative height marks a top-down image: the header keeps the sign, the size uses the row
    // count. 4 x -2 at 32 bits gives 4 * 2 * 4 = 32 bytes.
    const LONG rows = height < 0 ? -height : height;
    const ULONG imageSize = static_cast<ULONG>(width) * rows * (bitCount / 8);
    type.SetSampleSize(imageSize);
    const bool rgb = IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB24);
    BITMAPINFOHEADER* header = nullptr;
    if (IsEqualGUID(formatType, FORMAT_VideoInfo2)) {
        auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        info->AvgTimePerFrame = frameInterval;
        info->dwPictAspectRatioX = static_cast<DWORD>(width);
        info->dwPictAspectRatioY = static_cast<DWORD>(rows);
        header = &info->bmiHeader;
    } else {
        auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        info->AvgTimePerFrame = frameInterval;
        header = &info->bmiHeader;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = bitCount;
    header->biCompression = rgb ? BI_RGB : subtype.Data1;
    header->biSizeImage = imageSize;
    return type;
}

bool VideoInfoSize(const AM_MEDIA_TYPE& type, LONG* width, LONG* height, REFERENCE_TIME* frameInterval) {
    // The block's length is checked before the cast. On false the outputs stay untouched, so
    // callers should initialise them.
    if (!IsEqualGUID(type.formattype, FORMAT_VideoInfo) || !type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER))
        return false;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    *width = info->bmiHeader.biWidth;
    *height = info->bmiHeader.biHeight;
    if (frameInterval)
        *frameInterval = info->AvgTimePerFrame;
    return true;
}

} // namespace TestSupport
