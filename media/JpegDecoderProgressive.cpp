// Progressive frames (ITU-T T.81 G.1.2): every scan refines a whole-image coefficient buffer;
// after the last scan the image is reconstructed one MCU row at a time like a sequential frame.

#include "media/JpegDecoderInternal.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Decodes one scan's DC or AC band into coefImage and later turns those buffers into pixels.
// JpegDecodeScanProgressive allocates the buffers on first use, resets bit reader, predictors and
// EOB run, then passes blocks to DecodeProgressiveBlock, which picks one of four decoders from ss
// and ah. The decoders share st->bitState and st->eobRun, so blocks must be decoded in scan order.
// A failed block sets broken, and decoding pauses until a restart marker clears it.
// JpegOutputProgressive relies on coefImage from an earlier scan; it dequantises, runs the IDCT
// and uses the same MCU row steps as sequential decoding.
inline int16_t Saturate16(int v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

inline int GetBits(JpegBitState& b, int n) {
    if (b.bits < 32)
        JpegRefill(b);
    // The next bit is the top bit of acc. n must be at least 1, because a shift by 64 is
    // undefined; callers test for a zero length first.
    int v = static_cast<int>(b.acc >> (64 - n));
    b.acc <<= n;
    b.bits -= n;
    return v;
}

inline int Symbol(JpegBitState& b, const JpegHuffmanSpec* spec) {
    if (b.bits < 32)
        JpegRefill(b);
    return JpegDecodeSymbol(spec, b.acc, b.bits);
}

// True while no padding bits past the data were used.
inline bool Intact(const JpegBitState& b) {
    // With padBits 24 and bits 20, four padding bits have been consumed and the block counts as
    // damaged.
    return b.bits >= b.padBits;
}

int16_t* BlockAt(const JpegComponent& c, int bx, int by) {
    // With blocksAcross 10, block (3, 2) is number 23 and starts at coefficient 1472.
    return c.coefImage + (static_cast<std::size_t>(by) * c.blocksAcross + bx) * 64;
}

bool DcFirst(JpegDecoderState* st, JpegComponent& c, int16_t* blk) {
    JpegBitState& b = st->bitState;
    int s = Symbol(b, st->dcTables[c.td].spec);
    if (s < 0 || s > 11)
        return false;
    int diff = s ? JpegExtend(GetBits(b, s), s) : 0;
    int p = c.dcPred + diff;
    // The predictor stays unscaled, since differences are coded at the scan's reduced precision.
    // Only the stored coefficient is scaled: dcPred 5 with al 1 stores 10.
    c.dcPred = p < -32768 ? -32768 : (p > 32767 ? 32767 : p);
    blk[0] = Saturate16(c.dcPred * (1 << st->al));
    return Intact(b);
}

bool DcRefine(JpegDecoderState* st, int16_t* blk) {
    JpegBitState& b = st->bitState;
    // Fills in the next lower binary place. OR also suits negative values in two's complement:
    // with al 0, -6 becomes -5.
    if (GetBits(b, 1))
        blk[0] = static_cast<int16_t>(blk[0] | (1 << st->al));
    return Intact(b);
}

bool AcFirst(JpegDecoderState* st, const JpegComponent& c, int16_t* blk) {
    // A run read in an earlier block covers this one, which uses no bits.
    if (st->eobRun > 0) {
        --st->eobRun;
        return true;
    }
    JpegBitState& b = st->bitState;
    const JpegHuffmanSpec* spec = st->acTables[c.ta].spec;
    for (int k = st->ss; k <= st->se; ++k) {
        int rs = Symbol(b, spec);
        if (rs < 0)
            return false;
        int r = rs >> 4, s = rs & 15;
        if (s != 0) {
            // The r zeros come before the coefficient: k 5 with r 2 writes position 7. The check
            // keeps k inside the band and the 64-entry order table.
            k += r;
            if (k > st->se)
                return false;
            blk[kJpegNatural[k]] = Saturate16(JpegExtend(GetBits(b, s), s) * (1 << st->al));
        } else if (r < 15) {
            // With r 3 and extra bits 5 the run is 8 + 5 = 13 blocks, so 12 remain after this one.
            st->eobRun = (1 << r) - 1 + (r ? GetBits(b, r) : 0); // this block ends the band too
            break;
        } else {
            // Adds fifteen; the loop's own increment makes the sixteenth.
            k += 15; // sixteen zeros
        }
    }
    return Intact(b);
}

// A refinement bit for a coefficient that already has a value: it grows its magnitude.
inline void Refine(JpegBitState& b, int16_t& coef, int p1) {
    // A coefficient that already has this bit is left alone. Negative values move away from zero:
    // -4 with p1 2 becomes -6.
    if (GetBits(b, 1) && (coef & p1) == 0)
        coef = Saturate16(coef >= 0 ? coef + p1 : coef - p1);
}

bool AcRefine(JpegDecoderState* st, const JpegComponent& c, int16_t* blk) {
    JpegBitState& b = st->bitState;
    const int p1 = 1 << st->al;
    int k = st->ss;
    if (st->eobRun == 0) {
        const JpegHuffmanSpec* spec = st->acTables[c.ta].spec;
        for (; k <= st->se; ++k) {
            int rs = Symbol(b, spec);
            if (rs < 0)
                return false;
            int r = rs >> 4, s = rs & 15;
            int value = 0;
            if (s != 0) {
                if (s != 1)
                    return false; // a new coefficient is always +-1 here
                // The sign bit precedes the refinement bits of the coefficients skipped below, so
                // it has to be read first.
                value = GetBits(b, 1) ? p1 : -p1;
            } else if (r != 15) {
                // Unlike in AcFirst, the run still includes this block, because the rest of its
                // band needs refinement bits. It is taken off at the end.
                st->eobRun = (1 << r) + (r ? GetBits(b, r) : 0);
                break;
            }
            // Skip r coefficients that are still zero, refining the non-zero ones passed on
            // the way, and stop on the next zero one.
            for (; k <= st->se; ++k) {
                int16_t& coef = blk[kJpegNatural[k]];
                if (coef != 0) {
                    Refine(b, coef, p1);
                } else {
                    // For a run of sixteen zeros (r 15, s 0) this stops on the sixteenth, and the
                    // outer loop steps over it.
                    if (r == 0)
                        break;
                    --r;
                }
            }
            if (value != 0) {
                if (k > st->se)
                    return false;
                blk[kJpegNatural[k]] = static_cast<int16_t>(value);
            }
        }
    }
    // k is still ss if the run came from an earlier block, or stands where a new run was read.
    // Either way the remaining non-zero coefficients are refined and no new ones appear.
    if (st->eobRun > 0) {
        for (; k <= st->se; ++k) {
            int16_t& coef = blk[kJpegNatural[k]];
            if (coef != 0)
                Refine(b, coef, p1);
        }
        --st->eobRun;
    }
    return Intact(b);
}

bool DecodeProgressiveBlock(JpegDecoderState* st, JpegComponent& c, int16_t* blk) {
    if (st->ss == 0)
        return st->ah == 0 ? DcFirst(st, c, blk) : DcRefine(st, blk);
    return st->ah == 0 ? AcFirst(st, c, blk) : AcRefine(st, c, blk);
}

int AllocateCoefficientImage(JpegDecoderState* st) {
    const int n = st->componentCount;
    for (int i = 0; i < n; ++i) {
        JpegComponent& c = st->components[i];
        // Later scans add to the same buffer, so it is allocated once, for all components and not
        // just those in this scan.
        if (c.coefImage)
            continue;
        int hb = (n == 1) ? 1 : c.h, vb = (n == 1) ? 1 : c.v;
        c.blocksAcross = st->mcusAcross * hb;
        c.blocksDown = st->mcusDown * vb;
        uint64_t count = static_cast<uint64_t>(c.blocksAcross) * c.blocksDown * 64;
        if (count > SIZE_MAX / sizeof(int16_t))
            return JPEG_ERR_OUT_OF_MEMORY;
        // The zero fill matters: AcRefine tells known coefficients from new ones by testing for
        // zero.
        c.coefImage = static_cast<int16_t*>(std::calloc(static_cast<std::size_t>(count), sizeof(int16_t)));
        if (!c.coefImage)
            return JPEG_ERR_OUT_OF_MEMORY;
    }
    return JPEG_OK;
}

} // namespace

int JpegDecodeScanProgressive(JpegDecoderState* st) {
    // Spectral selection and successive approximation that T.81 allows.
    if (st->ss == 0) {
        if (st->se != 0)
            return JPEG_ERR_UNSUPPORTED;
    } else if (st->scanCount != 1 || st->se < st->ss || st->se > 63) {
        return JPEG_ERR_UNSUPPORTED;
    }
    // Keeps 1 << al at 8192 or less, which fits a 16-bit coefficient.
    if (st->al > 13 || st->ah > 13)
        return JPEG_ERR_UNSUPPORTED;
    int rc = AllocateCoefficientImage(st);
    if (rc < 0)
        return rc;

    JpegBitState& bs = st->bitState;
    bs.pos = st->data + st->position;
    bs.end = st->data + st->length;
    bs.broken = 0;
    JpegResetBits(st);
    st->eobRun = 0;
    for (int i = 0; i < st->componentCount; ++i)
        st->components[i].dcPred = 0;
    st->restartCountdown = st->restartInterval;
    st->expectedRestart = 0;

    // Called before each MCU, skipped ones included, so the count stays in step after damage. With
    // interval 4, the fifth call handles the marker before the fifth MCU.
    auto restart = [st]() {
        if (st->restartInterval == 0)
            return;
        if (st->restartCountdown == 0) {
            JpegProcessRestart(st);
            st->restartCountdown = st->restartInterval;
        }
        --st->restartCountdown;
    };

    const int n = st->componentCount;
    if (st->scanCount > 1) {
        // Interleaved (DC scans only): MCUs of the frame's grid.
        for (int my = 0; my < st->mcusDown; ++my) {
            for (int mx = 0; mx < st->mcusAcross; ++mx) {
                restart();
                for (int s = 0; s < st->scanCount && !bs.broken; ++s) {
                    JpegComponent& c = st->components[st->scanOrder[s]];
                    int hb = (n == 1) ? 1 : c.h, vb = (n == 1) ? 1 : c.v;
                    for (int v = 0; v < vb && !bs.broken; ++v) {
                        for (int h = 0; h < hb && !bs.broken; ++h) {
                            if (!DecodeProgressiveBlock(st, c, BlockAt(c, mx * hb + h, my * vb + v)))
                                bs.broken = 1;
                        }
                    }
                }
            }
        }
    } else {
        // One component: its own blocks, each one MCU.
        JpegComponent& c = st->components[st->scanOrder[0]];
        // Such a scan omits the padding blocks of the MCU grid: 17 samples need 3 blocks, while
        // two MCUs with h 2 hold 4. BlockAt still steps by blocksAcross.
        const int across = (c.trueWidth + 7) / 8, down = (c.trueHeight + 7) / 8;
        for (int by = 0; by < down; ++by) {
            for (int bx = 0; bx < across; ++bx) {
                restart();
                if (!bs.broken && !DecodeProgressiveBlock(st, c, BlockAt(c, bx, by)))
                    bs.broken = 1;
            }
        }
    }
    // The next scan starts from st->position. Damage is not reported as an error; the affected
    // blocks keep the coefficients they have.
    st->position = static_cast<std::size_t>(bs.pos - st->data);
    ++st->scansDecoded;
    return JPEG_OK;
}

int JpegOutputProgressive(JpegDecoderState* st) {
    const int n = st->componentCount;
    int32_t quant[4][64];
    for (int i = 0; i < n; ++i) {
        const JpegQuantTable& q = st->quant[st->components[i].tq];
        if (!q.valid)
            return JPEG_ERR_BAD_QUANT_REF;
        // The table is in coded order but coefImage is in natural order, so the factors are
        // rearranged to share the index j below.
        for (int k = 0; k < 64; ++k)
            quant[i][kJpegNatural[k]] = q.inverse[k];
    }
    int rc = JpegAllocateBuffers(st);
    if (rc < 0)
        return rc;
    const JpegKernels& k = JpegKernelsFor(st);
    JpegWorkRows work;
    JpegSetupWorkRows(st, work);
    alignas(16) int16_t block[64];
    bool deferred = false;
    const bool chroma420 = st->sampling == JPEG_SS_420 && n > 1;
    for (int row = 0; row < st->mcusDown; ++row) {
        JpegBeginMcuRow(st, row, chroma420 && deferred);
        for (int mx = 0; mx < st->mcusAcross; ++mx) {
            for (int i = 0; i < n; ++i) {
                JpegComponent& c = st->components[i];
                int hb = (n == 1) ? 1 : c.h, vb = (n == 1) ? 1 : c.v;
                for (int v = 0; v < vb; ++v) {
                    for (int h = 0; h < hb; ++h) {
                        const int16_t* src = BlockAt(c, mx * hb + h, row * vb + v);
                        for (int j = 0; j < 64; ++j)
                            block[j] = Saturate16(src[j] * quant[i][j]);
                        // The plane holds a single MCU row, so row selects the source block but
                        // not the destination.
                        k.idct(block, c.plane + (mx * hb + h) * 8 + v * 8 * c.planeStride, c.planeStride);
                    }
                }
            }
        }
        JpegFinishMcuRow(st, k, row, work, deferred);
    }
    return JPEG_OK;
}
