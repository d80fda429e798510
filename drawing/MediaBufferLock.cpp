/*
 * Locks one media buffer for reading through its 2D interface when it has one, else as plain
 * memory. The destructor releases a lock still held, and m_locked keeps each unlock paired with a
 * successful lock.
 */
#include "drawing/MediaBufferLock.h"

#include <cstdlib>

MediaBufferLock::MediaBufferLock(IMFMediaBuffer* buffer) : m_buffer(buffer) {
    if (m_buffer)
        m_buffer->QueryInterface(__uuidof(IMF2DBuffer), reinterpret_cast<void**>(m_2dBuffer.ReleaseAndGetAddressOf()));
}

MediaBufferLock::~MediaBufferLock() {
    Unlock();
}

HRESULT MediaBufferLock::Lock(LONG defaultStride, DWORD height, BYTE** scan0, LONG* stride) {
    if (!scan0 || !stride)
        return E_POINTER;
    if (!m_buffer)
        return E_POINTER;
    if (m_locked)
        Unlock();
    HRESULT hr;
    if (m_2dBuffer) {
        hr = m_2dBuffer->Lock2D(scan0, stride);
    } else {
        BYTE* data = nullptr;
        hr = m_buffer->Lock(&data, nullptr, nullptr);
        if (SUCCEEDED(hr)) {
            *stride = defaultStride;
            // With stride -400 and height 3, scan0 is data + 400 * 2 = data + 800; adding the
            // stride per row then walks back to data. Height 0 is excluded because height - 1
            // would wrap.
            if (defaultStride < 0 && height > 0)
                *scan0 = data + static_cast<size_t>(std::labs(defaultStride)) * (height - 1);
            else
                *scan0 = data;
        }
    }
    m_locked = SUCCEEDED(hr);
    return hr;
}

void MediaBufferLock::Unlock() {
    if (!m_locked)
        return;
    if (m_2dBuffer)
        m_2dBuffer->Unlock2D();
    else
        m_buffer->Unlock();
    m_locked = FALSE;
}
