#pragma once
// MjpegFramePool: the playback engine's queue of undecoded MJPG frames between the graph's
// streaming thread and the engine's decode thread. A fixed number of buffers of one capacity;
// a frame is copied into a free buffer and queued behind the frames before it, and the decode
// thread takes the oldest, decodes it and hands the buffer back. When every buffer is queued or
// being decoded, or a frame is larger than a buffer, the frame is dropped: memory stays bounded
// and nothing is copied past a buffer's end.
//
// Not locked: the engine holds its pool lock around every call. Uses no Windows API (it is
// fuzzed natively with the decode step below).

#include <cstddef>
#include <memory>
#include <vector>

#include "media/JpegDecoder.h"

class MjpegFramePool {
public:
    struct Buffer {
        size_t capacity = 0;
        size_t length = 0;
        std::unique_ptr<BYTE[]> data;
    };

    enum class PutResult { Queued, NoFreeBuffer, TooLarge, NoPool };

    // Replaces the pool with `count` free buffers of `capacity` bytes. False when the memory
    // cannot be had (the pool is then empty).
    bool Make(size_t count, size_t capacity);
    void Free();
    bool IsMade() const { return !m_buffers.empty(); }
    size_t Capacity() const { return m_buffers.empty() ? 0 : m_buffers.front()->capacity; }

    // Copies one frame into the most recently freed buffer and queues it as the newest.
    PutResult Put(const BYTE* frame, size_t length);
    // The oldest queued frame, now owned by the caller until Return; null when none is queued.
    Buffer* TakeOldest();
    // Hands a buffer taken with TakeOldest back to the free list. The pool is made again only
    // while no buffer is taken (the engine's decode thread has ended by then).
    void Return(Buffer* buffer);

    size_t FreeCount() const { return m_free.size(); }
    size_t FilledCount() const { return m_filled.size(); }

private:
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    std::vector<Buffer*> m_free;
    std::vector<Buffer*> m_filled; // newest first
};

// The decode step of the playback engine: one MJPG frame into packed 24-bit B, G, R pixels of
// the size the decode thread was started with. The pixel buffer is resized when the size
// changes. Returns 0 when the whole frame was decoded, 1 when the frame was refused (damaged,
// or of another size than asked for).
class MjpegFrameDecoder {
public:
    int Decode(const BYTE* frame, size_t length, int width, int height);
    const BYTE* Pixels() const { return m_rgb24.data(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    std::vector<BYTE> m_rgb24;
    int m_width = 0;
    int m_height = 0;
};
