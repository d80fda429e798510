// Generic kernels of the JPEG decoder. The inverse DCT is the accurate integer form of the
// Loeffler-Ligtenberg-Moschytz factorisation (13-bit constants, two extra bits kept between the
// passes); the odd part is expanded into one 4 x 4 product per output pair so that the vector
// form can use multiply-add pairs. Intermediate values are saturated to 16 bits exactly where
// the vector form packs them.

#include "media/JpegDecoderKernels.h"

#include <algorithm>

namespace {

// Multipliers of the even part (in0/in4 pair and in2/in6 pair).
constexpr int kE0 = 8192;     // 1 << 13
constexpr int kE26a = 10703;  // in2 term of tmp3 (0.541196100 + 0.765366865)
constexpr int kE26b = 4433;   // in6 term of tmp3, in2 term of tmp2 (0.541196100)
constexpr int kE26c = -10704; // in6 term of tmp2 (0.541196100 - 1.847759065)

// Odd part: tmpN = a * in1 + b * in3 + c * in5 + d * in7.
constexpr int kOdd[4][4] = {
    {2260, -6436, 9633, -11363},  // tmp0 (pairs with tmp13)
    {6437, -11362, 2261, 9633},   // tmp1 (pairs with tmp12)
    {9633, -2259, -11362, -6436}, // tmp2 (pairs with tmp11)
    {11363, 9633, 6437, 2260},    // tmp3 (pairs with tmp10)
};

inline int16_t Saturate16(int64_t v) {
    return static_cast<int16_t>(std::min<int64_t>(32767, std::max<int64_t>(-32768, v)));
}

inline uint8_t Clamp8(int64_t v) {
    return static_cast<uint8_t>(std::min<int64_t>(255, std::max<int64_t>(0, v)));
}

// One 1-D pass over eight values with the given rounding bias and shift.
inline void Idct1d(const int64_t in[8], int64_t bias, int shift, int64_t out[8]) {
    int64_t t0 = (in[0] + in[4]) * kE0 + bias;
    int64_t t1 = (in[0] - in[4]) * kE0 + bias;
    int64_t t3 = in[2] * kE26a + in[6] * kE26b;
    int64_t t2 = in[2] * kE26b + in[6] * kE26c;
    int64_t e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
    int64_t o[4];
    for (int i = 0; i < 4; ++i) {
        o[i] = in[1] * kOdd[i][0] + in[3] * kOdd[i][1] + in[5] * kOdd[i][2] + in[7] * kOdd[i][3];
    }
    out[0] = (e10 + o[3]) >> shift;
    out[7] = (e10 - o[3]) >> shift;
    out[1] = (e11 + o[2]) >> shift;
    out[6] = (e11 - o[2]) >> shift;
    out[2] = (e12 + o[1]) >> shift;
    out[5] = (e12 - o[1]) >> shift;
    out[3] = (e13 + o[0]) >> shift;
    out[4] = (e13 - o[0]) >> shift;
}

void IdctGeneric(const int16_t* coef, uint8_t* dst, std::ptrdiff_t stride) {
    int16_t ws[64];
    // Columns: 13 + 2 bits in, 2 extra bits out.
    for (int x = 0; x < 8; ++x) {
        int64_t in[8], out[8];
        for (int i = 0; i < 8; ++i)
            in[i] = coef[i * 8 + x];
        Idct1d(in, 1 << 10, 11, out);
        for (int i = 0; i < 8; ++i)
            ws[i * 8 + x] = Saturate16(out[i]);
    }
    // Rows: remove the constant and pass bits and the 8-point scale, add the level shift.
    for (int y = 0; y < 8; ++y) {
        int64_t in[8], out[8];
        for (int i = 0; i < 8; ++i)
            in[i] = ws[y * 8 + i];
        Idct1d(in, (int64_t{1} << 17) + (int64_t{128} << 18), 18, out);
        uint8_t* row = dst + y * stride;
        for (int i = 0; i < 8; ++i)
            row[i] = Clamp8(out[i]);
    }
}

void UpsampleH2Generic(const uint8_t* in, int width, uint8_t* out) {
    for (int i = 0; i < width; ++i) {
        int c = in[i] * 3;
        out[2 * i] = static_cast<uint8_t>((c + in[i - 1] + 1) >> 2);
        out[2 * i + 1] = static_cast<uint8_t>((c + in[i + 1] + 2) >> 2);
    }
}

void ColumnSumsGeneric(const uint8_t* nearRow, const uint8_t* farRow, int width, int16_t* cs) {
    for (int i = -1; i <= width; ++i)
        cs[i] = static_cast<int16_t>(nearRow[i] * 3 + farRow[i]);
}

void UpsampleH2FromSumsGeneric(const int16_t* cs, int width, uint8_t* out) {
    for (int i = 0; i < width; ++i) {
        int c = cs[i] * 3;
        out[2 * i] = static_cast<uint8_t>((c + cs[i - 1] + 8) >> 4);
        out[2 * i + 1] = static_cast<uint8_t>((c + cs[i + 1] + 7) >> 4);
    }
}

void YccToBgrGeneric(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int width) {
    for (int i = 0; i < width; ++i)
        JpegYccPixel(y[i], cb[i], cr[i], out + 3 * i);
}

const JpegKernels kGeneric = {IdctGeneric, UpsampleH2Generic, ColumnSumsGeneric, UpsampleH2FromSumsGeneric,
                              YccToBgrGeneric};

} // namespace

// R = Y + 1.402 Cr', G = Y - 0.34414 Cb' - 0.71414 Cr', B = Y + 1.772 Cb' in 16.16 fixed point
// with rounding. The multipliers are split into a whole part and a 16-bit remainder so that the
// vector form computes the very same values.
void JpegYccPixel(int y, int cb, int cr, uint8_t* bgr) {
    cb -= 128;
    cr -= 128;
    int r = y + cr + ((cr * 26345 + 32768) >> 16);
    int g = y - cr + ((cb * -22554 + cr * 18734 + 32768) >> 16);
    int b = y + 2 * cb + ((cb * -14942 + 32768) >> 16);
    bgr[0] = Clamp8(b);
    bgr[1] = Clamp8(g);
    bgr[2] = Clamp8(r);
}

const JpegKernels& JpegGenericKernels() {
    return kGeneric;
}
