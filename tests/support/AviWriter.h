#pragma once
// Writes small AVI files with MJPG video (and optionally silent PCM sound) from JPEG frames, for
// the playback tests, and the frame edits those tests need: a frame without its Huffman tables
// as USB cameras send them, a frame made larger than it needs to be, a damaged frame.

#include <string>
#include <vector>

namespace TestSupport {

struct MjpegAvi {
    int width = 0;
    int height = 0;
    int framesPerSecond = 10;
    std::vector<std::string> frames; // one JPEG each
    bool withSound = false;          // a second stream of silent 8 kHz 16-bit mono PCM
};

// The whole file: RIFF "AVI " with its header list, the "movi" list and the "idx1" index.
std::string BuildMjpegAvi(const MjpegAvi& avi);

// The frame without its DHT segments (the decoder then uses the standard tables).
std::string StripHuffmanTables(const std::string& jpeg);
// The frame with comment segments after its start marker until it is at least `size` bytes.
std::string PadFrame(const std::string& jpeg, size_t size);
// The frame cut off inside its headers: no decoder can read it.
std::string DamageFrame(const std::string& jpeg);

} // namespace TestSupport
