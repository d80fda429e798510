#pragma once
// Copies of DirectShow media types made and freed with the task allocator, as the platform
// hands them out, and the frame size read safely from a format block.

#include <windows.h>

#include <dshow.h>

namespace MediaTypes {

// Deep copy of `source` into `target` (whose old content is not freed). E_OUTOFMEMORY leaves
// `target` without format block.
HRESULT CopyInto(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source);

// A new task-allocated deep copy, or null when memory runs out.
AM_MEDIA_TYPE* Clone(const AM_MEDIA_TYPE& source);

// Frees the format block and the held IUnknown of `type`, leaving the record empty.
void FreeFormat(AM_MEDIA_TYPE& type);

// Frees a task-allocated media type and everything it holds. Null does nothing.
void Delete(AM_MEDIA_TYPE* type);

// Width and height of a FORMAT_VideoInfo (at least 88 bytes) or FORMAT_VideoInfo2 (at least
// 112 bytes) block. False for any other block.
bool GetFrameSize(const AM_MEDIA_TYPE& type, LONG* width, LONG* height);

// The frame duration field of the same two kinds of block, or null.
REFERENCE_TIME* FrameDurationField(AM_MEDIA_TYPE& type);

// Releases a media type handed out by the platform (CoTaskMemAlloc'd) when it goes out of scope.
class OwnedMediaType {
public:
    OwnedMediaType() = default;
    explicit OwnedMediaType(AM_MEDIA_TYPE* type) : m_type(type) {}
    ~OwnedMediaType() { Delete(m_type); }
    OwnedMediaType(const OwnedMediaType&) = delete;
    OwnedMediaType& operator=(const OwnedMediaType&) = delete;

    AM_MEDIA_TYPE* Get() const { return m_type; }
    AM_MEDIA_TYPE* operator->() const { return m_type; }
    AM_MEDIA_TYPE** Receive() {
        Delete(m_type);
        m_type = nullptr;
        return &m_type;
    }
    AM_MEDIA_TYPE* Detach() {
        AM_MEDIA_TYPE* type = m_type;
        m_type = nullptr;
        return type;
    }

private:
    AM_MEDIA_TYPE* m_type = nullptr;
};

} // namespace MediaTypes
