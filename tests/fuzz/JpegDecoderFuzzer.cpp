// The JPEG frame decoder over arbitrary bytes and mutated real frames (seed corpus
// tests/fuzz/corpus/jpeg). A first call reads the header and reports the size; frames of up to
// a million pixels are then decoded in full, on both kernel paths for small ones.

#include <cstdint>
#include <cstring>
#include <vector>

#include "media/JpegDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20))
        return 0;
    JpegDecoderState state;
    std::memset(&state, 0, sizeof(state));
    uint8_t probe = 0;
    int w = 0, h = 0;
    DecodeJpegFrame(static_cast<int>(size), data, &probe, 0, &w, &h, 1, &state);
    int64_t pixels = static_cast<int64_t>(w) * h;
    if (pixels <= 0 || pixels > 1000000)
        return 0;
    std::vector<uint8_t> out(static_cast<size_t>(pixels) * 3);
    for (int path : {JPEG_PATH_AUTO, JPEG_PATH_GENERIC}) {
        if (path == JPEG_PATH_GENERIC && pixels > 65536)
            break;
        std::memset(&state, 0, sizeof(state));
        state.initialized = 1;
        InitJpegCpuPath(&state, path);
        int rw = 0, rh = 0;
        DecodeJpegFrame(static_cast<int>(size), data, out.data(), static_cast<int>(out.size()), &rw, &rh, 1, &state);
        if (rw != w || rh != h)
            __builtin_trap(); // the header must read the same every time
    }
    return 0;
}
