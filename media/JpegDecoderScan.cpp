// Entropy decoding of a sequential scan, reconstruction of each MCU row and its conversion into
// the destination rows.

#include "media/JpegDecoderInternal.h"
#include "media/JpegDecoderKernels.h"

#include <cstdlib>
#include <cstring>

// Decodes a sequential scan and turns MCU rows into BGR pixels, with buffer and row steps that
// progressive output also uses. JpegDecodeScanBaseline allocates buffers; for each MCU row it
// calls JpegBeginMcuRow, decodes and inverse transforms blocks into the component planes, and
// calls JpegFinishMcuRow to write st->out. Planes and coefficients hold one MCU row, so 4:2:0 rows
// still needed are saved before being overwritten, as the deferred flag tells.
// JpegBuildHuffmanTable must have built the tables beforehand. After damage, entropy decoding
// pauses until a restart marker while reconstruction carries on.
const uint8_t kJpegNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

// Spare bytes on both sides of each plane row. JpegFinishMcuRow writes samples at index -1 and at
// trueWidth, which can lie just past the last plane column.
constexpr int kPlaneMargin = 32;

inline int16_t Saturate16(int v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// Decodes one block's coefficients (dequantised, natural order) into blk. False when the
// entropy data is damaged; blk then holds what was decoded before the damage.
// SmallQuant: every factor is at most 64, so a value from the lookahead table (at most 9
// magnitude bits) times its factor fits 16 bits without saturation.
template <bool SmallQuant>
bool DecodeBlock(JpegBitState& bs, const JpegHuffmanSpec* dc, const JpegHuffmanSpec* ac, int& pred, const int32_t* q,
                 int16_t* blk) {
    // Zero coefficients are only skipped over below, so the block has to start out cleared.
    std::memset(blk, 0, 64 * sizeof(int16_t));
    // acc and bits are local copies. JPEG_FILL stores them before a refill and reloads them
    // afterwards, so between refills the fields in bs are out of date.
    uint64_t acc = bs.acc;
    int bits = bs.bits;
    bool ok = true;
#define JPEG_FILL()                                                                                                    \
    if (bits < 32) {                                                                                                   \
        bs.acc = acc;                                                                                                  \
        bs.bits = bits;                                                                                                \
        JpegRefill(bs);                                                                                                \
        acc = bs.acc;                                                                                                  \
        bits = bs.bits;                                                                                                \
    }
    // One check for 32 bits covers a whole coefficient: a code of at most 16 bits and at most 15
    // value bits make 31.
    JPEG_FILL();
    int s = JpegDecodeSymbol(dc, acc, bits);
    if (s < 0 || s > 11) {
        ok = false;
    } else {
        int diff = 0;
        if (s != 0) {
            diff = JpegExtend(static_cast<int>(acc >> (64 - s)), s);
            acc <<= s;
            bits -= s;
        }
        int p = pred + diff;
        // pred refers to the component's dcPred, so the result carries over to that component's
        // next block. The clamp stops damaged differences from adding up without limit.
        pred = p < -32768 ? -32768 : (p > 32767 ? 32767 : p);
        blk[0] = Saturate16(pred * q[0]);
        for (int k = 1; k < 64;) {
            JPEG_FILL();
            // One lookup yields run, value and length together. Zero means the entry was not
            // filled, because the code and its value bits do not fit the index or the symbol has
            // no value; the symbol is then decoded separately.
            int32_t f = ac->acFast[acc >> (64 - kJpegLookBits)];
            if (f != 0) {
                // The entry is taken apart here: -746 gives run 1, length 6 from the low four
                // bits, and value -3 from the arithmetic shift by 8.
                k += (f >> 4) & 15;
                if (k > 63) {
                    ok = false;
                    break;
                }
                int len = f & 15;
                acc <<= len;
                bits -= len;
                int value = (f >> 8) * q[k];
                // k counts in coded order, as q does, and kJpegNatural gives the place in the
                // block: k 2 goes to index 8. With SmallQuant the largest product is 511 * 64 =
                // 32704, so the plain cast loses nothing.
                blk[kJpegNatural[k]] = SmallQuant ? static_cast<int16_t>(value) : Saturate16(value);
                ++k;
                continue;
            }
            int rs = JpegDecodeSymbol(ac, acc, bits);
            if (rs < 0) {
                ok = false;
                break;
            }
            int r = rs >> 4;
            s = rs & 15;
            if (s == 0) {
                if (r != 15)
                    break; // end of block
                // This loop has no increment of its own, so all sixteen zeros are added here.
                k += 16;
                continue;
            }
            k += r;
            // k indexes both q and kJpegNatural, which have 64 entries, so a run past the end must
            // stop before the store.
            if (k > 63) {
                ok = false;
                break;
            }
            int v = JpegExtend(static_cast<int>(acc >> (64 - s)), s);
            acc <<= s;
            bits -= s;
            blk[kJpegNatural[k]] = Saturate16(v * q[k]);
            ++k;
        }
    }
#undef JPEG_FILL
    // The failing paths come through here too, so bs always reflects the bits consumed.
    bs.acc = acc;
    bs.bits = bits;
    // Bits beyond the data (or beyond a marker) were needed: the block is damaged.
    if (bits < bs.padBits)
        ok = false;
    return ok;
}

} // namespace

// Empties the accumulator but leaves pos alone, so the next decode begins with a refill from pos.
// Code that moves pos to a new place must call this as well, or bits from the old place would be
// decoded first.
void JpegResetBits(JpegDecoderState* st) {
    JpegBitState& b = st->bitState;
    b.acc = 0;
    b.bits = 0;
    b.padBits = 0;
}

// Restart boundary: drops the rest of the interval's bits, finds the next marker and, when it
// is an RST marker, resumes decoding after it with reset predictors. Any other marker (or the end
// of the data) leaves the rest of the frame undecoded.
void JpegProcessRestart(JpegDecoderState* st) {
    JpegBitState& b = st->bitState;
    JpegResetBits(st);
    for (int c = 0; c < st->componentCount; ++c)
        st->components[c].dcPred = 0;
    st->eobRun = 0;
    // The marker search works on st rather than on the bit reader, so the reader's place is copied
    // over first and copied back to pos at the end.
    st->position = static_cast<std::size_t>(b.pos - st->data);
    std::size_t start = st->position;
    int marker = JpegFindNextMarker(st);
    if (marker >= 0xD0 && marker <= 0xD7) {
        // Restart numbers wrap after seven: marker 0xD7 gives 0.
        st->expectedRestart = (marker - 0xD0 + 1) & 7;
        b.broken = 0;
    } else {
        // Undoes the search, so the marker that ended it can still be found by later reading.
        st->position = start;
        b.broken = 1;
    }
    b.pos = st->data + st->position;
}

namespace {

// Writes outWidth pixels of three bytes, blue first. The grey case reads only c0, so c1 and c2 may
// be null there; the colour cases need all three rows at full width, which is why subsampled
// chroma is upsampled before the call.
void ConvertRow(const JpegDecoderState* st, const JpegKernels& k, const BYTE* c0, const BYTE* c1, const BYTE* c2,
                BYTE* out) {
    const int w = st->outWidth;
    switch (st->color) {
    case JPEG_CLR_YCBCR:
        k.yccToBgr(c0, c1, c2, out, w);
        break;
    case JPEG_CLR_RGB:
        for (int i = 0; i < w; ++i) {
            out[3 * i] = c2[i];
            out[3 * i + 1] = c1[i];
            out[3 * i + 2] = c0[i];
        }
        break;
    default: // grey
        for (int i = 0; i < w; ++i)
            out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = c0[i];
        break;
    }
}

// Writes the image rows of MCU row `mcuRow`; 4:2:0 holds back the last row of an MCU row until
// the next MCU row has given the chroma row below it.
void EmitRows(JpegDecoderState* st, const JpegKernels& k, int mcuRow, JpegWorkRows& w, bool& deferred) {
    const int y0 = mcuRow * st->mcuHeight;
    // Set by JpegBeginMcuRow, and smaller than mcuHeight when the image ends inside this MCU row,
    // so nothing is written below the image.
    const int rows = st->rowsInMcuRow;
    const JpegComponent* c = st->components;
    BYTE* outRow0 = st->out + y0 * st->outStride;

    if (st->componentCount == 1 || st->sampling == JPEG_SS_444) {
        for (int r = 0; r < rows; ++r) {
            const BYTE* p0 = c[0].plane + r * c[0].planeStride;
            const BYTE* p1 = st->componentCount > 1 ? c[1].plane + r * c[1].planeStride : nullptr;
            const BYTE* p2 = st->componentCount > 2 ? c[2].plane + r * c[2].planeStride : nullptr;
            ConvertRow(st, k, p0, p1, p2, outRow0 + r * st->outStride);
        }
        return;
    }
    // 4:2:2 halves chroma only horizontally, so chroma row r belongs to image row r and no
    // neighbouring row is needed.
    if (st->sampling == JPEG_SS_422) {
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < 2; ++i) {
                k.upsampleH2(c[i + 1].plane + r * c[i + 1].planeStride, c[i + 1].trueWidth, w.up[i]);
            }
            ConvertRow(st, k, c[0].plane + r * c[0].planeStride, w.up[0], w.up[1], outRow0 + r * st->outStride);
        }
        return;
    }

    // 4:2:0: chroma row `cr` (local) is near, the row above (even image rows) or below (odd) is far.
    const int chromaBase = mcuRow * 8;
    // Combines the near and far chroma rows column by column, then doubles the width. The first
    // and last sums are repeated just outside the row so that the horizontal step has a neighbour
    // at both edges.
    auto emit = [&](const BYTE* yRow, const BYTE* nearRows[2], const BYTE* farRows[2], BYTE* out) {
        for (int i = 0; i < 2; ++i) {
            k.columnSums(nearRows[i], farRows[i], c[i + 1].trueWidth, w.sums[i]);
            w.sums[i][-1] = w.sums[i][0];
            w.sums[i][c[i + 1].trueWidth] = w.sums[i][c[i + 1].trueWidth - 1];
            k.upsampleH2FromSums(w.sums[i], c[i + 1].trueWidth, w.up[i]);
        }
        ConvertRow(st, k, yRow, w.up[0], w.up[1], out);
    };
    if (deferred) {
        // The previous MCU row's last image row: its saved luma and chroma rows, and chroma
        // row 0 of this MCU row below them.
        const BYTE* nearRows[2] = {c[1].rowMem + kPlaneMargin, c[2].rowMem + kPlaneMargin};
        const BYTE* farRows[2] = {c[1].plane, c[2].plane};
        // The held-back row lies one stride above this MCU row's output. Its far rows are read
        // from the current planes, so this can run only after they have been reconstructed.
        emit(c[0].rowMem + kPlaneMargin, nearRows, farRows, outRow0 - st->outStride);
        // Cleared before the loop below, which may set it again for this MCU row's own last row.
        deferred = false;
    }
    for (int r = 0; r < rows; ++r) {
        int cr = r >> 1;
        // In MCU row 1, r 0 has cr 0 and far 7, which lies in the MCU row above; r 15 has cr 7 and
        // far 16, which lies in the one below.
        int far = chromaBase + ((r & 1) ? cr + 1 : cr - 1);
        if (far < 0)
            far = 0;
        // At the bottom of the image the far row becomes the last real chroma row, so the final
        // image row is written now and not held back. With 8 chroma rows, r 15 asks for row 8 and
        // gets row 7.
        if (far > c[1].trueHeight - 1)
            far = c[1].trueHeight - 1;
        if (far >= chromaBase + 8) {
            deferred = true; // needs the next MCU row
            continue;
        }
        const BYTE* nearRows[2];
        const BYTE* farRows[2];
        for (int i = 0; i < 2; ++i) {
            const JpegComponent& cc = c[i + 1];
            nearRows[i] = cc.plane + cr * cc.planeStride;
            // A far row above this MCU row is no longer in the plane; JpegBeginMcuRow saved it in
            // rowMem.
            farRows[i] = far < chromaBase ? cc.rowMem + kPlaneMargin : cc.plane + (far - chromaBase) * cc.planeStride;
        }
        emit(c[0].plane + r * c[0].planeStride, nearRows, farRows, outRow0 + r * st->outStride);
    }
}

} // namespace

int JpegAllocateBuffers(JpegDecoderState* st) {
    const int n = st->componentCount;
    std::size_t coefCount = static_cast<std::size_t>(st->blocksPerMcu) * st->mcusAcross * 64;
    // The eight extra elements are 16 bytes, enough to round the start up to a 16-byte boundary.
    // coefMem keeps the address that was allocated, coef the rounded one.
    st->coefMem = static_cast<int16_t*>(std::calloc(coefCount + 8, sizeof(int16_t)));
    if (!st->coefMem)
        return JPEG_ERR_OUT_OF_MEMORY;
    st->coef = reinterpret_cast<int16_t*>((reinterpret_cast<std::uintptr_t>(st->coefMem) + 15) & ~std::uintptr_t{15});

    int maxChromaWidth = 0;
    for (int i = 0; i < n; ++i) {
        JpegComponent& c = st->components[i];
        int hb = (n == 1) ? 1 : c.h, vb = (n == 1) ? 1 : c.v;
        c.planeWidth = st->mcusAcross * hb * 8;
        // With 10 MCUs of two blocks across, the width is 160 and the stride 224.
        c.planeStride = c.planeWidth + 2 * kPlaneMargin;
        int rows = vb * 8;
        c.planeMem = static_cast<BYTE*>(std::calloc(static_cast<std::size_t>(c.planeStride) * rows + kPlaneMargin, 1));
        // Holds one row with the same margins as a plane row, so a saved row can stand in for one.
        c.rowMem = static_cast<BYTE*>(std::calloc(static_cast<std::size_t>(c.planeStride) + kPlaneMargin, 1));
        // Nothing is freed on failure; buffers already obtained stay in st.
        if (!c.planeMem || !c.rowMem)
            return JPEG_ERR_OUT_OF_MEMORY;
        c.plane = c.planeMem + kPlaneMargin;
        if (i > 0 && c.planeWidth > maxChromaWidth)
            maxChromaWidth = c.planeWidth;
    }
    if (st->sampling != JPEG_SS_444 && n > 1) {
        // One allocation holds two upsampled rows and two rows of column sums. JpegSetupWorkRows
        // repeats these size formulas to place its pointers, so both must change together.
        std::size_t upBytes = 2 * static_cast<std::size_t>(maxChromaWidth) + 128;
        std::size_t sumCount = static_cast<std::size_t>(maxChromaWidth) + 64;
        st->workMem = static_cast<BYTE*>(std::calloc(2 * upBytes + 2 * sumCount * sizeof(int16_t) + 64, 1));
        if (!st->workMem)
            return JPEG_ERR_OUT_OF_MEMORY;
    }
    return JPEG_OK;
}

const JpegKernels& JpegKernelsFor(const JpegDecoderState* st) {
    // Every cpuPath value other than the generic one selects the fast kernels.
    return st->cpuPath == JPEG_PATH_GENERIC ? JpegGenericKernels() : JpegFastKernels();
}

void JpegSetupWorkRows(JpegDecoderState* st, JpegWorkRows& work) {
    // Without workMem, as for 4:4:4 or a single component, the pointers stay null; EmitRows does
    // not use them in those cases.
    work = JpegWorkRows{};
    if (!st->workMem)
        return;
    int maxChromaWidth = 0;
    for (int i = 1; i < st->componentCount; ++i) {
        if (st->components[i].planeWidth > maxChromaWidth)
            maxChromaWidth = st->components[i].planeWidth;
    }
    std::size_t upBytes = 2 * static_cast<std::size_t>(maxChromaWidth) + 128;
    std::size_t sumCount = static_cast<std::size_t>(maxChromaWidth) + 64;
    work.up[0] = st->workMem;
    work.up[1] = st->workMem + upBytes;
    int16_t* sums = reinterpret_cast<int16_t*>((reinterpret_cast<std::uintptr_t>(st->workMem + 2 * upBytes) + 15) &
                                               ~std::uintptr_t{15});
    // Starting 16 elements in leaves room for the entry at index -1 that EmitRows writes, and
    // keeps the 16-byte alignment.
    work.sums[0] = sums + 16;
    work.sums[1] = sums + sumCount + 16;
}

void JpegBeginMcuRow(JpegDecoderState* st, int row, bool deferred) {
    // With height 20 and mcuHeight 16, row 1 has 4 image rows.
    st->rowsInMcuRow = st->height - row * st->mcuHeight;
    if (st->rowsInMcuRow > st->mcuHeight)
        st->rowsInMcuRow = st->mcuHeight;
    if (deferred) {
        // Keep what the held-back image row needs before this MCU row overwrites it.
        JpegComponent* c = st->components;
        std::memcpy(c[0].rowMem + kPlaneMargin, c[0].plane + 15 * c[0].planeStride, c[0].planeWidth);
        // Chroma row 7 is copied with its whole stride, starting at the left margin, so the edge
        // samples come along and sample 0 lands at kPlaneMargin.
        for (int i = 1; i < 3; ++i) {
            std::memcpy(c[i].rowMem, c[i].planeMem + 7 * c[i].planeStride, c[i].planeStride);
        }
    }
}

void JpegFinishMcuRow(JpegDecoderState* st, const JpegKernels& k, int row, JpegWorkRows& work, bool& deferred) {
    // Edge samples for the upsampling filters.
    for (int i = 1; i < st->componentCount && st->sampling != JPEG_SS_444; ++i) {
        JpegComponent& c = st->components[i];
        // The sample at trueWidth may be decoded block padding. Replacing it with the last real
        // sample keeps that padding out of the image's right edge. This has to follow the IDCT,
        // which would overwrite it.
        for (int r = 0; r < c.v * 8; ++r) {
            BYTE* p = c.plane + r * c.planeStride;
            p[-1] = p[0];
            p[c.trueWidth] = p[c.trueWidth - 1];
        }
    }
    EmitRows(st, k, row, work, deferred);
}

int JpegDecodeScanBaseline(JpegDecoderState* st) {
    int rc = JpegAllocateBuffers(st);
    if (rc != JPEG_OK)
        return rc;
    const JpegKernels& k = JpegKernelsFor(st);
    const int n = st->componentCount;

    // Blocks of one MCU, in scan order.
    int blocks = 0;
    // For 4:2:0 in the usual order, this lists luma blocks at (0,0), (8,0), (0,8) and (8,8), then
    // one block at (0,0) for each chroma component. A frame with one component has one block per
    // MCU whatever its h and v.
    for (int s = 0; s < st->scanCount; ++s) {
        int ci = st->scanOrder[s];
        JpegComponent& c = st->components[ci];
        int hb = (n == 1) ? 1 : c.h, vb = (n == 1) ? 1 : c.v;
        for (int v = 0; v < vb; ++v) {
            for (int h = 0; h < hb; ++h) {
                st->blockComponent[blocks] = ci;
                st->blockX[blocks] = h * 8;
                st->blockY[blocks] = v * 8;
                ++blocks;
            }
        }
    }
    const JpegHuffmanSpec* dcSpec[4];
    const JpegHuffmanSpec* acSpec[4];
    const int32_t* quant[4];
    bool smallQuant[4];
    for (int i = 0; i < n; ++i) {
        JpegComponent& c = st->components[i];
        c.dcPred = 0;
        dcSpec[i] = st->dcTables[c.td].spec;
        acSpec[i] = st->acTables[c.ta].spec;
        quant[i] = st->quant[c.tq].inverse;
        // Stays true only if all 64 factors are at most 64, and then selects the DecodeBlock
        // variant that skips saturation.
        smallQuant[i] = true;
        for (int j = 0; j < 64; ++j)
            smallQuant[i] = smallQuant[i] && quant[i][j] <= 64;
    }

    JpegWorkRows work;
    JpegSetupWorkRows(st, work);

    JpegBitState& bs = st->bitState;
    bs.pos = st->data + st->position;
    bs.end = st->data + st->length;
    bs.broken = 0;
    JpegResetBits(st);
    st->restartCountdown = st->restartInterval;
    st->expectedRestart = 0;

    bool deferred = false;
    const bool chroma420 = st->sampling == JPEG_SS_420 && n > 1;
    for (int row = 0; row < st->mcusDown; ++row) {
        JpegBeginMcuRow(st, row, chroma420 && deferred);
        for (int mx = 0; mx < st->mcusAcross; ++mx) {
            // MCUs skipped after damage are counted too, so the next restart still falls due at
            // the right MCU.
            if (st->restartInterval != 0) {
                if (st->restartCountdown == 0) {
                    JpegProcessRestart(st);
                    st->restartCountdown = st->restartInterval;
                }
                --st->restartCountdown;
            }
            // The address does not depend on row, as the buffer is reused for each MCU row. An MCU
            // skipped after damage therefore repeats the coefficients of the MCU above it, or
            // zeros in the first row.
            int16_t* mcu = st->coef + static_cast<std::size_t>(mx) * blocks * 64;
            if (!bs.broken) {
                for (int b = 0; b < blocks; ++b) {
                    int ci = st->blockComponent[b];
                    int16_t* blk = mcu + b * 64;
                    int& pred = st->components[ci].dcPred;
                    bool ok = smallQuant[ci] ? DecodeBlock<true>(bs, dcSpec[ci], acSpec[ci], pred, quant[ci], blk)
                                             : DecodeBlock<false>(bs, dcSpec[ci], acSpec[ci], pred, quant[ci], blk);
                    if (!ok) {
                        // The rest of this interval keeps the coefficients already in the buffer.
                        bs.broken = 1;
                        break;
                    }
                }
            }
            // Runs for skipped MCUs as well, so the planes are filled completely before the row is
            // finished.
            for (int b = 0; b < blocks; ++b) {
                JpegComponent& c = st->components[st->blockComponent[b]];
                int hb = (n == 1) ? 1 : c.h;
                BYTE* dst = c.plane + (mx * hb * 8 + st->blockX[b]) + st->blockY[b] * c.planeStride;
                k.idct(mcu + b * 64, dst, c.planeStride);
            }
        }
        JpegFinishMcuRow(st, k, row, work, deferred);
    }
    return JPEG_OK;
}

// Builds the lookup tables for one Huffman table from its code-length counts and values
// (ITU-T T.81 C.2). Rejects a count list that over-subscribes the code space.
int JpegBuildHuffmanTable(JpegHuffmanTable* table, int isAc) {
    if (!table->spec) {
        table->spec = static_cast<JpegHuffmanSpec*>(std::calloc(1, sizeof(JpegHuffmanSpec)));
        if (!table->spec)
            return JPEG_ERR_OUT_OF_MEMORY;
    }
    table->needsAllocation = 0;
    JpegHuffmanSpec* spec = table->spec;
    // A spec may be reused for a new table, so old entries must go. A zero left in acFast sends
    // DecodeBlock to the slower path.
    std::memset(spec, 0, sizeof(JpegHuffmanSpec));
    std::memcpy(spec->values, table->values, sizeof(spec->values));

    int32_t code = 0;
    int index = 0;
    for (int len = 1; len <= 16; ++len) {
        int count = table->counts[len - 1];
        // Adding this offset to a code of this length gives its index in values. With two 2-bit
        // codes and none shorter, 3-bit codes start at 4 with index 2, so the offset is -2 and
        // code 5 maps to values[3].
        spec->valueOffset[len] = index - code;
        for (int i = 0; i < count; ++i, ++code, ++index) {
            // At length 1 only codes 0 and 1 exist, so a third is refused. The test also keeps
            // slot within the lookup range.
            if (code >= (1 << len))
                return JPEG_ERR_BAD_DHT; // more codes than the length allows
            if (len <= kJpegLookBits) {
                int shift = kJpegLookBits - len;
                int sym = table->values[index];
                // A code shorter than the index fills each slot that begins with it, whatever bits
                // follow: with a shift of 3, code 1 fills slots 8 to 15.
                for (int fill = 0; fill < (1 << shift); ++fill) {
                    int slot = (code << shift) | fill;
                    spec->look[slot] = static_cast<uint16_t>((len << 8) | sym);
                    int run = sym >> 4, size = sym & 15;
                    // The value bits must lie inside the index as well, since the entry stores the
                    // finished value. Symbols of size 0 carry no value and are left to the slower
                    // path.
                    if (isAc && size != 0 && len + size <= kJpegLookBits) {
                        int bitsValue = (slot >> (kJpegLookBits - len - size)) & ((1 << size) - 1);
                        int value = JpegExtend(bitsValue, size);
                        // Run 1, code length 4, size 2 and value -3 give -768 + 16 + 6 = -746. The
                        // total length has to fit in the low four bits.
                        spec->acFast[slot] = value * 256 + (run << 4) + (len + size);
                    }
                }
            }
        }
        // A length without codes gets -1, which is below every code, so no code can match it.
        spec->maxCode[len] = count ? code - 1 : -1;
        code <<= 1;
    }
    // Larger than any 16-bit code, so a search upwards through the lengths ends here at the
    // latest.
    spec->maxCode[17] = 0x7FFFFFFF;
    table->valid = 1;
    return JPEG_OK;
}
