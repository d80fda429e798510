/*
 * Scales images of four 8-bit channels by linear interpolation, first across and then down.
 * ComputeTaps works out once which two source columns and rows feed each destination position. For
 * each destination row, ResizeLinear8u4 gets two source rows stretched to the new width as floats
 * and BlendRows mixes them into bytes. Rounding happens only in that last step. The channels are
 * treated alike, so their order does not matter.
 */
#include "platform/ImageResize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PELLATIX_RESIZE_SSE2 1
#endif

namespace {

// Where one destination column or row reads the source: two neighbours and the weight of the
// second one.
struct Tap {
    int first;
    int second;
    float weight;
};

// Aligns pixel centres. Going from 4 to 2, the ratio is 2 and destination 0 reads position 0.5 * 2
// - 0.5 = 0.5, the even mix of pixels 0 and 1. Going from 2 to 4, the positions are -0.25, 0.25,
// 0.75 and 1.25.
void ComputeTaps(int sourceSize, int destinationSize, Tap* taps) {
    const double ratio = static_cast<double>(sourceSize) / destinationSize;
    for (int i = 0; i < destinationSize; ++i) {
        double position = (i + 0.5) * ratio - 0.5;
        // Positions outside the outer pixel centres, such as -0.25 above, take the edge pixel.
        position = std::min(std::max(position, 0.0), static_cast<double>(sourceSize - 1));
        int first = static_cast<int>(std::floor(position));
        taps[i].first = first;
        // At the last pixel both neighbours are the same one, which avoids reading past the end.
        taps[i].second = std::min(first + 1, sourceSize - 1);
        taps[i].weight = static_cast<float>(position - first);
    }
}

// One source row interpolated across to the destination width, four floats a pixel.
void InterpolateRow(const uint8_t* row, const Tap* taps, int width, float* out) {
#ifdef PELLATIX_RESIZE_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (int x = 0; x < width; ++x) {
        int a32, b32;
        // Copies one whole pixel without assuming alignment.
        std::memcpy(&a32, row + taps[x].first * 4, 4);
        std::memcpy(&b32, row + taps[x].second * 4, 4);
        // Interleaving with zeros twice widens the four bytes to 32-bit integers, ready for
        // conversion to float.
        __m128i a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a32), zero), zero);
        __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(b32), zero), zero);
        __m128 fa = _mm_cvtepi32_ps(a);
        __m128 fb = _mm_cvtepi32_ps(b);
        __m128 w = _mm_set1_ps(taps[x].weight);
        _mm_storeu_ps(out + x * 4, _mm_add_ps(fa, _mm_mul_ps(_mm_sub_ps(fb, fa), w)));
    }
#else
    for (int x = 0; x < width; ++x) {
        const uint8_t* a = row + taps[x].first * 4;
        const uint8_t* b = row + taps[x].second * 4;
        const float w = taps[x].weight;
        for (int c = 0; c < 4; ++c)
            out[x * 4 + c] = a[c] + (static_cast<float>(b[c]) - a[c]) * w;
    }
#endif
}

uint8_t ToByte(float value) {
    // Rounds halves to even in the default mode (2.5 gives 2, 3.5 gives 4), as the vector
    // conversion in BlendRows does, so both paths agree.
    int v = static_cast<int>(std::lrint(value));
    return static_cast<uint8_t>(std::min(std::max(v, 0), 255));
}

// Blends two interpolated rows by `weight` of the second into 8-bit pixels.
void BlendRows(const float* top, const float* bottom, float weight, int count, uint8_t* out) {
    int i = 0;
#ifdef PELLATIX_RESIZE_SSE2
    const __m128 w = _mm_set1_ps(weight);
    // Each pass handles 16 channel values, that is four pixels. `count` is in values, not pixels.
    for (; i + 16 <= count; i += 16) {
        __m128i v[4];
        for (int k = 0; k < 4; ++k) {
            __m128 a = _mm_loadu_ps(top + i + k * 4);
            __m128 b = _mm_loadu_ps(bottom + i + k * 4);
            v[k] = _mm_cvtps_epi32(_mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), w)));
        }
        // The packs narrow 32 to 16 to 8 bits with saturation, clamping to 0..255 and keeping
        // pixel order.
        __m128i low = _mm_packs_epi32(v[0], v[1]);
        __m128i high = _mm_packs_epi32(v[2], v[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    // Finishes what the vector loop left: a width of 5 gives 20 values, 16 above and 4 here.
    // Without SSE2 it does the whole row.
    for (; i < count; ++i)
        out[i] = ToByte(top[i] + (bottom[i] - top[i]) * weight);
}

} // namespace

// Steps are in bytes. Source rows are still read after destination rows have been written, so the
// two buffers must not overlap.
ResizeStatus ResizeLinear8u4(const uint8_t* source, int sourceWidth, int sourceHeight, int sourceStep,
                             uint8_t* destination, int destinationWidth, int destinationHeight, int destinationStep) {
    if (!source || !destination || sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 || destinationHeight < 1)
        return ResizeStatus::InvalidArgument;
    // Dividing the step avoids overflow in width * 4 and also rejects negative steps. For width 3,
    // a step of 12 passes and 11 fails.
    if (sourceStep / 4 < sourceWidth || destinationStep / 4 < destinationWidth)
        return ResizeStatus::InvalidArgument;

    const size_t rowFloats = static_cast<size_t>(destinationWidth) * 4;
    std::unique_ptr<Tap[]> columns(new (std::nothrow) Tap[destinationWidth]);
    std::unique_ptr<Tap[]> rows(new (std::nothrow) Tap[destinationHeight]);
    std::unique_ptr<float[]> work(new (std::nothrow) float[rowFloats * 2]);
    if (!columns || !rows || !work)
        return ResizeStatus::OutOfMemory;
    ComputeTaps(sourceWidth, destinationWidth, columns.get());
    ComputeTaps(sourceHeight, destinationHeight, rows.get());

    // The two source rows last interpolated; going down the destination they only move
    // forward, so each source row is interpolated across at most once or twice.
    float* cache[2] = {work.get(), work.get() + rowFloats};
    // -1 marks an empty slot; being below every real row, it is replaced first.
    int cached[2] = {-1, -1};
    auto interpolated = [&](int sourceRow) -> float* {
        for (int k = 0; k < 2; ++k) {
            if (cached[k] == sourceRow)
                return cache[k];
        }
        // Replace the slot holding the lower row: it is never needed again.
        int slot = (cached[0] < cached[1]) ? 0 : 1;
        InterpolateRow(source + static_cast<size_t>(sourceRow) * sourceStep, columns.get(), destinationWidth,
                       cache[slot]);
        cached[slot] = sourceRow;
        return cache[slot];
    };

    for (int y = 0; y < destinationHeight; ++y) {
        const Tap& tap = rows[y];
        float* top = interpolated(tap.first);
        // This cannot overwrite `top`: the other slot holds either a lower row or the wanted one.
        // With rows 5 and 6 cached, a tap of 6 and 7 reuses 6 and puts 7 in place of 5.
        float* bottom = interpolated(tap.second);
        BlendRows(top, bottom, tap.weight, static_cast<int>(rowFloats),
                  destination + static_cast<size_t>(y) * destinationStep);
    }
    return ResizeStatus::Ok;
}
