#pragma once
// Shared between the marker parser and the scan decoder of the JPEG decoder.

#include "media/JpegDecoder.h"

// Lookahead of the Huffman decoding tables, in bits.
constexpr int kJpegLookBits = 9;

struct JpegHuffmanSpec {
    uint16_t look[1 << kJpegLookBits];  // (code length << 8) | symbol; 0 when the code is longer
    int32_t acFast[1 << kJpegLookBits]; // AC: value * 256 | run << 4 | code + magnitude bits; 0 if none
    int32_t maxCode[18];                // largest code of each length, -1 when none
    int32_t valueOffset[18];            // value index of a code of each length, minus the code
    BYTE values[256];
};

// Natural (row-major) position of each zig-zag index, with 16 extra entries that absorb a run
// past the block end before it is rejected.
extern const uint8_t kJpegNatural[64 + 16];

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
