// The frame decoder on committed frames, in the native build and in the Windows build alike.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/JpegDecoder.h"

#ifdef _WIN32
#include "tests/support/TestPaths.h"
#endif

namespace {

// Feeds stored JPEG files to the frame decoder and compares its output byte by byte with stored
// BGR pixels. ReadFixture loads both sides, and Decode runs one call on a decoder state of its
// own, so no case depends on an earlier one. A file that can't be opened comes back as an empty
// vector, which is why the tests check what they loaded before they use it.
std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::vector<uint8_t> data;
#ifdef _WIN32
    std::wstring path = TestSupport::SourcePath(L"tests/fixtures/jpeg/" + std::wstring(name.begin(), name.end()));
    FILE* f = _wfopen(path.c_str(), L"rb");
#else
    const char* root = std::getenv("PELLATIX_SOURCE_DIR");
    std::string path = std::string(root ? root : ".") + "/tests/fixtures/jpeg/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (!f)
        return data;
    unsigned char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}

int Decode(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& out, int* w, int* h, int path) {
    JpegDecoderState state;
    std::memset(&state, 0, sizeof(state));
    // The state is zeroed and marked initialized before the path is chosen. The decoder learns the
    // output size from out.size(), so a caller picks the buffer size by sizing the vector.
    state.initialized = 1;
    InitJpegCpuPath(&state, path);
    return DecodeJpegFrame(static_cast<int>(jpeg.size()), jpeg.data(), out.data(), static_cast<int>(out.size()), w, h,
                           1, &state);
}

} // namespace

TEST(JpegDecoderFixtures, DecodesCommittedFramesLikeTheReference) {
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {
        {"yuv420_48x40", 48, 40},
        {"yuv422_62x34_nodht_rst2", 62, 34},
        {"yuv444_24x16", 24, 16},
        {"grey_40x24", 40, 24},
        {"progressive420_50x30", 50, 30},
        {"yuv444_1x2_40x24", 40, 24}, // every component 1 x 2: no subsampling, MCUs of 8 x 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> jpeg = ReadFixture(std::string(c.name) + ".jpg");
        std::vector<uint8_t> expected = ReadFixture(std::string(c.name) + ".bgr");
        ASSERT_FALSE(jpeg.empty()) << "fixture missing";
        // Three bytes a pixel with no row padding: 62 x 34 needs 6324 bytes, in rows of 186. The
        // comparison below indexes the reference by the output's size, so the two must match.
        ASSERT_EQ(static_cast<size_t>(c.width) * c.height * 3, expected.size());
        // Both paths are held to the same reference.
        for (int path : {JPEG_PATH_AUTO, JPEG_PATH_GENERIC}) {
            std::vector<uint8_t> out(expected.size() + 1, 0xA5);
            out.resize(expected.size());
            int w = -1, h = -1;
            ASSERT_EQ(0, Decode(jpeg, out, &w, &h, path));
            EXPECT_EQ(c.width, w);
            EXPECT_EQ(c.height, h);
            int worst = 0;
            for (size_t i = 0; i < out.size(); ++i)
                worst = std::max(worst, std::abs(out[i] - expected[i]));
            EXPECT_LE(worst, 1) << "path " << path;
        }
    }
}

TEST(JpegDecoderFixtures, FailsCleanlyOnACutHeaderAndAWrongBufferSize) {
    std::vector<uint8_t> jpeg = ReadFixture("yuv420_48x40.jpg");
    ASSERT_FALSE(jpeg.empty()) << "fixture missing";
    std::vector<uint8_t> out(48 * 40 * 3, 0xA5);
    int w = -1, h = -1;
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + 60);
    EXPECT_EQ(1, Decode(cut, out, &w, &h, JPEG_PATH_AUTO));
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);

    // One byte short of 5760. The size is still reported, unlike for the cut header. The buffer is
    // not refilled between the two calls, so the loop below shows that neither wrote to it.
    out.resize(48 * 40 * 3 - 1);
    EXPECT_EQ(1, Decode(jpeg, out, &w, &h, JPEG_PATH_AUTO));
    EXPECT_EQ(48, w);
    EXPECT_EQ(40, h);
    for (uint8_t b : out)
        ASSERT_EQ(0xA5, b) << "decoded into a buffer of the wrong size";
}
