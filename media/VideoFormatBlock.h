#pragma once
// The frame size and frame duration read safely from a video format block, and a holder that
// deletes a media type handed out by the platform.

#include <windows.h>

#include <dshow.h>

#include "platform/MediaType.h"

namespace MediaTypes {

// Width and height of a FORMAT_VideoInfo (at least 88 bytes) or FORMAT_VideoInfo2 (at least
// 112 bytes) block. False for any other block.
bool GetFrameSize(const AM_MEDIA_TYPE& type, LONG* width, LONG* height);

// Whether `buffer` of `length` bytes holds a whole packed RGB32 frame `width` pixels wide and
// `height` rows high (a top-down frame's negative height counts its rows just the same). A
// shorter sample is dropped rather than read past its end.
bool HoldsRgb32Frame(const BYTE* buffer, long length, LONG width, LONG height);

// The frame duration field of the same two kinds of block, or null.
REFERENCE_TIME* FrameDurationField(AM_MEDIA_TYPE& type);

// Deletes a task-allocated media type (DeleteMediaType) when it goes out of scope.
class OwnedMediaType {
public:
    OwnedMediaType() = default;
    explicit OwnedMediaType(AM_MEDIA_TYPE* type) : m_type(type) {}
    ~OwnedMediaType() { DeleteMediaType(m_type); }
    OwnedMediaType(const OwnedMediaType&) = delete;
    OwnedMediaType& operator=(const OwnedMediaType&) = delete;

    AM_MEDIA_TYPE* Get() const { return m_type; }
    AM_MEDIA_TYPE* operator->() const { return m_type; }
    AM_MEDIA_TYPE** Receive() {
        DeleteMediaType(m_type);
        m_type = nullptr;
        return &m_type;
    }

private:
    AM_MEDIA_TYPE* m_type = nullptr;
};

} // namespace MediaTypes
