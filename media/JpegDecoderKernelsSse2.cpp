// SSE2 forms of the JPEG decoder's kernels. Each gives exactly the result of its generic form
// for every input the generic form does not saturate.

#include "media/JpegDecoderKernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace {

// Multiplier pairs for _mm_madd_epi16 over interleaved (a, b) 16-bit inputs.
inline __m128i Pair(int a, int b) {
    // The mask on a matters for negative multipliers: sign extension would otherwise set the upper
    // half and destroy b. Pair(4433, -10704) gives 0x1151 in the low half and 0xD630 in the high
    // half. The shift is done on an unsigned value, so a negative b is well defined.
    return _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(a) & 0xFFFF)));
}

// Every register repeats one multiplier pair across its four 32-bit lanes, in the order in which
// Idct1dSse2 interleaves its inputs. Swapping a pair here requires swapping the matching unpack
// there.
struct IdctConstants {
    __m128i e04p, e04m, e26a, e26b;
    __m128i odd13[4], odd57[4];
    IdctConstants() {
        e04p = Pair(8192, 8192);
        e04m = Pair(8192, -8192);
        e26a = Pair(10703, 4433);  // tmp3 from (in2, in6)
        e26b = Pair(4433, -10704); // tmp2 from (in2, in6)
        // Same values and row order as kOdd of the generic kernels; the two must change together
        // or the two forms stop agreeing. Columns 0 and 1 apply to in1 and in3, columns 2 and 3 to
        // in5 and in7.
        static const int odd[4][4] = {
            {2260, -6436, 9633, -11363},
            {6437, -11362, 2261, 9633},
            {9633, -2259, -11362, -6436},
            {11363, 9633, 6437, 2260},
        };
        for (int i = 0; i < 4; ++i) {
            odd13[i] = Pair(odd[i][0], odd[i][1]);
            odd57[i] = Pair(odd[i][2], odd[i][3]);
        }
    }
};

// The table is built on the first call and shared afterwards; the language makes that first
// construction thread-safe.
const IdctConstants& Constants() {
    static const IdctConstants c;
    return c;
}

// One 1-D pass over eight registers of eight 16-bit lanes; results packed back to 16 bits.
inline void Idct1dSse2(__m128i r[8], __m128i bias, int shift, const IdctConstants& k) {
    // Interleaving two inputs lets one multiply-add form a * k1 + b * k2 in 32 bits per lane. The
    // l registers carry lanes 0 to 3, the h registers lanes 4 to 7. All of r is consumed here,
    // which is why the results can later be written back into r.
    __m128i p04l = _mm_unpacklo_epi16(r[0], r[4]), p04h = _mm_unpackhi_epi16(r[0], r[4]);
    __m128i p26l = _mm_unpacklo_epi16(r[2], r[6]), p26h = _mm_unpackhi_epi16(r[2], r[6]);
    __m128i p13l = _mm_unpacklo_epi16(r[1], r[3]), p13h = _mm_unpackhi_epi16(r[1], r[3]);
    __m128i p57l = _mm_unpacklo_epi16(r[5], r[7]), p57h = _mm_unpackhi_epi16(r[5], r[7]);

    // The bias goes into t0 and t1 only. Each output is built from exactly one of them, so it is
    // rounded exactly once.
    __m128i t0l = _mm_add_epi32(_mm_madd_epi16(p04l, k.e04p), bias);
    __m128i t0h = _mm_add_epi32(_mm_madd_epi16(p04h, k.e04p), bias);
    __m128i t1l = _mm_add_epi32(_mm_madd_epi16(p04l, k.e04m), bias);
    __m128i t1h = _mm_add_epi32(_mm_madd_epi16(p04h, k.e04m), bias);
    __m128i t3l = _mm_madd_epi16(p26l, k.e26a), t3h = _mm_madd_epi16(p26h, k.e26a);
    __m128i t2l = _mm_madd_epi16(p26l, k.e26b), t2h = _mm_madd_epi16(p26h, k.e26b);

    __m128i e10l = _mm_add_epi32(t0l, t3l), e10h = _mm_add_epi32(t0h, t3h);
    __m128i e13l = _mm_sub_epi32(t0l, t3l), e13h = _mm_sub_epi32(t0h, t3h);
    __m128i e11l = _mm_add_epi32(t1l, t2l), e11h = _mm_add_epi32(t1h, t2h);
    __m128i e12l = _mm_sub_epi32(t1l, t2l), e12h = _mm_sub_epi32(t1h, t2h);

    __m128i ol[4], oh[4];
    for (int i = 0; i < 4; ++i) {
        ol[i] = _mm_add_epi32(_mm_madd_epi16(p13l, k.odd13[i]), _mm_madd_epi16(p57l, k.odd57[i]));
        oh[i] = _mm_add_epi32(_mm_madd_epi16(p13h, k.odd13[i]), _mm_madd_epi16(p57h, k.odd57[i]));
    }
    // The arithmetic shift keeps the sign, and the pack saturates to -32768..32767, as Saturate16
    // does after the generic column pass. Passing lo first restores the lane order split by the
    // unpacks.
    auto out = [shift](__m128i lo, __m128i hi) {
        return _mm_packs_epi32(_mm_srai_epi32(lo, shift), _mm_srai_epi32(hi, shift));
    };
    // Outputs n and 7 - n share one even term and one odd term, once added and once subtracted.
    // Odd term 3 belongs to the outer pair 0 and 7, odd term 0 to the inner pair 3 and 4.
    r[0] = out(_mm_add_epi32(e10l, ol[3]), _mm_add_epi32(e10h, oh[3]));
    r[7] = out(_mm_sub_epi32(e10l, ol[3]), _mm_sub_epi32(e10h, oh[3]));
    r[1] = out(_mm_add_epi32(e11l, ol[2]), _mm_add_epi32(e11h, oh[2]));
    r[6] = out(_mm_sub_epi32(e11l, ol[2]), _mm_sub_epi32(e11h, oh[2]));
    r[2] = out(_mm_add_epi32(e12l, ol[1]), _mm_add_epi32(e12h, oh[1]));
    r[5] = out(_mm_sub_epi32(e12l, ol[1]), _mm_sub_epi32(e12h, oh[1]));
    r[3] = out(_mm_add_epi32(e13l, ol[0]), _mm_add_epi32(e13h, oh[0]));
    r[4] = out(_mm_sub_epi32(e13l, ol[0]), _mm_sub_epi32(e13h, oh[0]));
}

// Interleaves in steps of 16, 32 and 64 bits. For example, b0 starts with column 0 of rows 0 to 3
// and b4 with column 0 of rows 4 to 7, so joining their low halves makes column 0 the new row 0.
inline void Transpose8x8(__m128i r[8]) {
    __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

void IdctSse2(const int16_t* coef, uint8_t* dst, std::ptrdiff_t stride) {
    __m128i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * i));

    // A block with only its DC term gives one flat value (as the full passes would).
    __m128i ac = _mm_or_si128(_mm_or_si128(r[1], r[2]), _mm_or_si128(r[3], r[4]));
    // The byte shift drops coef[0] from the first row, so ac collects the 63 AC coefficients and
    // nothing of the DC term.
    ac = _mm_or_si128(ac, _mm_or_si128(_mm_or_si128(r[5], r[6]), r[7]));
    ac = _mm_or_si128(ac, _mm_srli_si128(r[0], 2));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(ac, _mm_setzero_si128())) == 0xFFFF) {
        __m128i dc = _mm_set1_epi16(coef[0]);
        dc = _mm_adds_epi16(dc, dc);
        dc = _mm_adds_epi16(dc, dc); // the first pass's 4 x DC, saturated as it would be
        // Pairing each lane with zero makes the multiply-add a plain 32-bit dc * 8192. With
        // coef[0] = 80, dc is 320, the product 2621440, and after the bias and the shift by 18 the
        // sample is 138, which is 80 / 8 + 128.
        __m128i v = _mm_madd_epi16(_mm_unpacklo_epi16(dc, _mm_setzero_si128()), _mm_set1_epi32(8192));
        v = _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32((1 << 17) + (128 << 18))), 18);
        v = _mm_packs_epi32(v, v);
        v = _mm_packus_epi16(v, v);
        for (int y = 0; y < 8; ++y)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + y * stride), v);
        return;
    }

    const IdctConstants& k = Constants();
    // Each register is a row of coefficients, so working lane by lane transforms the eight columns
    // at once. The bias is half of 1 << 11, for rounding.
    Idct1dSse2(r, _mm_set1_epi32(1 << 10), 11, k);
    Transpose8x8(r);
    // After the transpose the same routine runs along the rows. Its bias holds half of 1 << 18 for
    // rounding plus 128 << 18, which the shift turns into the level shift of 128.
    Idct1dSse2(r, _mm_set1_epi32((1 << 17) + (128 << 18)), 18, k);
    Transpose8x8(r);
    // The second transpose has restored row order, so one unsigned pack clamps two rows to 0..255.
    // Each store writes exactly eight bytes and leaves the neighbouring blocks of the plane alone.
    for (int y = 0; y < 8; y += 2) {
        __m128i p = _mm_packus_epi16(r[y], r[y + 1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + y * stride), p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (y + 1) * stride), _mm_srli_si128(p, 8));
    }
}

void UpsampleH2Sse2(const uint8_t* in, int width, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1), two = _mm_set1_epi16(2);
    // Works in whole groups of 16, so the last group may run past width: width 17 writes 64
    // samples where 34 are wanted. Input is read as far as in[i + 16], so the row needs readable
    // bytes beyond its edge sample.
    for (int i = 0; i < width; i += 16) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i - 1));
        __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
        __m128i cl = _mm_unpacklo_epi8(c, zero), ch = _mm_unpackhi_epi8(c, zero);
        // Three times the sample is formed by additions. The largest sum, 4 * 255 + 2 = 1022, fits
        // a 16-bit lane easily.
        cl = _mm_add_epi16(cl, _mm_add_epi16(cl, cl));
        ch = _mm_add_epi16(ch, _mm_add_epi16(ch, ch));
        // Even outputs round with 1 and odd ones with 2, so ties go down and up in turn instead of
        // brightening the row. For a sample of 10 beside 20, the even output is 51 >> 2 = 12 and
        // the odd one 52 >> 2 = 13.
        __m128i el = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(cl, _mm_unpacklo_epi8(l, zero)), one), 2);
        __m128i eh = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(ch, _mm_unpackhi_epi8(l, zero)), one), 2);
        __m128i ol = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(cl, _mm_unpacklo_epi8(r, zero)), two), 2);
        __m128i oh = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(ch, _mm_unpackhi_epi8(r, zero)), two), 2);
        // even samples in the low byte, odd in the high byte of each 16-bit lane
        __m128i lo = _mm_or_si128(el, _mm_slli_epi16(ol, 8));
        __m128i hi = _mm_or_si128(eh, _mm_slli_epi16(oh, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), hi);
    }
}

void ColumnSumsSse2(const uint8_t* nearRow, const uint8_t* farRow, int width, int16_t* cs) {
    const __m128i zero = _mm_setzero_si128();
    // Starts at -1 and includes width because the horizontal step reads a neighbour on both sides.
    // Both rows must therefore have a sample before index 0, and up to seven values after
    // cs[width] are read and written as well.
    for (int i = -1; i <= width; i += 8) {
        __m128i n = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(nearRow + i)), zero);
        __m128i f = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(farRow + i)), zero);
        __m128i s = _mm_add_epi16(_mm_add_epi16(n, _mm_add_epi16(n, n)), f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cs + i), s);
    }
}

void UpsampleH2FromSumsSse2(const int16_t* cs, int width, uint8_t* out) {
    const __m128i seven = _mm_set1_epi16(7), eight = _mm_set1_epi16(8);
    for (int i = 0; i < width; i += 16) {
        // The neighbours are the same array loaded one element earlier and later, hence the
        // unaligned loads. Sums past cs[width] influence only surplus output, but that memory must
        // be readable.
        __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cs + i));
        __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cs + i + 8));
        __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cs + i - 1));
        __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cs + i + 7));
        __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cs + i + 1));
        __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cs + i + 9));
        c0 = _mm_add_epi16(c0, _mm_add_epi16(c0, c0));
        c1 = _mm_add_epi16(c1, _mm_add_epi16(c1, c1));
        // Sums are at most 1020, so 4 * 1020 + 8 still fits a lane. The shift by 4 removes both
        // factors of 4, the vertical and the horizontal one. Here even outputs round ties up and
        // odd ones down: a total of 408 gives 26 with 8 and 25 with 7.
        __m128i e0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(c0, l0), eight), 4);
        __m128i e1 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(c1, l1), eight), 4);
        __m128i o0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(c0, r0), seven), 4);
        __m128i o1 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(c1, r1), seven), 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_or_si128(e0, _mm_slli_epi16(o0, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_or_si128(e1, _mm_slli_epi16(o1, 8)));
    }
}

// Four pixels B, G, R, 0 in 32-bit lanes: each 64-bit lane's two pixels packed into its low six
// bytes and stored six bytes apart. Each store writes two bytes too many, which the next store
// (or, after the last one, the next pixel of the row) overwrites.
inline void Store4(__m128i x, uint8_t* out) {
    const __m128i lowMask = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i highMask =
        _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000u), 0x0000FFFF, static_cast<int>(0xFF000000u));
    // Shifting by one byte moves the second pixel from bytes 4 to 6 down to bytes 3 to 5, directly
    // behind the first. B G R 0 B G R 0 becomes B G R B G R 0 0.
    __m128i t = _mm_or_si128(_mm_and_si128(x, lowMask), _mm_and_si128(_mm_srli_epi64(x, 8), highMask));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), t);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_unpackhi_epi64(t, t));
}

// Colour terms of eight pixels: cb, cr as 16-bit lanes already centred on 0. A single product
// rounded as (p + 32768) >> 16 equals (((2x * k) >> 16) + 1) >> 1, which one high multiply gives.
inline void ColourTerms(__m128i cb, __m128i cr, __m128i& tr, __m128i& tg, __m128i& tb) {
    // The full factors 1.402, 1.772 and -0.71414 in 16.16 form do not fit signed 16-bit lanes.
    // Only the remainders are multiplied, and the whole parts (cr, twice cb, minus cr) are added
    // at the end.
    const __m128i kr = _mm_set1_epi16(26345);
    const __m128i kb = _mm_set1_epi16(-14942);
    const __m128i kg = _mm_set1_epi32(static_cast<int>((18734u << 16) | (static_cast<uint32_t>(-22554) & 0xFFFF)));
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i one = _mm_set1_epi16(1);
    // For cr = 100: 200 * 26345 >> 16 is 80, then (80 + 1) >> 1 is 40, and adding cr gives 140,
    // the same as JpegYccPixel.
    __m128i r = _mm_srai_epi16(_mm_add_epi16(_mm_mulhi_epi16(_mm_add_epi16(cr, cr), kr), one), 1);
    __m128i b = _mm_srai_epi16(_mm_add_epi16(_mm_mulhi_epi16(_mm_add_epi16(cb, cb), kb), one), 1);
    __m128i pl = _mm_unpacklo_epi16(cb, cr), ph = _mm_unpackhi_epi16(cb, cr);
    // Green has two products that must be summed in 32 bits and rounded once; rounding each
    // separately could differ from the generic result by one.
    __m128i gl = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pl, kg), half), 16);
    __m128i gh = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(ph, kg), half), 16);
    tr = _mm_add_epi16(cr, r);
    tg = _mm_sub_epi16(_mm_packs_epi32(gl, gh), cr);
    tb = _mm_add_epi16(_mm_add_epi16(cb, cb), b);
}

void YccToBgrSse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int width) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c128 = _mm_set1_epi16(128);
    int i = 0;
    // A pixel must follow the sixteen so that the last store's extra bytes stay inside the row.
    for (; i + 16 < width; i += 16) {
        __m128i vy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + i));
        __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + i));
        __m128i yl = _mm_unpacklo_epi8(vy, zero), yh = _mm_unpackhi_epi8(vy, zero);
        __m128i trl, tgl, tbl, trh, tgh, tbh;
        ColourTerms(_mm_sub_epi16(_mm_unpacklo_epi8(vb, zero), c128), _mm_sub_epi16(_mm_unpacklo_epi8(vr, zero), c128),
                    trl, tgl, tbl);
        ColourTerms(_mm_sub_epi16(_mm_unpackhi_epi8(vb, zero), c128), _mm_sub_epi16(_mm_unpackhi_epi8(vr, zero), c128),
                    trh, tgh, tbh);
        // The sums stay far inside 16 bits, so the only limiting is this unsigned pack, which
        // matches Clamp8.
        __m128i b = _mm_packus_epi16(_mm_add_epi16(yl, tbl), _mm_add_epi16(yh, tbh));
        __m128i g = _mm_packus_epi16(_mm_add_epi16(yl, tgl), _mm_add_epi16(yh, tgh));
        __m128i r = _mm_packus_epi16(_mm_add_epi16(yl, trl), _mm_add_epi16(yh, trh));

        __m128i bgl = _mm_unpacklo_epi8(b, g), bgh = _mm_unpackhi_epi8(b, g);
        __m128i r0l = _mm_unpacklo_epi8(r, zero), r0h = _mm_unpackhi_epi8(r, zero);
        uint8_t* o = out + 3 * i;
        // The four stores must run in ascending order. Each covers 14 bytes for 12 useful ones,
        // and the following store replaces the two surplus bytes; the reverse order would damage
        // finished pixels.
        Store4(_mm_unpacklo_epi16(bgl, r0l), o);
        Store4(_mm_unpackhi_epi16(bgl, r0l), o + 12);
        Store4(_mm_unpacklo_epi16(bgh, r0h), o + 24);
        Store4(_mm_unpackhi_epi16(bgh, r0h), o + 36);
    }
    // Does the last 1 to 16 pixels of a non-empty row, and the whole row when width is 16 or less.
    // After a vector group, the first pixel here also overwrites the two surplus bytes of the last
    // store.
    for (; i < width; ++i)
        JpegYccPixel(y[i], cb[i], cr[i], out + 3 * i);
}

// Initialised by position, so the order must follow the fields of JpegKernels.
const JpegKernels kSse2 = {IdctSse2, UpsampleH2Sse2, ColumnSumsSse2, UpsampleH2FromSumsSse2, YccToBgrSse2};

} // namespace

const JpegKernels& JpegFastKernels() {
    return kSse2;
}

#else

// Without SSE2 the fast set is the generic one, so callers can ask for it on every target.
const JpegKernels& JpegFastKernels() {
    return JpegGenericKernels();
}

#endif
