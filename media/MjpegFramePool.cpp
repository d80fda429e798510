/*
 * Queues compressed frames in preallocated buffers and decodes them one at a time into a reused
 * pixel buffer. m_buffers owns the memory, while m_free and m_filled hold raw pointers into it;
 * between TakeOldest and Return a buffer is in neither list. The decoder shares no state with the
 * pool.
 */
#include "media/MjpegFramePool.h"

#include <climits>
#include <cstring>
#include <new>

bool MjpegFramePool::Make(size_t count, size_t capacity) {
    Free();
    for (size_t i = 0; i < count; ++i) {
        std::unique_ptr<Buffer> buffer(new (std::nothrow) Buffer());
        if (buffer)
            buffer->data.reset(new (std::nothrow) BYTE[capacity]);
        if (!buffer || !buffer->data) {
            Free();
            return false;
        }
        buffer->capacity = capacity;
        // The raw pointer is read before the move below empties the unique_ptr. It stays valid as
        // m_buffers grows, because only the owning pointers are moved, not the Buffer objects.
        m_free.push_back(buffer.get());
        m_buffers.push_back(std::move(buffer));
    }
    return true;
}

void MjpegFramePool::Free() {
    m_free.clear();
    m_filled.clear();
    m_buffers.clear();
}

MjpegFramePool::PutResult MjpegFramePool::Put(const BYTE* frame, size_t length) {
    if (m_buffers.empty())
        return PutResult::NoPool;
    if (m_free.empty())
        return PutResult::NoFreeBuffer;
    Buffer* buffer = m_free.back();
    if (length > buffer->capacity)
        return PutResult::TooLarge;
    // Popped only after the size check, so a frame that is too large leaves the buffer free.
    m_free.pop_back();
    if (length)
        std::memcpy(buffer->data.get(), frame, length);
    buffer->length = length;
    // Keeps the oldest at the back: after frames A, B, C the list is C, B, A, and TakeOldest pops
    // A.
    m_filled.insert(m_filled.begin(), buffer);
    return PutResult::Queued;
}

MjpegFramePool::Buffer* MjpegFramePool::TakeOldest() {
    if (m_filled.empty())
        return nullptr;
    Buffer* buffer = m_filled.back();
    m_filled.pop_back();
    return buffer;
}

void MjpegFramePool::Return(Buffer* buffer) {
    if (buffer)
        m_free.push_back(buffer);
}

int MjpegFrameDecoder::Decode(const BYTE* frame, size_t length, int width, int height) {
    // Cleared first, so after a refused frame Width and Height are 0, whatever Pixels still holds.
    m_width = 0;
    m_height = 0;
    if (width <= 0 || height <= 0 || length > static_cast<size_t>(INT_MAX))
        return 1;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    // DecodeJpegFrame takes the buffer size as an int. A 640 by 480 frame needs 640 * 480 * 3 =
    // 921600 bytes.
    if (size > static_cast<size_t>(INT_MAX))
        return 1;
    if (m_rgb24.size() != size) {
        try {
            m_rgb24.assign(size, 0);
        } catch (const std::bad_alloc&) {
            m_rgb24.clear();
            return 1;
        }
    }
    JpegDecoderState state;
    std::memset(&state, 0, sizeof(state));
    int outWidth = 0, outHeight = 0;
    const int result = DecodeJpegFrame(static_cast<int>(length), frame, m_rgb24.data(), static_cast<int>(size),
                                       &outWidth, &outHeight, 1, &state);
    if (result != 0 || outWidth != width || outHeight != height)
        return 1;
    m_width = outWidth;
    m_height = outHeight;
    return 0;
}
