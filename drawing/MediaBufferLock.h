#pragma once
// MediaBufferLock: a scoped read lock of one Media Foundation buffer that yields the first
// scan line and the row pitch. Two-dimensional buffers are locked through IMF2DBuffer, which
// reports their own pitch; plain buffers take the caller's default stride.

#include <mfobjects.h>

#include "foundation/ComPointer.h"

class MediaBufferLock {
public:
    explicit MediaBufferLock(IMFMediaBuffer* buffer);
    ~MediaBufferLock();
    MediaBufferLock(const MediaBufferLock&) = delete;
    MediaBufferLock& operator=(const MediaBufferLock&) = delete;

    // A negative default stride names a bottom-up image: *scan0 is then its last row in
    // memory, which is the first scan line. Returns the lock's result; on failure nothing
    // stays locked.
    HRESULT Lock(LONG defaultStride, DWORD height, BYTE** scan0, LONG* stride);
    void Unlock();

private:
    ComPointer<IMFMediaBuffer> m_buffer;
    ComPointer<IMF2DBuffer> m_2dBuffer; // null when the buffer has no 2D interface
    BOOL m_locked = FALSE;
};
