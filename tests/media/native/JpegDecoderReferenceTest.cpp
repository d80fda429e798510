// The frame decoder against libjpeg-turbo: sampling, odd sizes, qualities and restart intervals,
// the standard Huffman tables, the error paths and damaged entropy data.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LibJpegCodec.h"
#include "media/JpegDecoder.h"

using namespace JpegTest;

namespace {

// The -1 defaults match no expected result: the tests expect rc 0 or 1 and sizes of 0 x 0 or
// larger, so a width or height that the decoder leaves unwritten fails the comparison.
struct Decoded {
    int rc = -1;
    int width = -1;
    int height = -1;
    std::vector<uint8_t> bgr;
};

// Decodes in two calls: the first yields the dimensions, the second fills a buffer of exactly
// width * height * 3 bytes. An outSize of 0 or more replaces the computed size, which lets the
// error tests pass a wrong one on purpose.
Decoded Decode(const std::vector<uint8_t>& jpeg, int path = JPEG_PATH_AUTO, long outSize = -1) {
    Decoded d;
    JpegDecoderState state;
    std::memset(&state, 0, sizeof(state));
    int w = 0, h = 0;
    // Size the buffer from a first call that only reads the header.
    std::vector<uint8_t> probe(1);
    // The return value is ignored because an outSize of 0 cannot fit a picture; only w and h
    // matter here. If the header is refused they give a size of 0 and the second call reports the
    // failure.
    DecodeJpegFrame(static_cast<int>(jpeg.size()), jpeg.data(), probe.data(), 0, &w, &h, 1, &state);
    size_t size = outSize >= 0 ? static_cast<size_t>(outSize) : static_cast<size_t>(w) * h * 3;
    // For 48 x 32 the size is 4608, the buffer 4609 bytes and the guard is byte 4608. The fill
    // value also lets a caller see whether anything was written at all.
    d.bgr.assign(size + 1, 0xA5); // one guard byte
    // Cleared again so that nothing the header call left in the state reaches the decode under
    // test.
    std::memset(&state, 0, sizeof(state));
    state.initialized = 1;
    InitJpegCpuPath(&state, path);
    d.rc = DecodeJpegFrame(static_cast<int>(jpeg.size()), jpeg.data(), d.bgr.data(), static_cast<int>(size), &d.width,
                           &d.height, 1, &state);
    // EXPECT rather than ASSERT, since gtest's fatal assertions only compile in functions that
    // return void.
    EXPECT_EQ(0xA5, d.bgr[size]) << "wrote past outSize";
    // Drops the guard so that the length equals the picture's byte count, which MaxDifference and
    // the size checks rely on.
    d.bgr.resize(size);
    return d;
}

// Largest per-byte difference. Bytes can differ by at most 255, so 256 for unequal lengths fails
// whatever tolerance a test allows.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int worst = 0;
    // The operands are promoted to int before subtracting, so 3 - 250 gives -247 and counts as 247
    // instead of wrapping.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return a.size() == b.size() ? worst : 256;
}

const char* Name(Sampling s) {
    switch (s) {
    case Sampling::S444:
        return "4:4:4";
    case Sampling::S422:
        return "4:2:2";
    case Sampling::S420:
        return "4:2:0";
    case Sampling::S444Tall:
        return "4:4:4 sampled 1x2";
    case Sampling::S444Wide:
        return "4:4:4 sampled 2x1";
    case Sampling::S440:
        return "4:4:0";
    default:
        return "grey";
    }
}

} // namespace

// Checks each stream up to three ways: within 1 of libjpeg, byte for byte between the automatic
// and the generic path, and, if it has restart markers, byte for byte against the same picture
// encoded without them.
TEST(JpegDecoderReference, MatchesLibjpegAcrossSamplingSizesQualitiesAndRestarts) {
    // A restart of 0 means no markers. Many sizes are not multiples of the MCU: 642 x 482 in 4:2:0
    // has 16 x 16 MCUs, 642 = 40 * 16 + 2, so the last MCU of each row contributes only two
    // columns and the rest must be cropped.
    struct Case {
        Sampling sampling;
        int width, height, quality, restart;
        bool progressive;
    } cases[] = {
        {Sampling::S444, 64, 48, 85, 0, false},
        {Sampling::S422, 64, 48, 85, 0, false},
        {Sampling::S420, 64, 48, 85, 0, false},
        {Sampling::Grey, 64, 48, 85, 0, false},
        {Sampling::S444, 642, 482, 75, 0, false},
        {Sampling::S422, 642, 482, 85, 0, false},
        {Sampling::S420, 642, 482, 95, 0, false},
        {Sampling::Grey, 642, 482, 50, 0, false},
        {Sampling::S420, 1, 1, 85, 0, false},
        {Sampling::S422, 17, 3, 100, 1, false},
        {Sampling::S420, 33, 17, 10, 2, false},
        {Sampling::S420, 642, 482, 85, 4, false},
        {Sampling::S422, 1280, 720, 85, 4, false},
        {Sampling::S444, 99, 101, 30, 3, false},
        {Sampling::Grey, 31, 33, 85, 5, false},
        {Sampling::S420, 642, 482, 85, 0, true},
        {Sampling::S422, 99, 101, 95, 0, true},
        {Sampling::S444, 64, 48, 20, 0, true},
        {Sampling::Grey, 31, 33, 85, 0, true},
        {Sampling::S420, 130, 66, 85, 3, true},
        // No subsampling, but every component sampled 1 x 2 or 2 x 1, as some encoders write
        // frames of RGB sources: MCUs of two blocks per component.
        {Sampling::S444Tall, 64, 48, 85, 0, false},
        {Sampling::S444Tall, 642, 482, 75, 0, false},
        {Sampling::S444Tall, 33, 17, 90, 2, false},
        {Sampling::S444Wide, 99, 101, 85, 3, false},
        {Sampling::S444Tall, 130, 66, 85, 0, true},
        {Sampling::S444Wide, 31, 33, 85, 0, true},
    };
    for (const Case& c : cases) {
        std::string label = std::string(Name(c.sampling)) + " " + std::to_string(c.width) + "x" +
                            std::to_string(c.height) + " q" + std::to_string(c.quality) + " restart " +
                            std::to_string(c.restart) + (c.progressive ? " progressive" : "");
        SCOPED_TRACE(label);
        // The seed depends only on width and quality, so a failing case reproduces the same
        // pixels: 64 wide at quality 85 gives 64 * 31 + 85 = 2069.
        std::vector<uint8_t> picture = MakePicture(c.width, c.height, c.width * 31 + c.quality);
        EncodeOptions options;
        options.sampling = c.sampling;
        options.quality = c.quality;
        options.restartInterval = c.restart;
        options.progressive = c.progressive;
        std::vector<uint8_t> jpeg = Encode(picture, c.width, c.height, options);
        // An empty stream means libjpeg raised an error while encoding; the fixture is at fault
        // then, not the decoder, so the test stops.
        ASSERT_FALSE(jpeg.empty());
        int rw = 0, rh = 0;
        std::vector<uint8_t> reference = ReferenceDecode(jpeg, &rw, &rh);
        ASSERT_FALSE(reference.empty());

        Decoded fast = Decode(jpeg);
        ASSERT_EQ(0, fast.rc);
        EXPECT_EQ(c.width, fast.width);
        EXPECT_EQ(c.height, fast.height);
        ASSERT_EQ(static_cast<size_t>(c.width) * c.height * 3, fast.bgr.size());
        EXPECT_LE(MaxDifference(reference, fast.bgr), 1); // rounding may differ by one

        // No tolerance here: both runs go through the same decoder, so its kernels must round
        // identically, unlike the comparison with libjpeg.
        Decoded generic = Decode(jpeg, JPEG_PATH_GENERIC);
        ASSERT_EQ(0, generic.rc);
        EXPECT_TRUE(generic.bgr == fast.bgr) << "generic and SSE2 kernels differ";

        if (c.sampling == Sampling::Grey) {
            bool grey = true;
            for (size_t i = 0; i < fast.bgr.size(); i += 3) {
                grey = grey && fast.bgr[i] == fast.bgr[i + 1] && fast.bgr[i] == fast.bgr[i + 2];
            }
            EXPECT_TRUE(grey) << "B, G and R differ in a greyscale frame";
        }
        // Restart markers only change the entropy coding, not the quantised coefficients, so the
        // pixels must be identical. Only the interval is reset; sampling, quality and progressive
        // mode stay as in the first encode.
        if (c.restart != 0) {
            options.restartInterval = 0;
            Decoded plain = Decode(Encode(picture, c.width, c.height, options));
            ASSERT_EQ(0, plain.rc);
            EXPECT_TRUE(plain.bgr == fast.bgr) << "restart markers changed the pixels";
        }
    }
}

// Works because Encode leaves libjpeg's Huffman optimisation off, so a baseline stream is coded
// with the standard tables and loses no information when its DHT segments go.
TEST(JpegDecoderReference, FrameWithoutHuffmanTablesUsesTheStandardOnes) {
    for (Sampling s : {Sampling::S422, Sampling::S420, Sampling::Grey}) {
        SCOPED_TRACE(Name(s));
        std::vector<uint8_t> picture = MakePicture(160, 120, 7);
        EncodeOptions options;
        options.sampling = s;
        std::vector<uint8_t> jpeg = Encode(picture, 160, 120, options);
        std::vector<uint8_t> stripped = StripDht(jpeg);
        ASSERT_EQ(-1, FindMarker(stripped, 0xC4));
        // Being shorter proves that there were tables to remove; otherwise the comparison below
        // would compare a stream with itself.
        ASSERT_LT(stripped.size(), jpeg.size());
        Decoded with = Decode(jpeg);
        Decoded without = Decode(stripped);
        ASSERT_EQ(0, with.rc);
        ASSERT_EQ(0, without.rc);
        EXPECT_TRUE(with.bgr == without.bgr);
    }
}

// Gives each case a single reason to fail and checks both the return code and the reported size.
// Some failures still report 48 x 32, others must report 0 x 0.
TEST(JpegDecoderReference, RejectsWhatItCannotDecode) {
    std::vector<uint8_t> picture = MakePicture(48, 32, 3);
    const std::vector<uint8_t> good = Encode(picture, 48, 32, EncodeOptions());
    // Offsets point at the 0xFF byte: +1 is the marker code, +2 and +3 the segment length, and the
    // payload starts at +4. In the SOF that makes +4 the precision, +5 the height, +7 the width,
    // and +11 and +12 the first component's sampling and quantisation table.
    const long sof = FindMarker(good, 0xC0), dqt = FindMarker(good, 0xDB), dht = FindMarker(good, 0xC4),
               sos = FindMarker(good, 0xDA);
    // Offset 0 holds the start-of-image marker, so a marker that was found lies above 0. The
    // patches below index with these offsets.
    ASSERT_GT(sof, 0);
    ASSERT_GT(dqt, 0);
    ASSERT_GT(dht, 0);
    ASSERT_GT(sos, 0);
    EncodeOptions grey;
    grey.sampling = Sampling::Grey;
    std::vector<uint8_t> lossless = Encode(picture, 48, 32, grey);
    lossless[FindMarker(lossless, 0xC0) + 1] = 0xC3; // one component, 8 bits: a valid lossless header
    EncodeOptions s440;
    s440.sampling = Sampling::S440;
    // Valid factors, but an interleaved MCU of more than ten blocks.
    EncodeOptions tall;
    tall.sampling = Sampling::S444Tall;
    std::vector<uint8_t> twelveBlocks = Encode(picture, 48, 32, tall);
    {
        const long tallSof = FindMarker(twelveBlocks, 0xC0);
        // Each component's entry takes three bytes, so its sampling byte is at 11, 14 and 17. 0x22
        // means 2 x 2, four blocks per component and 3 * 4 = 12 in the MCU.
        for (int i = 0; i < 3; ++i)
            twelveBlocks[tallSof + 11 + 3 * i] = 0x22;
    }
    EncodeOptions cmyk;
    cmyk.cmyk = true;
    cmyk.sampling = Sampling::S444;

    struct Case {
        const char* name;
        std::vector<uint8_t> jpeg;
        long outSize;      // -1: the right size
        int width, height; // what the call reports
    };
    // Copies the good stream each time, so patches never add up between cases.
    auto patched = [&](long offset, uint8_t value) {
        std::vector<uint8_t> j = good;
        j[offset] = value;
        return j;
    };
    // Table ids run from 0 to 3, so 4 is the first invalid one; the DHT patch uses OR to keep the
    // table class in the upper half of the byte. Clearing the low width byte is enough for zero
    // width, since 48 leaves the high byte 0.
    std::vector<Case> cases = {
        {"12-bit precision", patched(sof + 4, 12), -1, 0, 0},
        {"arithmetic coding", patched(sof + 1, 0xC9), -1, 0, 0},
        {"DQT table id 4", patched(dqt + 4, 0x04), -1, 0, 0},
        {"DHT table id 4", patched(dht + 4, static_cast<uint8_t>(good[dht + 4] | 0x04)), -1, 0, 0},
        {"SOS table id 4", patched(sos + 6, 0x44), -1, 0, 0},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + dqt + 30), -1, 0, 0},
        {"outSize one byte short", good, 48 * 32 * 3 - 1, 48, 32},
        {"outSize one byte long", good, 48 * 32 * 3 + 1, 48, 32},
        {"lossless frame", lossless, -1, 48, 32},
        {"CMYK frame", Encode(picture, 48, 32, cmyk), -1, 48, 32},
        {"zero width", patched(sof + 8, 0), -1, 0, 0},
        {"4:4:0 sampling", Encode(picture, 48, 32, s440), -1, 48, 32},
        {"every component 2 x 2: twelve blocks in an MCU", twelveBlocks, -1, 48, 32},
        {"no frame header", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}, 0, 0, 0},
    };
    {
        // Quantisation table never defined.
        std::vector<uint8_t> j = good;
        // Id 3 is within range, so the header itself is valid and the size is reported, but the
        // encoder only defines tables 0 and 1.
        j[sof + 12] = 3;
        cases.push_back({"undefined quantisation table", j, -1, 48, 32});
    }
    {
        // A second frame header, of another size, before the scan.
        std::vector<uint8_t> j = good;
        // The length field counts itself but not the marker, hence the extra 2: three components
        // give 17, and 19 bytes are copied.
        size_t sofLength = (good[sof + 2] << 8) | good[sof + 3];
        std::vector<uint8_t> second(good.begin() + sof, good.begin() + sof + 2 + sofLength);
        // Byte 5 is the high byte of the height, turning 0x0020 into 0x1020, or 4128 lines. With
        // two conflicting headers the call must report neither size.
        second[5] = 0x10; // height 0x1020
        j.insert(j.begin() + sos, second.begin(), second.end());
        cases.push_back({"second frame header", j, -1, 0, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken from the expected size, so a 48 x 32 case gets the correct 4608 bytes and cannot
        // be refused merely for a wrong buffer size.
        long size = c.outSize >= 0 ? c.outSize : static_cast<long>(c.width) * c.height * 3;
        Decoded d = Decode(c.jpeg, JPEG_PATH_AUTO, size);
        EXPECT_EQ(1, d.rc);
        EXPECT_EQ(c.width, d.width);
        EXPECT_EQ(c.height, d.height);
        // A prefix test on the case name: it selects the two buffer size cases, so renaming them
        // would silently drop this check.
        if (std::string(c.name).rfind("outSize", 0) == 0) {
            bool untouched = true;
            for (uint8_t b : d.bgr)
                untouched = untouched && b == 0xA5;
            EXPECT_TRUE(untouched) << "decoded although the buffer size is wrong";
        }
    }

    // Each call spoils one argument: state, length, input, then output. The last one passes them
    // all correctly and must succeed, which shows that the failures came from the spoiled argument
    // and that the state is still usable after them.
    JpegDecoderState state;
    std::memset(&state, 0, sizeof(state));
    std::vector<uint8_t> out(48 * 32 * 3);
    int w = -1, h = -1;
    EXPECT_EQ(1, DecodeJpegFrame(static_cast<int>(good.size()), good.data(), out.data(), static_cast<int>(out.size()),
                                 &w, &h, 1, nullptr));
    EXPECT_EQ(1, DecodeJpegFrame(0, good.data(), out.data(), static_cast<int>(out.size()), &w, &h, 1, &state));
    EXPECT_EQ(1, DecodeJpegFrame(static_cast<int>(good.size()), nullptr, out.data(), static_cast<int>(out.size()), &w,
                                 &h, 1, &state));
    EXPECT_EQ(1, DecodeJpegFrame(static_cast<int>(good.size()), good.data(), nullptr, static_cast<int>(out.size()), &w,
                                 &h, 1, &state));
    EXPECT_EQ(0, DecodeJpegFrame(static_cast<int>(good.size()), good.data(), out.data(), static_cast<int>(out.size()),
                                 &w, &h, 1, &state));
}

TEST(JpegDecoderReference, DamagedEntropyDataIsConcealedNotFatal) {
    const int width = 320, height = 240;
    std::vector<uint8_t> picture = MakePicture(width, height, 11);
    EncodeOptions options;
    // With 4:2:0 an MCU is 16 x 16, so 320 / 16 = 20 MCUs span the width and each of the 15 MCU
    // rows can be decoded independently of the one before.
    options.restartInterval = 20; // one MCU row
    std::vector<uint8_t> jpeg = Encode(picture, width, height, options);
    Decoded full = Decode(jpeg);
    ASSERT_EQ(0, full.rc);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const long sos = FindMarker(jpeg, 0xDA);
    const long eoi = static_cast<long>(jpeg.size()) - 2;

    // Cut halfway through the scan: the rows before the cut are exact, the call succeeds.
    {
        // The cut is at the middle byte of the scan, not at a known row, so only the first three
        // MCU rows, 48 of 240 lines, are compared.
        std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + (sos + eoi) / 2);
        Decoded d = Decode(cut);
        EXPECT_EQ(0, d.rc);
        ASSERT_EQ(full.bgr.size(), d.bgr.size());
        EXPECT_TRUE(std::equal(d.bgr.begin(), d.bgr.begin() + 16 * rowBytes * 3, full.bgr.begin()));
    }
    // Garbage inside the second MCU row: the row after the next restart marker is exact again.
    {
        std::vector<uint8_t> damaged = jpeg;
        long rst1 = FindMarker(jpeg, 0xD0);
        long rst2 = FindMarker(jpeg, 0xD1);
        ASSERT_GT(rst1, 0);
        ASSERT_GT(rst2, rst1);
        // Overwrites at most 36 bytes and stays clear of both markers, because the decoder needs
        // the second one to find its place again.
        for (long i = rst1 + 4; i < rst2 - 2 && i < rst1 + 40; ++i)
            damaged[i] = static_cast<uint8_t>(i * 37);
        Decoded d = Decode(damaged);
        EXPECT_EQ(0, d.rc);
        EXPECT_TRUE(std::equal(d.bgr.begin(), d.bgr.begin() + 15 * rowBytes, full.bgr.begin()));
        EXPECT_TRUE(std::equal(d.bgr.begin() + 33 * rowBytes, d.bgr.end(), full.bgr.begin() + 33 * rowBytes));
    }
}
