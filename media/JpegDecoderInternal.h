#pragma once
// Shared between the marker parser and the scan decoder of the JPEG decoder.

#include "media/JpegDecoder.h"
#include "media/JpegDecoderKernels.h"

#include <cstring>

// Lookahead of the Huffman decoding tables, in bits.
constexpr int kJpegLookBits = 10;

struct JpegHuffmanSpec {
    uint16_t look[1 << kJpegLookBits];  // (code length << 8) | symbol; 0 when the code is longer
    int32_t acFast[1 << kJpegLookBits]; // AC: value * 256 | run << 4 | code + magnitude bits; 0 if none
    int32_t maxCode[18];                // largest code of each length, -1 when none
    int32_t valueOffset[18];            // value index of a code of each length, minus the code
    BYTE values[256];
};

// Natural (row-major) position of each zig-zag index.
extern const uint8_t kJpegNatural[64];

// Builds the decoding tables of `table` from its counts and values (allocating them on first
// use). Returns JPEG_OK, JPEG_ERR_OUT_OF_MEMORY or JPEG_ERR_BAD_DHT.
int JpegBuildHuffmanTable(JpegHuffmanTable* table, int isAc);

// Installs the standard table of ITU-T T.81 K.3 for identifier 0 (luminance) or 1 (chrominance)
// when the stream defined none.
int JpegInstallStandardTable(JpegHuffmanTable* table, int isAc, int id);

// Finds the next marker from state->position: skips to 0xFF, skips fill bytes, ignores stuffed
// zeros. Returns the marker byte, or JPEG_ERR_END_OF_DATA.
int JpegFindNextMarker(JpegDecoderState* state);

// Decodes the first scan of a sequential frame into the destination.
int JpegDecodeScanBaseline(JpegDecoderState* state);

// Bits of the entropy-coded data.
inline int JpegExtend(int v, int s) {
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

inline int Extend(int v, int s) {
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

// Fills the bit buffer to at least 57 bits. Stops in front of a marker or at the end of the
// data and pads with zero bits from there, counting them, so that a block that needed them is
// known to be damaged.
inline void JpegRefill(JpegBitState& b) {
    if (b.end - b.pos >= 8) {
        uint64_t w;
        std::memcpy(&w, b.pos, 8);
        w = __builtin_bswap64(w);
        uint64_t x = ~w; // a 0xFF byte of w is a zero byte of x
        if (((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) == 0) {
            // Bits below the new bytes hold the top of the next byte, which the next fill
            // puts in the same place.
            b.acc |= w >> b.bits;
            int n = (64 - b.bits) >> 3;
            b.pos += n;
            b.bits += n * 8;
            return;
        }
    }
    while (b.bits <= 56) {
        unsigned c = 0;
        if (b.pos < b.end && (*b.pos != 0xFF || (b.end - b.pos >= 2 && b.pos[1] == 0x00))) {
            c = *b.pos;
            b.pos += (c == 0xFF) ? 2 : 1;
        } else {
            b.padBits += 8;
        }
        b.acc |= static_cast<uint64_t>(c) << (56 - b.bits);
        b.bits += 8;
    }
}

// One Huffman symbol; -1 for a code the table does not have. Needs 16 bits in the buffer.
inline int JpegDecodeSymbol(const JpegHuffmanSpec* spec, uint64_t& acc, int& bits) {
    unsigned e = spec->look[acc >> (64 - kJpegLookBits)];
    if (e != 0) {
        int len = static_cast<int>(e >> 8);
        acc <<= len;
        bits -= len;
        return static_cast<int>(e & 0xFF);
    }
    uint32_t code16 = static_cast<uint32_t>(acc >> 48);
    for (int len = kJpegLookBits + 1; len <= 16; ++len) {
        int32_t code = static_cast<int32_t>(code16 >> (16 - len));
        if (code <= spec->maxCode[len]) {
            acc <<= len;
            bits -= len;
            return spec->values[(code + spec->valueOffset[len]) & 0xFF];
        }
    }
    return -1;
}

// Clears the bit buffer.
void JpegResetBits(JpegDecoderState* state);
// Restart boundary: finds the RST marker and resumes after it, or stops the scan's decoding.
void JpegProcessRestart(JpegDecoderState* state);

// Working rows of the upsampling step.
struct JpegWorkRows {
    BYTE* up[2];      // upsampled chroma rows
    int16_t* sums[2]; // column sums of 4:2:0 (index -1 valid)
};

// Buffers of one MCU row (coefficients, component planes, work rows).
int JpegAllocateBuffers(JpegDecoderState* state);
const JpegKernels& JpegKernelsFor(const JpegDecoderState* state);
void JpegSetupWorkRows(JpegDecoderState* state, JpegWorkRows& work);
// Before an MCU row is reconstructed into the planes / after: writes its image rows.
void JpegBeginMcuRow(JpegDecoderState* state, int row, bool deferred);
void JpegFinishMcuRow(JpegDecoderState* state, const JpegKernels& kernels, int row, JpegWorkRows& work, bool& deferred);

// Progressive frames: decodes one scan into the whole-image coefficient buffer, and
// reconstructs the image from it once the scans are done.
int JpegDecodeScanProgressive(JpegDecoderState* state);
int JpegOutputProgressive(JpegDecoderState* state);
