/*
 * Compares ResizeLinear8u4, which resizes four-channel 8-bit images, with a double-precision
 * bilinear model computed beside it. Source pixels come from a seeded generator, so a failing case
 * repeats with the same bytes. The comparison tests give identical pixels to the function and the
 * model and accept a difference of one level per byte. The argument test looks at the returned
 * status alone.
 */
#include "platform/ImageResize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// The textbook bilinear resize in double precision: pixel centres mapped onto each other,
// positions clamped to the image, each channel rounded to the nearest level.
std::vector<uint8_t> ReferenceResize(const std::vector<uint8_t>& source, int sw, int sh, int dw, int dh) {
    std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 4);
    // Enlarging maps the outer pixels outside the source: for 40 to 123 the first position is 0.5
    // * 40 / 123 - 0.5, about -0.34, which becomes 0. Without the clamp, floor would give index
    // -1.
    auto clampPos = [](double p, int size) { return std::min(std::max(p, 0.0), static_cast<double>(size - 1)); };
    for (int y = 0; y < dh; ++y) {
        // Halving 48 rows to 24 puts row 0 at 0.5 * 48 / 24 - 0.5 = 0.5, an equal mix of source
        // rows 0 and 1.
        double py = clampPos((y + 0.5) * sh / dh - 0.5, sh);
        int y0 = static_cast<int>(std::floor(py));
        // On the last row, or in a one-row image, both indices name the same row, so nothing past
        // the end is read.
        int y1 = std::min(y0 + 1, sh - 1);
        double wy = py - y0;
        for (int x = 0; x < dw; ++x) {
            double px = clampPos((x + 0.5) * sw / dw - 0.5, sw);
            int x0 = static_cast<int>(std::floor(px));
            int x1 = std::min(x0 + 1, sw - 1);
            double wx = px - x0;
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int xx, int yy) { return static_cast<double>(source[(yy * sw + xx) * 4 + c]); };
                double top = at(x0, y0) * (1 - wx) + at(x1, y0) * wx;
                double bottom = at(x0, y1) * (1 - wx) + at(x1, y1) * wx;
                double v = top * (1 - wy) + bottom * wy;
                // The weights add up to 1, so the value stays between 0 and 255 and the narrowing
                // cast cannot wrap.
                out[(static_cast<size_t>(y) * dw + x) * 4 + c] = static_cast<uint8_t>(std::lround(v));
            }
        }
    }
    return out;
}

std::vector<uint8_t> RandomImage(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * 4);
    for (auto& byte : image)
        byte = static_cast<uint8_t>(random() & 0xFF);
    return image;
}

} // namespace

TEST(ImageResize, MatchesReferenceWithinOneLevelOnRandomImages) {
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {
        {64, 48, 32, 24},   // halving
        {97, 61, 40, 23},   // odd sizes, uneven factors
        {40, 30, 123, 77},  // enlarging
        {1, 1, 5, 3},       // one pixel spread out
        {7, 1, 3, 1},       // one row
        {1, 9, 1, 4},       // one column
        {33, 17, 33, 17},   // same size: a copy
        {200, 100, 37, 91}, // narrower but taller
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        auto source = RandomImage(c.sw, c.sh, seed++);
        // The fill makes bytes the resize never wrote show up as a likely mismatch.
        std::vector<uint8_t> out(static_cast<size_t>(c.dw) * c.dh * 4, 0xCD);
        ASSERT_EQ(ResizeStatus::Ok,
                  ResizeLinear8u4(source.data(), c.sw, c.sh, c.sw * 4, out.data(), c.dw, c.dh, c.dw * 4));
        auto expected = ReferenceResize(source, c.sw, c.sh, c.dw, c.dh);
        // Only the largest error of a case is reported, not one failure per byte.
        int worst = 0;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::abs(static_cast<int>(out[i]) - expected[i]));
        EXPECT_LE(worst, 1);
        // With equal sizes each position falls on a whole pixel and the weights are zero, so the
        // result must be exact, not just within one level.
        if (c.sw == c.dw && c.sh == c.dh) {
            EXPECT_EQ(source, out);
        }
    }
}

TEST(ImageResize, HonoursRowStepsAndLeavesPaddingAlone) {
    const int sw = 13, sh = 11, dw = 9, dh = 7;
    // A source row is 52 pixel bytes plus 12 of padding, a destination row 36 plus 8.
    const int sourceStep = sw * 4 + 12, destinationStep = dw * 4 + 8;
    auto tight = RandomImage(sw, sh, 99);
    // If the resize ignored the source step, these filler bytes would be blended into the picture.
    std::vector<uint8_t> padded(static_cast<size_t>(sourceStep) * sh, 0x77);
    for (int y = 0; y < sh; ++y)
        std::copy_n(&tight[y * sw * 4], sw * 4, &padded[y * sourceStep]);
    std::vector<uint8_t> out(static_cast<size_t>(destinationStep) * dh, 0xAB);
    ASSERT_EQ(ResizeStatus::Ok,
              ResizeLinear8u4(padded.data(), sw, sh, sourceStep, out.data(), dw, dh, destinationStep));

    auto expected = ReferenceResize(tight, sw, sh, dw, dh);
    for (int y = 0; y < dh; ++y) {
        for (int i = 0; i < dw * 4; ++i)
            EXPECT_LE(std::abs(out[y * destinationStep + i] - expected[y * dw * 4 + i]), 1);
        // Bytes 36 to 43 of each row lie beyond the image and must keep their fill.
        for (int i = dw * 4; i < destinationStep; ++i)
            EXPECT_EQ(0xAB, out[y * destinationStep + i]) << "padding of row " << y;
    }
}

TEST(ImageResize, RejectsBadArguments) {
    std::vector<uint8_t> buffer(64 * 4);
    // Each entry spoils one argument of a valid 4x4 to 4x4 call with 16-byte rows, so a refusal
    // can be traced to that argument.
    struct Case {
        const uint8_t* source;
        int sw, sh, sstep;
        uint8_t* destination;
        int dw, dh, dstep;
    } cases[] = {
        {nullptr, 4, 4, 16, buffer.data(), 4, 4, 16},        {buffer.data(), 4, 4, 16, nullptr, 4, 4, 16},
        {buffer.data(), 0, 4, 16, buffer.data(), 4, 4, 16},  {buffer.data(), 4, 4, 16, buffer.data(), 4, -1, 16},
        {buffer.data(), 4, 4, 15, buffer.data(), 4, 4, 16}, // row step shorter than a row
        {buffer.data(), 4, 4, 16, buffer.data(), 4, 4, -16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResizeStatus::InvalidArgument,
                  ResizeLinear8u4(c.source, c.sw, c.sh, c.sstep, c.destination, c.dw, c.dh, c.dstep));
    }
}
