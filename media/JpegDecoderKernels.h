#pragma once
// Pixel kernels of the JPEG decoder: inverse DCT, chroma upsampling and colour conversion, each
// in a generic form and, where the target has SSE2, a vector form that gives the same results.

#include <cstddef>
#include <cstdint>

struct JpegKernels {
    // Dequantised coefficients of one block (natural order) to 8 x 8 samples, level-shifted and
    // clamped to 0..255.
    void (*idct)(const int16_t* coef, uint8_t* dst, std::ptrdiff_t stride);
    // Triangle upsampling by 2 across: in[-1] and in[width] must hold the edge samples; writes
    // 2 x width samples and may write up to 32 more.
    void (*upsampleH2)(const uint8_t* in, int width, uint8_t* out);
    // Vertical triangle step of 4:2:0: cs[i] = 3 near[i] + far[i] for i in -1..width; may
    // compute up to 16 more values.
    void (*columnSums)(const uint8_t* nearRow, const uint8_t* farRow, int width, int16_t* cs);
    // Horizontal triangle step of 4:2:0 from column sums (cs[-1] and cs[width] set); writes
    // 2 x width samples and may write up to 32 more.
    void (*upsampleH2FromSums)(const int16_t* cs, int width, uint8_t* out);
    // YCbCr (JFIF) to packed B, G, R; writes exactly 3 x width bytes.
    void (*yccToBgr)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int width);
};

// The generic kernels, and the fastest kernels the build has (the generic ones without SSE2).
const JpegKernels& JpegGenericKernels();
const JpegKernels& JpegFastKernels();

// The colour conversion of one pixel, shared by both forms.
void JpegYccPixel(int y, int cb, int cr, uint8_t* bgr);
