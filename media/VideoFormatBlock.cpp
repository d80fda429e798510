/*
 * Reads frame size and duration out of DirectShow format blocks, and checks that a sample buffer
 * is large enough for its frame. Both readers go through one check of format type and block
 * length, so a short block is never read as a full header.
 */
#include "media/VideoFormatBlock.h"

#include <dvdmedia.h>

namespace MediaTypes {

static_assert(sizeof(VIDEOINFOHEADER) == 88, "VIDEOINFOHEADER layout");
static_assert(sizeof(VIDEOINFOHEADER2) == 112, "VIDEOINFOHEADER2 layout");

namespace {

BITMAPINFOHEADER* BitmapHeader(const AM_MEDIA_TYPE& type) {
    if (!type.pbFormat)
        return nullptr;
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

bool HoldsRgb32Frame(const BYTE* buffer, long length, LONG width, LONG height) {
    // Widened before negating, so -480 gives 480 rows and even the lowest LONG, which has no
    // positive counterpart in 32 bits, gives 2147483648.
    const ULONGLONG rows = height < 0 ? 0ULL - static_cast<ULONGLONG>(static_cast<LONGLONG>(height)) : height;
    if (!buffer || width <= 0 || rows == 0 || length < 0)
        return false;
    return static_cast<ULONGLONG>(length) >= static_cast<ULONGLONG>(width) * 4u * rows;
}

REFERENCE_TIME* FrameDurationField(AM_MEDIA_TYPE& type) {
    if (!BitmapHeader(type))
        return nullptr;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo)) {
        return &reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
    }
    // BitmapHeader accepts only two formats, so what remains here is a FORMAT_VideoInfo2 block of
    // sufficient length.
    return &reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
}

} // namespace MediaTypes
