#pragma once
// Video media types for the test filters and fakes: one builder of VIDEOINFOHEADER(2) types
// and one reader of the frame size of a FORMAT_VideoInfo block.

#include <windows.h>

#include <dshow.h>

#include "platform/MediaType.h"

namespace TestSupport {

// A video type with a VIDEOINFOHEADER (FORMAT_VideoInfo) or VIDEOINFOHEADER2
// (FORMAT_VideoInfo2) block; biCompression is BI_RGB for RGB subtypes, else the subtype's FOURCC.
// The samples are of fixed size (the image size); callers of compressed types mark them variable.
CMediaType MakeVideoType(const GUID& subtype, const GUID& formatType, LONG width, LONG height, WORD bitCount,
                         REFERENCE_TIME frameInterval = 333333);

// Width, height and (if asked) frame duration of a FORMAT_VideoInfo block; false for any other.
bool VideoInfoSize(const AM_MEDIA_TYPE& type, LONG* width, LONG* height, REFERENCE_TIME* frameInterval = nullptr);

} // namespace TestSupport
