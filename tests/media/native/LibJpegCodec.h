#pragma once
// libjpeg-turbo as fixture encoder and reference decoder for the decoder's host tests.

#include <cstdint>
#include <vector>

namespace JpegTest {

// S444Tall and S444Wide: no subsampling, every component sampled 1 x 2 or 2 x 1 (MCUs of two
// blocks each); S440: luma 1 x 2 over chroma 1 x 1.
enum class Sampling { S444, S422, S420, Grey, S444Tall, S444Wide, S440 };

struct EncodeOptions {
    Sampling sampling = Sampling::S420;
    int quality = 85;
    int restartInterval = 0; // in MCUs
    bool progressive = false;
    bool cmyk = false;
};

// A textured test picture (gradients, edges, fine detail and noise), packed R, G, B.
std::vector<uint8_t> MakePicture(int width, int height, unsigned seed);

// Encodes packed R, G, B (or the picture's luma for grey) with libjpeg-turbo.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& rgb, int width, int height, const EncodeOptions& options);

// Decodes with libjpeg-turbo into packed B, G, R; empty on failure.
std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& jpeg, int* width, int* height);

// The stream without its DHT segments.
std::vector<uint8_t> StripDht(const std::vector<uint8_t>& jpeg);

// Offset of the first marker `marker` (the 0xFF byte), or -1.
long FindMarker(const std::vector<uint8_t>& jpeg, uint8_t marker);

} // namespace JpegTest
