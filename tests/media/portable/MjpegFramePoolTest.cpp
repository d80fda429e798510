// The playback engine's frame pool and decode step, in the native build and the Windows build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/MjpegFramePool.h"

#ifdef _WIN32
#include "tests/support/TestPaths.h"
#endif

namespace {

// Takes compressed frames through the pool's buffers and, separately, decodes one stored frame to
// pixels. A buffer goes from free to filled with Put, to the caller with TakeOldest and back to
// free with Return. The pool test is one long sequence on a single pool, so each expected count
// rests on the steps before it. ReadFixture gives an empty vector for a file it can't open.
std::vector<BYTE> ReadFixture(const std::string& relative) {
    std::vector<BYTE> data;
#ifdef _WIN32
    std::wstring path = TestSupport::SourcePath(std::wstring(relative.begin(), relative.end()));
    FILE* f = _wfopen(path.c_str(), L"rb");
#else
    const char* root = std::getenv("PELLATIX_SOURCE_DIR");
    std::string path = std::string(root ? root : ".") + "/" + relative;
    FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (!f)
        return data;
    BYTE buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}

std::vector<BYTE> Frame(size_t length, BYTE fill) {
    return std::vector<BYTE>(length, fill);
}

} // namespace

TEST(MjpegFramePool, FramesLeaveOldestFirstAndAFullOrTooSmallPoolDropsThem) {
    MjpegFramePool pool;
    // The vector from Frame lives only until the end of its statement, so the bytes read back
    // later must be the pool's own copy.
    EXPECT_EQ(MjpegFramePool::PutResult::NoPool, pool.Put(Frame(4, 1).data(), 4));
    // Two buffers of 16 bytes each: the 16-byte frame below just fits, and the 17-byte one further
    // down does not.
    ASSERT_TRUE(pool.Make(2, 16));

    EXPECT_EQ(MjpegFramePool::PutResult::Queued, pool.Put(Frame(5, 1).data(), 5));
    EXPECT_EQ(MjpegFramePool::PutResult::Queued, pool.Put(Frame(16, 2).data(), 16));
    // With both buffers filled it is the new frame that is dropped; the 5-byte frame queued first
    // still comes out first.
    EXPECT_EQ(MjpegFramePool::PutResult::NoFreeBuffer, pool.Put(Frame(3, 3).data(), 3));

    MjpegFramePool::Buffer* first = pool.TakeOldest();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(5u, first->length);
    EXPECT_EQ(1, first->data[0]);
    pool.Return(first);

    // A frame longer than a buffer is dropped and leaves the buffer free for the next one.
    EXPECT_EQ(MjpegFramePool::PutResult::TooLarge, pool.Put(Frame(17, 4).data(), 17));
    EXPECT_EQ(1u, pool.FreeCount());
    EXPECT_EQ(MjpegFramePool::PutResult::Queued, pool.Put(Frame(7, 5).data(), 7));

    // The 7-byte frame went into the buffer that had held the 5-byte one, as the other was still
    // filled. Its length must be the new 7, and data[6] is its last byte.
    MjpegFramePool::Buffer* second = pool.TakeOldest();
    MjpegFramePool::Buffer* third = pool.TakeOldest();
    ASSERT_TRUE(second && third);
    EXPECT_EQ(2, second->data[0]);
    EXPECT_EQ(7u, third->length);
    EXPECT_EQ(5, third->data[6]);
    EXPECT_EQ(nullptr, pool.TakeOldest());

    pool.Return(second);
    pool.Return(third);
    EXPECT_EQ(2u, pool.FreeCount());

    // Made again for another frame size, the pool starts empty with the new capacity.
    EXPECT_EQ(MjpegFramePool::PutResult::Queued, pool.Put(Frame(3, 6).data(), 3));
    // One frame is still queued here. Making the pool again discards it, so both buffers count as
    // free.
    ASSERT_TRUE(pool.Make(2, 8));
    EXPECT_EQ(2u, pool.FreeCount());
    EXPECT_EQ(0u, pool.FilledCount());
    EXPECT_EQ(8u, pool.Capacity());
    pool.Free();
    EXPECT_FALSE(pool.IsMade());
}

TEST(MjpegFrameDecoder, DecodesFramesOfTheExpectedSizeAndRefusesTheRest) {
    const std::vector<BYTE> jpeg = ReadFixture("tests/fixtures/jpeg/yuv444_24x16.jpg");
    const std::vector<BYTE> reference = ReadFixture("tests/fixtures/jpeg/yuv444_24x16.bgr");
    ASSERT_FALSE(jpeg.empty());
    ASSERT_EQ(24u * 16u * 3u, reference.size());

    // One decoder serves every call below, so a refused frame must not spoil the next good one.
    MjpegFrameDecoder decoder;
    ASSERT_EQ(0, decoder.Decode(jpeg.data(), jpeg.size(), 24, 16));
    EXPECT_EQ(24, decoder.Width());
    EXPECT_EQ(16, decoder.Height());
    int worst = 0;
    for (size_t i = 0; i < reference.size(); ++i)
        worst = std::max(worst, std::abs(decoder.Pixels()[i] - reference[i]));
    EXPECT_LE(worst, 2);

    // The length cuts the same JPEG short, while width and height are the size the caller expects.
    // The first case follows a good decode, so its width has to fall from 24 to 0.
    const struct {
        const char* name;
        size_t length;
        int width, height;
    } refused[] = {
        {"another size than the stream's", jpeg.size(), 32, 16},
        {"cut off in its headers", 20, 24, 16},
        {"no size", jpeg.size(), 0, 0},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(1, decoder.Decode(jpeg.data(), c.length, c.width, c.height)) << c.name;
        EXPECT_EQ(0, decoder.Width()) << c.name;
    }
    // The decoder recovers for the next good frame.
    EXPECT_EQ(0, decoder.Decode(jpeg.data(), jpeg.size(), 24, 16));
}
