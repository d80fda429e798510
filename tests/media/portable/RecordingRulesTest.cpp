// The arithmetic of a recording: sizes, bit rates, the step-down, frame rates and spacing,
// the time text and the file names.

#include <gtest/gtest.h>

#include <set>

#include "media/RecordingRules.h"

using namespace Recording;

// Checks the calculations behind a recording against tables of worked values. Times are in units
// of 100 ns, so 10000000 is one second. The functions are called directly with plain values, and
// the file name test replaces the disk with a set of paths, so no recording or file is needed.
TEST(RecordingRules, QualityCapsOutputWidthAndBitRate) {
    struct Case {
        FrameSize frame;
        int quality;
        FrameSize output;
        uint32_t h264BitRate;
        uint32_t wmvBitRate;
    } cases[] = {
        {{1920, 1080}, 0, {1920, 1080}, 16588800, 8294400},  {{1920, 1080}, 1, {1280, 720}, 7372800, 3686400},
        {{1920, 1080}, 2, {640, 360}, 1843200, 921600},      {{1280, 720}, 0, {1280, 720}, 7372800, 3686400},
        {{1280, 720}, 1, {1280, 720}, 7372800, 3686400},     {{640, 480}, 1, {640, 480}, 2457600, 1228800},
        {{3840, 2160}, 0, {1920, 1080}, 16588800, 8294400},  {{1600, 1200}, 1, {1280, 960}, 9830400, 4915200},
        {{1920, 1080}, 3, {1920, 1080}, 16588800, 8294400}, // an unknown quality caps nothing
        {{1920, 1080}, -1, {1920, 1080}, 16588800, 8294400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height << " quality " << c.quality);
        // The cap limits the width and scales the height with it: 1920 x 1080 at quality 1 becomes
        // 1280 x 720. Smaller frames are never enlarged. The bit rate follows from the capped
        // size, at 8 bits a pixel for H.264 and 4 for WMV: 1280 x 720 x 8 = 7372800.
        const FrameSize output = CappedOutputSize(c.frame, c.quality);
        EXPECT_EQ(c.output.width, output.width);
        EXPECT_EQ(c.output.height, output.height);
        EXPECT_EQ(c.h264BitRate, AverageBitRate(output, true));
        EXPECT_EQ(c.wmvBitRate, AverageBitRate(output, false));
    }
}

TEST(RecordingRules, StepDownGoesToTheNextSmallerWidthKeepingTheAspectRatio) {
    struct Case {
        FrameSize from;
        FrameSize to;
    } cases[] = {
        {{1920, 1080}, {1280, 720}}, {{1281, 720}, {1280, 719}},   {{1280, 720}, {1024, 576}},
        {{1024, 768}, {960, 720}},   {{960, 540}, {720, 405}},     {{720, 576}, {640, 512}},
        {{640, 360}, {320, 180}},    {{3840, 2160}, {1920, 1080}}, {{65, 37}, {32, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.width << "x" << c.from.height);
        // The height is scaled and rounded down: from 1281 x 720, 720 x 1280 / 1281 is 719.4,
        // which gives 719.
        const FrameSize to = StepDownOutputSize(c.from);
        EXPECT_EQ(c.to.width, to.width);
        EXPECT_EQ(c.to.height, to.height);
    }
}

TEST(RecordingRules, StepDownFromAnyWidthEndsWithinFewSteps) {
    for (uint32_t width : {8192u, 1920u, 1000u, 641u, 65u}) {
        FrameSize size = {width, width / 2};
        int steps = 0;
        // The limit of 64 steps keeps the loop finite whatever the function returns; a step that
        // doesn't shrink the width already ends the test.
        while (size.width >= kSmallestStepDownWidth && steps < 64) {
            const FrameSize next = StepDownOutputSize(size);
            ASSERT_LT(next.width, size.width);
            size = next;
            ++steps;
        }
        EXPECT_LT(steps, 16) << width;
    }
}

TEST(RecordingRules, FrameRateIsCappedAndNeverZero) {
    struct Case {
        int64_t interval;
        uint32_t rate;
    } cases[] = {
        {333333, 30}, {166666, 30},                               // 60 fps records at 30
        {400000, 25}, {666666, 15}, {10000000, 1}, {20000000, 1}, // below one frame per second still counts as one
        {0, 24},      {-5, 24},                                   // no interval: the previous rate stays
    };
    // The 24 is the previous rate, which comes back when the interval is zero or negative.
    // Otherwise the rate is one second over the interval, held between 1 and 30: 10000000 / 400000
    // = 25.
    for (const Case& c : cases)
        EXPECT_EQ(c.rate, FrameRateOfInterval(c.interval, 24)) << c.interval;

    EXPECT_EQ(333333u, FramePeriod(30, 1));
    EXPECT_EQ(10000000u, FramePeriod(0, 1)); // no division by zero
    EXPECT_EQ(10000000u, FramePeriod(1, 1));
}

TEST(RecordingRules, FramesKeepPaceWithTheMicrophoneAndAre25MsApart) {
    // The flag says whether the second time, the microphone's, counts. If it does, the earlier of
    // the two is taken, so a frame is never stamped ahead of the sound.
    EXPECT_EQ(500000, VideoFrameTime(500000, 200000, false));
    EXPECT_EQ(200000, VideoFrameTime(500000, 200000, true));
    EXPECT_EQ(500000, VideoFrameTime(500000, 900000, true));

    // A gap of exactly 250000 units, 25 ms, is enough. Starting the last time at minus the spacing
    // lets a frame at 0 through.
    struct Case {
        int64_t time;
        int64_t last;
        bool tooSoon;
    } cases[] = {
        {0, -kMinimumFrameSpacing, false}, // the first frame at 0
        {100000, 0, true},                 // 10 ms later
        {249999, 0, true},
        {250000, 0, false},
        {333333, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tooSoon, TooSoonAfter(c.time, c.last)) << c.time << " after " << c.last;
}

TEST(RecordingRules, CounterTicksBecomeUnitsWithoutOverflow) {
    EXPECT_EQ(10000000, TicksToUnits(3579545, 3579545));
    EXPECT_EQ(333333, TicksToUnits(333333, 10000000));
    // 30 hours at a 3 GHz counter.
    const int64_t frequency = 3000000000LL;
    // That is 3.24e14 ticks. Multiplied by 10000000 before the division they would make 3.24e21,
    // far beyond the 9.2e18 a signed 64-bit integer holds.
    EXPECT_EQ(30LL * 3600 * kUnitsPerSecond, TicksToUnits(30LL * 3600 * frequency, frequency));
    // A frequency of zero gives 0 instead of a division by zero.
    EXPECT_EQ(0, TicksToUnits(5, 0));
}

TEST(RecordingRules, TimeTextAndFileNames) {
    EXPECT_EQ(L"00:00:00", RecordTimeText(0));
    EXPECT_EQ(L"00:01:05", RecordTimeText(65));
    EXPECT_EQ(L"02:00:01", RecordTimeText(7201));
    EXPECT_EQ(L"2026-12-17-090503", RecordFileStem(2026, 12, 17, 9, 5, 3));

    // The drive comes without its trailing backslash; a network path yields the server and share.
    EXPECT_EQ(L"D:", DriveOfFolder(L"D:\\Videos\\Class"));
    EXPECT_EQ(L"\\\\server\\share", DriveOfFolder(L"\\\\server\\share"));

    EXPECT_TRUE(TooLittleFreeSpace(499ull * 1024 * 1024));
    // The limit is 500 MiB, and exactly that much is still enough.
    EXPECT_TRUE(TooLittleFreeSpace(500ull * 1024 * 1024 - 1));
    EXPECT_FALSE(TooLittleFreeSpace(500ull * 1024 * 1024));
}

TEST(RecordingRules, ARecordingNeverTakesTheNameOfAnExistingFile) {
    std::set<std::wstring> files;
    // The set is captured by reference, so each path inserted below counts as taken in the next
    // call.
    auto exists = [&files](const std::wstring& path) { return files.count(path) != 0; };
    const std::wstring first = FreeRecordPath(L"C:\\Rec", L"2026-12-17-090503", L".mp4", exists);
    EXPECT_EQ(L"C:\\Rec\\2026-12-17-090503.mp4", first);
    files.insert(first);
    // The folder's trailing backslash is not doubled in the result. Numbering starts at 2, as the
    // plain name counts as the first.
    const std::wstring second = FreeRecordPath(L"C:\\Rec\\", L"2026-12-17-090503", L".mp4", exists);
    EXPECT_EQ(L"C:\\Rec\\2026-12-17-090503 (2).mp4", second);
    files.insert(second);
    EXPECT_EQ(L"C:\\Rec\\2026-12-17-090503 (3).mp4", FreeRecordPath(L"C:\\Rec", L"2026-12-17-090503", L".mp4", exists));
    // Another extension is another name.
    EXPECT_EQ(L"C:\\Rec\\2026-12-17-090503.wmv", FreeRecordPath(L"C:\\Rec", L"2026-12-17-090503", L".wmv", exists));
}
