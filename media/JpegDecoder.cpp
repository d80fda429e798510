// The frame decoder's entry point, its state and the marker parser.

#include "media/JpegDecoderInternal.h"

#include <cstdlib>
#include <cstring>

namespace {

// The header pass stops at the first scan header and rewinds to it; the decode pass starts there
// and runs the scan decoders.
enum ParseMode { kHeaderMode, kDecodeMode };

// An interleaved scan holds at most ten blocks in an MCU (ITU-T T.81 B.2.3).
constexpr int kMaxBlocksPerMcu = 10;

// Returns 0 to 255, or a negative error, so the result must stay an int until it is tested.
// Callers that have already checked the segment length skip the test.
int ReadByte(JpegDecoderState* st) {
    if (st->position >= st->length)
        return JPEG_ERR_END_OF_DATA;
    return st->data[st->position++];
}

// Big-endian, as all JPEG words are. The subtraction is unsigned: a position past the end would
// wrap to a huge count and pass the first test, which is why the second one is there.
int ReadWord(JpegDecoderState* st) {
    if (st->length - st->position < 2 || st->position > st->length)
        return JPEG_ERR_END_OF_DATA;
    int v = (st->data[st->position] << 8) | st->data[st->position + 1];
    st->position += 2;
    return v;
}

// Reads a segment's length word and checks that the segment lies inside the data. On success
// *remaining holds the bytes that follow the length word.
int ReadSegmentLength(JpegDecoderState* st, int* remaining) {
    int len = ReadWord(st);
    if (len < 0)
        return len;
    // The length word counts its own two bytes, so 2 means an empty segment and anything smaller
    // is malformed.
    if (len < 2)
        return JPEG_ERR_BAD_LENGTH;
    // ReadWord has left the position at or before the end, so this unsigned subtraction cannot
    // wrap.
    if (static_cast<std::size_t>(len - 2) > st->length - st->position)
        return JPEG_ERR_END_OF_DATA;
    *remaining = len - 2;
    return JPEG_OK;
}

// Does no bounds check: the caller must know that tagLength bytes remain. A length of 5 for "JFIF"
// includes the terminating zero, while for "Adobe" it covers just the letters.
bool Begins(const JpegDecoderState* st, const char* tag, int tagLength) {
    return std::memcmp(st->data + st->position, tag, tagLength) == 0;
}

int ParseSof(JpegDecoderState* st, int marker) {
    // One frame per image: a second frame header would change the geometry the buffers and the
    // caller's output size were made for.
    if (st->frameMode != JPEG_MODE_NONE)
        return JPEG_ERR_BAD_FRAME;
    int remaining = 0;
    int rc = ReadSegmentLength(st, &remaining);
    if (rc < 0)
        return rc;
    // Six fixed bytes come first: precision, two for height, two for width and the component
    // count. With them known to be present, the reads below need no error tests.
    if (remaining < 6)
        return JPEG_ERR_BAD_LENGTH;
    int precision = ReadByte(st);
    // Lossless frames get through here with one component, so their size can be reported;
    // PrepareScan refuses them when decoding starts.
    if (marker == 0xC3) {
        if (precision < 2 || precision > 16)
            return JPEG_ERR_BAD_FRAME;
    } else if (precision != 8) {
        return JPEG_ERR_UNSUPPORTED;
    }
    int height = ReadWord(st);
    int width = ReadWord(st);
    int nf = ReadByte(st);
    if (nf > 4)
        return JPEG_ERR_BAD_FRAME;
    if (marker == 0xC3) {
        if (nf != 1)
            return JPEG_ERR_UNSUPPORTED;
        if (remaining != 9)
            return JPEG_ERR_BAD_LENGTH;
    }
    // Each component takes three bytes, so three components need 6 + 9 = 15 bytes after the length
    // word. This also covers the reads in the loop.
    if (remaining - 6 != 3 * nf)
        return JPEG_ERR_BAD_LENGTH;
    // A height of 0 (defined later by a DNL segment) is not decoded.
    if (width == 0 || height == 0)
        return JPEG_ERR_UNSUPPORTED;
    st->precision = precision;
    st->height = height;
    st->width = width;
    st->componentCount = nf;
    for (int i = 0; i < nf; ++i) {
        JpegComponent& c = st->components[i];
        c.id = ReadByte(st);
        // The high nibble is the horizontal factor and the low one the vertical: 0x21 means 2 x 1.
        int hv = ReadByte(st);
        c.h = hv >> 4;
        c.v = hv & 15;
        c.tq = ReadByte(st);
        // PrepareScan uses tq as an index into the four quantisation tables without testing it
        // again, so the limit must hold here.
        if (c.h == 0 || c.v == 0 || c.h > 4 || c.v > 4 || c.tq > 3)
            return JPEG_ERR_BAD_FRAME;
    }

    // Sampling class and the chroma components' subsampling.
    const JpegComponent* c = st->components;
    st->sampling = JPEG_SS_444;
    if (nf == 1) {
        if (c[0].h != 1 || c[0].v != 1)
            return JPEG_ERR_BAD_GREY_SAMPLING;
    } else if (nf >= 3) {
        // The subsampled classes need both chroma components at 1 x 1 and a fourth component, if
        // there is one, sampled like the first.
        bool chroma11 = c[1].h == 1 && c[1].v == 1 && c[2].h == 1 && c[2].v == 1;
        bool fourthLikeY = nf == 3 || (c[3].h == c[0].h && c[3].v == c[0].v);
        bool uniform = true;
        for (int i = 1; i < nf; ++i)
            uniform = uniform && c[i].h == c[0].h && c[i].v == c[0].v;
        // Three components at 2 x 1 make 6 blocks and count as 4:4:4. Three at 2 x 2 would make
        // 12, over the limit, and end up as JPEG_SS_OTHER, which PrepareScan refuses.
        if (uniform && nf * c[0].h * c[0].v <= kMaxBlocksPerMcu) {
            // No subsampling: every component has the same factors (1 x 2 and 2 x 1 are common,
            // as some encoders write them for RGB sources). The MCU is H x V blocks of each.
            st->sampling = JPEG_SS_444;
        } else if (chroma11 && fourthLikeY && c[0].h == 2 && c[0].v == 1) {
            st->sampling = JPEG_SS_422;
        } else if (chroma11 && fourthLikeY && c[0].h == 2 && c[0].v == 2) {
            st->sampling = JPEG_SS_420;
        } else {
            st->sampling = JPEG_SS_OTHER;
        }
    }
    for (int i = 0; i < nf; ++i) {
        JpegComponent& comp = st->components[i];
        bool chroma = (i == 1 || i == 2);
        comp.hSub = (chroma && st->sampling != JPEG_SS_444) ? 2 : 1;
        comp.vSub = (chroma && st->sampling == JPEG_SS_420) ? 2 : 1;
        // Rounds up so that an odd edge keeps its last chroma sample: a width of 101 with hSub 2
        // gives 51.
        comp.trueWidth = (width + comp.hSub - 1) / comp.hSub;
        comp.trueHeight = (height + comp.vSub - 1) / comp.vSub;
    }
    // Set after all the checks have passed. From here on a second frame header is refused.
    st->frameMode =
        marker == 0xC2 ? JPEG_MODE_PROGRESSIVE : (marker == 0xC3 ? JPEG_MODE_LOSSLESS : JPEG_MODE_SEQUENTIAL);
    return JPEG_OK;
}

int ParseDht(JpegDecoderState* st) {
    int remaining = 0;
    int rc = ReadSegmentLength(st, &remaining);
    if (rc < 0)
        return rc;
    // One segment may carry several tables. Each starts with 17 bytes, an identifier and 16
    // counts, so the loop condition keeps those reads inside the segment; 1 to 16 bytes left over
    // at the end are an error.
    while (remaining > 16) {
        int tcth = ReadByte(st);
        // The high nibble is the class, 0 for DC and 1 for AC, and the low one the table number:
        // 0x11 selects acTables[1].
        int th = tcth & 15;
        if (th > 3 || tcth > 0x1F)
            return JPEG_ERR_BAD_DHT;
        JpegHuffmanTable* t = (tcth < 16) ? &st->dcTables[th] : &st->acTables[th];
        int sum = 0;
        for (int i = 0; i < 16; ++i) {
            t->counts[i] = static_cast<BYTE>(st->data[st->position++]);
            sum += t->counts[i];
        }
        remaining -= 17;
        // The counts come from the stream, so their sum is checked before it is used as a copy
        // length, both against the 256 possible symbols and against what is left of the segment.
        if (sum > 256 || sum > remaining)
            return JPEG_ERR_BAD_DHT;
        std::memset(t->values, 0, sizeof(t->values));
        std::memcpy(t->values, st->data + st->position, sum);
        st->position += sum;
        remaining -= sum;
        // Cleared before the rebuild so that a table replaced by a bad one does not keep the mark
        // of its predecessor.
        t->valid = 0;
        rc = JpegBuildHuffmanTable(t, tcth >= 16);
        if (rc < 0)
            return rc;
    }
    return remaining != 0 ? JPEG_ERR_BAD_LENGTH : JPEG_OK;
}

int ParseDqt(JpegDecoderState* st) {
    int remaining = 0;
    int rc = ReadSegmentLength(st, &remaining);
    if (rc < 0)
        return rc;
    while (remaining > 0) {
        int pqtq = ReadByte(st);
        --remaining;
        int pq = pqtq >> 4, tq = pqtq & 15;
        if (tq > 3)
            return JPEG_ERR_BAD_DQT_ID;
        // A non-zero high nibble means 16-bit entries, which take two bytes each. Checking the
        // whole table first lets the loop read without error tests.
        int bytes = pq ? 128 : 64;
        if (remaining < bytes)
            return JPEG_ERR_BAD_LENGTH;
        JpegQuantTable& q = st->quant[tq];
        for (int i = 0; i < 64; ++i) {
            // 16-bit entries keep their full value.
            q.raw[i] = static_cast<uint16_t>(pq ? ReadWord(st) : ReadByte(st));
            // Both arrays receive the values in stream order; nothing is reordered or scaled at
            // this point.
            q.inverse[i] = q.raw[i];
        }
        q.valid = 1;
        remaining -= bytes;
    }
    return JPEG_OK;
}

int ParseDri(JpegDecoderState* st) {
    int len = ReadWord(st);
    if (len < 0)
        return len;
    // The segment has a fixed size: two bytes of length and two of interval.
    if (len != 4)
        return JPEG_ERR_BAD_LENGTH;
    int ri = ReadWord(st);
    if (ri < 0)
        return ri;
    st->restartInterval = ri;
    // ParseSos loads the countdown again at the start of each scan. An interval of 0 means that
    // the scan has no restart markers.
    st->restartCountdown = ri;
    return JPEG_OK;
}

int ParseApp0(JpegDecoderState* st) {
    int remaining = 0;
    int rc = ReadSegmentLength(st, &remaining);
    if (rc < 0)
        return rc;
    // The end is worked out first because the fields read below need not fill the segment;
    // thumbnail data after them is stepped over.
    std::size_t end = st->position + remaining;
    // The tag takes 5 bytes and the fields up to p[8] another 9, so at least 14 must be present.
    if (remaining > 13 && Begins(st, "JFIF", 5)) {
        const BYTE* p = st->data + st->position + 5;
        st->jfifSeen = 1;
        st->jfifMajor = p[0];
        st->jfifMinor = p[1];
        st->jfifUnits = p[2];
        st->jfifXDensity = (p[3] << 8) | p[4];
        st->jfifYDensity = (p[5] << 8) | p[6];
        st->jfifThumbWidth = p[7];
        st->jfifThumbHeight = p[8];
    } else if (remaining > 5 && Begins(st, "JFXX", 5)) {
        st->jfxxSeen = 1;
        st->jfxxCode = st->data[st->position + 5];
    }
    st->position = end;
    return JPEG_OK;
}

int ParseApp14(JpegDecoderState* st) {
    int remaining = 0;
    int rc = ReadSegmentLength(st, &remaining);
    if (rc < 0)
        return rc;
    std::size_t end = st->position + remaining;
    // Five letters and the seven bytes p[0] to p[6] make 12. The transform byte, the last of them,
    // later decides the result of ImageColour.
    if (remaining > 11 && Begins(st, "Adobe", 5)) {
        const BYTE* p = st->data + st->position + 5;
        st->adobeSeen = 1;
        st->adobeVersion = (p[0] << 8) | p[1];
        st->adobeFlags0 = (p[2] << 8) | p[3];
        st->adobeFlags1 = (p[4] << 8) | p[5];
        st->adobeTransform = p[6];
    }
    st->position = end;
    return JPEG_OK;
}

int ParseCom(JpegDecoderState* st) {
    int remaining = 0;
    int rc = ReadSegmentLength(st, &remaining);
    if (rc < 0)
        return rc;
    // One extra byte for the terminator, so an empty comment still gets a valid string. The text
    // may itself contain zeros, which is why the length is stored too.
    char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(remaining) + 1));
    if (!text)
        return JPEG_ERR_OUT_OF_MEMORY;
    std::memcpy(text, st->data + st->position, remaining);
    text[remaining] = '\0';
    // With several comment segments the last one wins. The old text is released after the new one
    // has been allocated, so running out of memory leaves the state consistent.
    std::free(st->comment);
    st->comment = text;
    st->commentLength = remaining;
    st->position += remaining;
    return JPEG_OK;
}

int SkipSegment(JpegDecoderState* st) {
    int remaining = 0;
    int rc = ReadSegmentLength(st, &remaining);
    if (rc < 0)
        return rc;
    st->position += remaining;
    return JPEG_OK;
}

// An Adobe segment takes precedence over the component count. Without one, three components are
// taken as YCbCr and four as unknown. PrepareScan then turns away CMYK, YCCK and unknown.
int ImageColour(const JpegDecoderState* st) {
    const int nf = st->componentCount;
    if (st->adobeSeen) {
        switch (st->adobeTransform) {
        case 0:
            return nf == 1 ? JPEG_CLR_GREY : nf == 3 ? JPEG_CLR_RGB : nf == 4 ? JPEG_CLR_CMYK : JPEG_CLR_UNKNOWN;
        case 1:
            return JPEG_CLR_YCBCR;
        case 2:
            return JPEG_CLR_YCCK;
        default:
            return JPEG_CLR_UNKNOWN;
        }
    }
    return nf == 1 ? JPEG_CLR_GREY : nf == 3 ? JPEG_CLR_YCBCR : JPEG_CLR_UNKNOWN;
}

int ParseSos(JpegDecoderState* st) {
    int ls = ReadWord(st);
    if (ls < 0)
        return ls;
    int ns = ReadByte(st);
    if (ns < 0)
        return ns;
    if (ns < 1 || ns > 4)
        return JPEG_ERR_BAD_SCAN_COUNT;
    // The parser returns after the first scan of a sequential frame, so that scan has to contain
    // all the components.
    if (st->frameMode == JPEG_MODE_SEQUENTIAL && ns < st->componentCount)
        return JPEG_ERR_UNSUPPORTED;
    // The length covers itself, the count, two bytes per component and three closing bytes: 12 for
    // three components.
    if (ls - 2 != 2 * ns + 4)
        return JPEG_ERR_BAD_LENGTH;
    // Once this holds, none of the reads below can run out of data.
    if (st->length - st->position < static_cast<std::size_t>(2 * ns + 3))
        return JPEG_ERR_END_OF_DATA;
    st->ls = ls;
    bool used[4] = {false, false, false, false};
    for (int i = 0; i < ns; ++i) {
        int cs = ReadByte(st);
        int tables = ReadByte(st);
        int found = -1;
        // The used flags stop a scan from naming one component twice. If the frame gave two
        // components the same identifier, the scan entries take them in order.
        for (int c = 0; c < st->componentCount; ++c) {
            if (st->components[c].id == cs && !used[c]) {
                found = c;
                break;
            }
        }
        if (found < 0)
            return JPEG_ERR_BAD_SCAN_COMPONENT;
        used[found] = true;
        int td = tables >> 4, ta = tables & 15;
        if (td > 3 || ta > 3)
            return JPEG_ERR_BAD_DHT;
        st->components[found].td = td;
        st->components[found].ta = ta;
        // Maps the position in the scan to the index in the frame, since a progressive scan may
        // hold just some of the components.
        st->scanOrder[i] = found;
        st->lastScanComponent = found;
    }
    st->scanCount = ns;
    st->ss = ReadByte(st);
    st->se = ReadByte(st);
    int ahal = ReadByte(st);
    st->ah = ahal >> 4;
    st->al = ahal & 15;
    // Decided here rather than at the frame header because the Adobe segment may come after it.
    st->color = ImageColour(st);
    st->restartCountdown = st->restartInterval;
    st->expectedRestart = 0;
    return JPEG_OK;
}

// Everything the scan decoder needs before it starts: what the decoder renders, quantisation
// tables for every component and Huffman tables for every scan component (the standard ones
// for identifiers 0 and 1 when the stream defined none).
int PrepareScan(JpegDecoderState* st) {
    const bool progressive = st->frameMode == JPEG_MODE_PROGRESSIVE;
    if (st->frameMode != JPEG_MODE_SEQUENTIAL && !progressive)
        return JPEG_ERR_UNSUPPORTED;
    if (st->sampling == JPEG_SS_OTHER)
        return JPEG_ERR_UNSUPPORTED;
    if (st->color != JPEG_CLR_GREY && st->color != JPEG_CLR_YCBCR && st->color != JPEG_CLR_RGB) {
        return JPEG_ERR_UNSUPPORTED;
    }
    if (st->componentCount != 1 && st->componentCount != 3)
        return JPEG_ERR_UNSUPPORTED;
    // A progressive DC scan needs DC tables only (none when it refines), an AC scan AC tables only.
    const bool needDc = !progressive || (st->ss == 0 && st->ah == 0);
    // With ss 0 and ah 0 a progressive scan asks for DC tables, with ss 1 for AC tables, and with
    // ss 0 and ah 1 for neither.
    const bool needAc = !progressive || st->ss != 0;
    for (int i = 0; i < st->scanCount; ++i) {
        const JpegComponent& c = st->components[st->scanOrder[i]];
        // Progressive frames are not held to this yet, as their quantisation tables may still
        // arrive between scans; their picture is put out after the last one.
        if (!progressive && !st->quant[c.tq].valid)
            return JPEG_ERR_BAD_QUANT_REF;
        JpegHuffmanTable* dc = &st->dcTables[c.td];
        JpegHuffmanTable* ac = &st->acTables[c.ta];
        // Motion JPEG frames commonly leave out their Huffman tables and rely on the standard
        // ones.
        if (needDc && !dc->valid) {
            int rc = JpegInstallStandardTable(dc, 0, c.td);
            if (rc < 0)
                return rc;
        }
        if (needAc && !ac->valid) {
            int rc = JpegInstallStandardTable(ac, 1, c.ta);
            if (rc < 0)
                return rc;
        }
    }
    return JPEG_OK;
}

// Handles one marker per turn until a scan, the end marker or an error settles the result. Tables
// and segment data collect in the state, so the decode pass can use what the header pass read.
int JpegParseStream(JpegDecoderState* st, ParseMode mode) {
    for (;;) {
        // A marker may already have been consumed while scan data was being read; it is handled
        // first, and cleared so that it is not handled twice.
        int marker = st->pendingMarker;
        st->pendingMarker = 0;
        if (marker == 0)
            marker = JpegFindNextMarker(st);
        if (marker < 0) {
            // A progressive frame cut short shows what its scans so far gave.
            if (mode == kDecodeMode && st->scansDecoded > 0)
                return JpegOutputProgressive(st);
            return marker;
        }
        int rc = JPEG_OK;
        switch (marker) {
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
            rc = ParseSof(st, marker);
            break;
        case 0xC4:
            rc = ParseDht(st);
            break;
        case 0xD0:
        case 0xD1:
        case 0xD2:
        case 0xD3:
        case 0xD4:
        case 0xD5:
        case 0xD6:
        case 0xD7:
            st->expectedRestart = (st->expectedRestart + 1) & 7;
            break;
        case 0xD8:
        case 0x01: // TEM: no segment
            break;
        case 0xD9:
            // In the header pass an end marker before any scan returns success here;
            // JpegReadHeader catches that case through its scanCount test.
            if (mode == kDecodeMode && st->scansDecoded > 0)
                return JpegOutputProgressive(st);
            return JPEG_OK;
        case 0xDA: {
            // The position is just past the marker code, so two bytes back is its 0xFF. Rewinding
            // there lets the decode pass find the same scan header again.
            std::size_t start = st->position - 2;
            rc = ParseSos(st);
            if (rc < 0)
                return rc;
            if (mode == kHeaderMode) {
                st->position = start;
                return JPEG_OK;
            }
            rc = PrepareScan(st);
            if (rc < 0)
                return rc;
            // A sequential frame has one scan; a progressive one goes on to the next marker.
            if (st->frameMode == JPEG_MODE_SEQUENTIAL)
                return JpegDecodeScanBaseline(st);
            // Coefficients build up over several scans, with new tables allowed in between, so the
            // loop continues; the picture is produced at the end marker or when the data runs out.
            rc = JpegDecodeScanProgressive(st);
            break;
        }
        case 0xDB:
            rc = ParseDqt(st);
            break;
        case 0xDD:
            rc = ParseDri(st);
            break;
        case 0xE0:
            rc = ParseApp0(st);
            break;
        case 0xEE:
            rc = ParseApp14(st);
            break;
        case 0xFE:
            rc = ParseCom(st);
            break;
        default:
            // Frame types not listed above, such as 0xC5 or 0xC9, are skipped here as well. If no
            // other frame header follows, ParseSos finds no component to match and fails.
            rc = SkipSegment(st);
            break;
        }
        if (rc < 0)
            return rc;
    }
}

} // namespace

// Skips anything that is not a marker, treats a run of 0xFF as fill, and leaves the position just
// after the code. In 12 FF 00 FF FF D9 the stuffed pair is passed over and 0xD9 returned. With no
// marker left, the position moves to the end of the data.
int JpegFindNextMarker(JpegDecoderState* st) {
    const BYTE* d = st->data;
    std::size_t p = st->position;
    for (;;) {
        while (p < st->length && d[p] != 0xFF)
            ++p;
        while (p < st->length && d[p] == 0xFF)
            ++p;
        if (p >= st->length) {
            st->position = st->length;
            return JPEG_ERR_END_OF_DATA;
        }
        if (d[p] != 0x00) {
            st->position = p + 1;
            return d[p];
        }
        ++p; // stuffed zero
    }
}

void InitJpegCpuPath(JpegDecoderState* state, int kind) {
    if (state)
        state->cpuPath = (kind == JPEG_PATH_GENERIC) ? JPEG_PATH_GENERIC : JPEG_PATH_AUTO;
}

int JpegStateInit(JpegDecoderState* st) {
    if (!st)
        return JPEG_ERR_NULL_STATE;
    // The buffers must be released before the memset wipes their pointers. The state therefore has
    // to be zeroed or previously initialised, as stray pointer values would be freed.
    JpegStateFree(st);
    int initialized = st->initialized, cpuPath = st->cpuPath;
    std::memset(st, 0, sizeof(*st));
    // These two fields outlive a reset, so the path choice is made once and holds for later
    // frames.
    st->initialized = initialized;
    st->cpuPath = cpuPath;
    st->precision = 8;
    for (int i = 0; i < 4; ++i) {
        st->dcTables[i].needsAllocation = 1;
        st->acTables[i].needsAllocation = 1;
    }
    return JPEG_OK;
}

// Stores the pointer without copying, so the data must stay in place until decoding is finished.
int JpegSetSource(JpegDecoderState* st, const BYTE* data, std::size_t length) {
    if (!st)
        return JPEG_ERR_NULL_STATE;
    st->data = data;
    st->length = length;
    st->position = 0;
    return JPEG_OK;
}

int JpegReadHeader(JpegDecoderState* st) {
    if (!st)
        return JPEG_ERR_NULL_STATE;
    int rc = JpegParseStream(st, kHeaderMode);
    if (rc < 0)
        return rc;
    // Parsing can succeed without having met a scan, and the sizes below would then be worked out
    // from an empty frame.
    if (st->frameMode == JPEG_MODE_NONE || st->scanCount == 0)
        return JPEG_ERR_END_OF_DATA; // no frame or no scan
    // 4:4:4 frames sampled H x V throughout have MCUs of H x V blocks.
    const bool multi = st->componentCount > 1;
    st->mcuWidth = st->sampling != JPEG_SS_444 ? 16 : 8 * (multi ? st->components[0].h : 1);
    st->mcuHeight =
        st->sampling == JPEG_SS_420 ? 16 : (st->sampling == JPEG_SS_422 ? 8 : 8 * (multi ? st->components[0].v : 1));
    // Counts round up to whole MCUs. A 1920 x 1080 frame in 4:2:0 has 16 x 16 MCUs, 120 across and
    // 68 down, giving a padded height of 1088 and a padBottom of 8.
    st->mcusAcross = (st->width + st->mcuWidth - 1) / st->mcuWidth;
    st->mcusDown = (st->height + st->mcuHeight - 1) / st->mcuHeight;
    st->paddedWidth = st->mcusAcross * st->mcuWidth;
    st->paddedHeight = st->mcusDown * st->mcuHeight;
    st->padRight = st->paddedWidth - st->width;
    st->padBottom = st->paddedHeight - st->height;
    int blocks = 0;
    for (int i = 0; i < st->componentCount; ++i) {
        // 4:2:0 gives 4 + 1 + 1 = 6 blocks, 4:2:2 gives 4, and a single component always 1.
        blocks += st->componentCount == 1 ? 1 : st->components[i].h * st->components[i].v;
    }
    st->blocksPerMcu = blocks;
    return JPEG_OK;
}

// Records the values without checking them; JpegDecodeImage compares them with the frame.
int JpegSetDestination(JpegDecoderState* st, BYTE* out, std::ptrdiff_t stride, int width, int height, int channels,
                       int color, int precision) {
    if (!st)
        return JPEG_ERR_NULL_STATE;
    st->out = out;
    st->outStride = stride;
    st->outWidth = width;
    st->outHeight = height;
    st->outChannels = channels;
    st->outColor = color;
    st->outPrecision = precision;
    return JPEG_OK;
}

// Needs JpegReadHeader and JpegSetDestination to have run: the sizes must match the header, and
// parsing resumes at the scan header the first pass rewound to.
int JpegDecodeImage(JpegDecoderState* st) {
    if (!st)
        return JPEG_ERR_NULL_STATE;
    if (!st->out || st->outChannels != 3 || st->outWidth != st->width || st->outHeight != st->height) {
        return JPEG_ERR_UNSUPPORTED;
    }
    return JpegParseStream(st, kDecodeMode);
}

// Pointers are cleared as they are freed, so calling this again is harmless. The plane and coef
// pointers are just reset, not freed themselves.
void JpegStateFree(JpegDecoderState* st) {
    if (!st)
        return;
    std::free(st->comment);
    st->comment = nullptr;
    for (int i = 0; i < 4; ++i) {
        std::free(st->dcTables[i].spec);
        std::free(st->acTables[i].spec);
        st->dcTables[i].spec = st->acTables[i].spec = nullptr;
        JpegComponent& c = st->components[i];
        std::free(c.planeMem);
        std::free(c.rowMem);
        std::free(c.coefImage);
        c.planeMem = c.plane = c.rowMem = nullptr;
        c.coefImage = nullptr;
    }
    std::free(st->coefMem);
    st->coefMem = st->coef = nullptr;
    std::free(st->workMem);
    st->workMem = nullptr;
}

// Decodes one frame into packed 24-bit BGR and returns 0 on success, 1 on any failure. The state
// must be zeroed before its first use, because the initialized flag and the buffer pointers are
// read; after that it can serve frame after frame.
int DecodeJpegFrame(int length, const BYTE* data, BYTE* out, int outSize, int* width, int* height, int format,
                    JpegDecoderState* state) {
    if (!state)
        return 1;
    if (!state->initialized) {
        InitJpegCpuPath(state, JPEG_PATH_AUTO);
        state->initialized = 1;
    }
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (length <= 0 || !data || !out || format != 1)
        return 1;

    JpegStateInit(state);
    JpegSetSource(state, data, static_cast<std::size_t>(length));
    int rc = JpegReadHeader(state);
    if (rc < 0) {
        JpegStateFree(state);
        return 1;
    }
    // Reported before the size check, so a caller whose buffer has the wrong size still learns the
    // dimensions. After a header failure they stay 0.
    if (width)
        *width = state->width;
    if (height)
        *height = state->height;

    // Sizes in 64 bits: 65535 x 65535 x 3 does not fit in an int.
    int64_t needed = static_cast<int64_t>(state->width) * state->height * 3;
    // The size has to match exactly, so a larger buffer is refused too: 640 x 480 needs 921600
    // bytes.
    if (outSize < 0 || needed != outSize) {
        JpegStateFree(state);
        return 1;
    }
    // Rows follow each other without padding, 1920 bytes apart for a width of 640.
    JpegSetDestination(state, out, static_cast<std::ptrdiff_t>(state->width) * 3, state->width, state->height, 3,
                       JPEG_CLR_BGR, 8);
    rc = JpegDecodeImage(state);
    JpegStateFree(state);
    return rc == JPEG_OK ? 0 : 1;
}
