// The playback engine's MJPG frame path over arbitrary recordings' frames: the frame pool
// between the streaming thread and the decode thread, and the decode step into a buffer of the
// stream's frame size. The input is a little script (seed corpus tests/fuzz/corpus/playback):
//   byte 0, byte 1   the stream's width - 1 and height - 1 (each 1..128)
//   then commands    0x00-0x7F: a frame arrives: 2 bytes little-endian length, then its bytes
//                    (fewer when the input ends); 0x80-0xFF: the decode thread takes one frame
// and at the end the decode thread drains the pool.

#include <cstdint>
#include <cstring>

#include "media/MjpegFramePool.h"

namespace {

struct Script {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
};

void DecodeOne(MjpegFramePool& pool, MjpegFrameDecoder& decoder, int width, int height) {
    MjpegFramePool::Buffer* buffer = pool.TakeOldest();
    if (!buffer)
        return;
    if (buffer->length > buffer->capacity)
        __builtin_trap();
    if (decoder.Decode(buffer->data.get(), buffer->length, width, height) == 0 &&
        (decoder.Width() != width || decoder.Height() != height))
        __builtin_trap(); // a decoded frame always has the stream's size
    pool.Return(buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    Script script{data, size};
    const int width = 1 + script.Byte() % 128;
    const int height = 1 + script.Byte() % 128;
    MjpegFramePool pool;
    if (!pool.Make(2, static_cast<size_t>(width) * height * 2))
        return 0;
    MjpegFrameDecoder decoder;

    while (script.More()) {
        const uint8_t command = script.Byte();
        if (command & 0x80) {
            DecodeOne(pool, decoder, width, height);
            continue;
        }
        size_t length = script.Byte();
        length |= static_cast<size_t>(script.Byte()) << 8;
        const size_t available = script.size - script.at;
        if (length > available)
            length = available;
        const uint8_t* frame = script.data + script.at;
        script.at += length;
        const size_t freeBefore = pool.FreeCount();
        const MjpegFramePool::PutResult result = pool.Put(frame, length);
        if ((result == MjpegFramePool::PutResult::Queued) != (pool.FreeCount() + 1 == freeBefore))
            __builtin_trap(); // only a queued frame takes a buffer
        if (pool.FreeCount() + pool.FilledCount() != 2)
            __builtin_trap(); // no buffer is lost or counted twice
    }
    while (pool.FilledCount())
        DecodeOne(pool, decoder, width, height);
    return 0;
}
