// The player on its own: AVI files through the AVI splitter to MJPG frames, other files through
// the outside filters (the test media source here) to RGB32 frames, the transport, the
// end-of-stream reports, failed opens and the volume settings.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PlaybackFiles.h"
#include "foundation/CritSec.h"
#include "foundation/SharedObject.h"
#include "foundation/UniqueHandle.h"
#include "media/Player.h"
#include "tests/support/TestMediaSource.h"

#include <dshow.h>

using namespace PlaybackFiles;

namespace {

constexpr LONGLONG kSecond = 10000000;

class RecordingPlayCallback : public ICoravelPlayCallback {
public:
    using Interfaces = InterfaceList<ICoravelPlayCallback>;
    virtual ~RecordingPlayCallback() = default;

    HRESULT STDMETHODCALLTYPE OnStart(GUID subtype, int width, int height) override {
        CritSecGuard guard(m_lock);
        ++starts;
        samplesAtStart.push_back(samples);
        startSubtype = subtype;
        startWidth = width;
        startHeight = height;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnComplete() override {
        {
            CritSecGuard guard(m_lock);
            samplesAtCompletion.push_back(samples);
        }
        InterlockedIncrement(&completions);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, int width, int height, GUID subtype,
                                       double time) override {
        CritSecGuard guard(m_lock);
        ++samples;
        sampleWidth = width;
        sampleHeight = height;
        sampleSubtype = subtype;
        lastTime = time;
        arrivals.emplace_back(static_cast<double>(GetTickCount64()) / 1000.0, time);
        if (firstFrame.empty())
            firstFrame.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
        times.push_back(time);
        return S_OK;
    }

    long Samples() {
        CritSecGuard guard(m_lock);
        return samples;
    }

    CCritSec m_lock;
    int starts = 0; // guarded by m_lock, like every field below but completions
    GUID startSubtype = GUID_NULL;
    int startWidth = -1, startHeight = -1;
    long samples = 0;
    int sampleWidth = 0, sampleHeight = 0;
    GUID sampleSubtype = GUID_NULL;
    double lastTime = 0;
    std::string firstFrame;
    std::vector<double> times;                       // of every frame, in order
    std::vector<long> samplesAtCompletion;           // the frame count at each end report
    std::vector<long> samplesAtStart;                // the frame count at each open's start
    std::vector<std::pair<double, double>> arrivals; // wall-clock seconds and sample time of each frame
    LONG completions = 0;
};

// Ends the process with a message when a loop of the test makes no progress for `limitMs`: a
// hang inside the player would otherwise hold the run until its time is up, without saying where.
class ProgressWatchdog {
public:
    ProgressWatchdog(const char* what, DWORD limitMs)
        : m_progress(CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_thread([this, what, limitMs] {
              const HANDLE waits[2] = {m_done.Get(), m_progress.Get()};
              for (;;) {
                  const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, limitMs);
                  if (woke == WAIT_OBJECT_0)
                      return;
                  if (woke == WAIT_OBJECT_0 + 1)
                      continue;
                  std::fprintf(stderr, "%s: round %ld made no progress within %lu ms\n", what, m_round,
                               static_cast<unsigned long>(limitMs));
                  std::fflush(stderr);
                  TerminateProcess(GetCurrentProcess(), 3);
              }
          }) {}
    ~ProgressWatchdog() {
        SetEvent(m_done.Get());
        m_thread.join();
    }
    void Progress(long round) {
        m_round = round;
        SetEvent(m_progress.Get());
    }

private:
    UniqueKernelHandle m_progress;
    UniqueKernelHandle m_done;
    volatile long m_round = -1;
    std::thread m_thread; // last: it starts once the events exist
};

// Holds the player's event thread, once, where it has decided to end, until the gate opens or
// the holder goes.
class HeldEventThreadEnd {
public:
    HeldEventThreadEnd()
        : m_held(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_gate(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        s_held = m_held.Get();
        s_gate = m_gate.Get();
        s_armed = 1;
        PlayerHooks hooks = PlayerCurrentHooks();
        hooks.eventThreadEnding = Hold;
        m_previous = PlayerReplaceHooks(hooks);
    }
    ~HeldEventThreadEnd() {
        SetEvent(m_gate.Get());
        PlayerReplaceHooks(m_previous);
    }
    bool WaitHeld() { return WaitForSingleObject(m_held.Get(), 10000) == WAIT_OBJECT_0; }

private:
    static void Hold() {
        if (InterlockedExchange(&s_armed, 0)) {
            SetEvent(s_held);
            WaitForSingleObject(s_gate, 20000);
        }
    }

    static inline HANDLE s_held = nullptr;
    static inline HANDLE s_gate = nullptr;
    static inline volatile LONG s_armed = 0;
    UniqueKernelHandle m_held;
    UniqueKernelHandle m_gate;
    PlayerHooks m_previous;
};

class Player : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, SharedObject<RecordingPlayCallback>::Create(m_interface.ReleaseAndGetAddressOf()));
        callback = static_cast<RecordingPlayCallback*>(m_interface.Get());
        ASSERT_EQ(0, PlayerSetCallback(callback));
    }
    void TearDown() override {
        PlayerClose();
        PlayerSetCallback(nullptr);
    }

    // A callback of its own for the next open.
    void UseNewCallback() {
        ASSERT_EQ(S_OK, SharedObject<RecordingPlayCallback>::Create(m_interface.ReleaseAndGetAddressOf()));
        callback = static_cast<RecordingPlayCallback*>(m_interface.Get());
        ASSERT_EQ(0, PlayerSetCallback(callback));
    }

    LONGLONG Position() {
        LONGLONG position = -1;
        PlayerGetPosition(&position);
        return position;
    }

    ComPointer<ICoravelPlayCallback> m_interface;
    RecordingPlayCallback* callback = nullptr;
};

} // namespace

TEST_F(Player, AviFilesDeliverTheirMjpgFramesAndEndOnce) {
    const Files& files = Get();
    const struct {
        const char* name;
        std::wstring path;
    } cases[] = {
        {"lower-case extension", files.quadrants},
        {"upper-case extension", files.quadrantsUpper},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, SharedObject<RecordingPlayCallback>::Create(m_interface.ReleaseAndGetAddressOf()));
        callback = static_cast<RecordingPlayCallback*>(m_interface.Get());
        PlayerSetCallback(callback);

        ASSERT_EQ(0, PlayerOpen(c.path.c_str()));
        {
            CritSecGuard guard(callback->m_lock);
            EXPECT_EQ(1, callback->starts);
            EXPECT_EQ(MEDIASUBTYPE_MJPG, callback->startSubtype);
            EXPECT_EQ(kWidth, callback->startWidth);
            EXPECT_EQ(kHeight, callback->startHeight);
        }
        LONGLONG duration = 0;
        PlayerGetDuration(&duration);
        EXPECT_NEAR(2 * kSecond, duration, kSecond / 10);

        // The graph plays as soon as it is open, and reports its end after its last frame.
        ASSERT_TRUE(WaitFor([&] { return callback->completions >= 1; })) << "no end of stream";
        {
            CritSecGuard guard(callback->m_lock);
            EXPECT_EQ(std::vector<long>{20}, callback->samplesAtCompletion);
            EXPECT_EQ(20, callback->samples);
            EXPECT_EQ(MEDIASUBTYPE_MJPG, callback->sampleSubtype);
            EXPECT_EQ(kWidth, callback->sampleWidth);
            EXPECT_EQ(kHeight, callback->sampleHeight);
            EXPECT_EQ(files.firstFrame, callback->firstFrame) << "frames arrive undecoded";
            EXPECT_NEAR(1.9, callback->lastTime, 0.05);
        }
        // A second run from the start marks the end of what the first one reported: the next
        // report is its own, after its twenty frames, so the first end was reported once.
        PlayerSeek(0);
        PlayerPlay();
        ASSERT_TRUE(WaitFor([&] { return callback->completions >= 2; })) << "the second run did not end";
        CritSecGuard guard(callback->m_lock);
        EXPECT_EQ((std::vector<long>{20, 40}), callback->samplesAtCompletion) << "an end was reported twice";
    }
}

TEST_F(Player, PauseSeekPlayAndAFreshRunAfterTheEnd) {
    ASSERT_EQ(0, PlayerOpen(Get().quadrants.c_str()));
    ASSERT_TRUE(WaitFor([&] { return callback->Samples() >= 3; }));

    PlayerPause();
    const long pausedAt = callback->Samples();
    // Sought while paused, the graph shows the frame at the new position (its time counts from
    // there): every frame of the old position comes before it, at most the one the paused
    // graph holds.
    PlayerSeek(kSecond);
    const auto soughtFrame = [&]() -> long {
        CritSecGuard guard(callback->m_lock);
        for (size_t i = static_cast<size_t>(pausedAt); i < callback->times.size(); ++i) {
            if (callback->times[i] < 0.05)
                return static_cast<long>(i);
        }
        return -1;
    };
    ASSERT_TRUE(WaitFor([&] { return soughtFrame() >= 0; })) << "no frame at the position sought while paused";
    EXPECT_LE(soughtFrame(), pausedAt + 1) << "frames kept coming while paused";
    EXPECT_NEAR(kSecond, Position(), kSecond / 10);
    PlayerPlay();
    ASSERT_TRUE(WaitFor([&] { return callback->completions == 1; }));
    // Times count from the position sought: the last frame started 0.9 s after it.
    {
        CritSecGuard guard(callback->m_lock);
        EXPECT_NEAR(0.9, callback->lastTime, 0.05);
    }

    // Seeking back to the start after the end reports the next end again.
    PlayerSeek(0);
    PlayerPlay();
    EXPECT_TRUE(WaitFor([&] { return callback->completions == 2; })) << "the second end was not reported";
}

TEST_F(Player, StopRewindsAndNothingPlaysUntilTheNextOpen) {
    // An open right after Stop and Play tears the stopped graph down at once, while the threads
    // that served it may still be settling: many rounds, stopped at different points of the
    // first frames, give such a teardown its chances. The long file never ends on its own here.
    constexpr int kRounds = 60;
    const std::wstring& path = Get().longQuadrants;
    ProgressWatchdog watchdog("an open after Stop and Play", 60000);
    ASSERT_EQ(0, PlayerOpen(path.c_str()));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        watchdog.Progress(round);
        const long samplesAtOpen = callback->Samples();
        ASSERT_TRUE(WaitFor([&] { return callback->Samples() >= samplesAtOpen + round % 4; }));
        PlayerStop();
        EXPECT_EQ(0, Position());

        const long samplesBefore = callback->Samples();
        PlayerPlay();
        // The next open is the marker: it tears the stopped graph down first, so whatever that
        // graph delivered or reported came before the new start.
        ASSERT_EQ(0, PlayerOpen(path.c_str()));
        {
            CritSecGuard guard(callback->m_lock);
            EXPECT_EQ(samplesBefore, callback->samplesAtStart.back()) << "a stopped player played again";
        }
        EXPECT_EQ(0, callback->completions) << "a stopped player reported an end";
    }
    const long samplesBefore = callback->Samples();
    EXPECT_TRUE(WaitFor([&] { return callback->Samples() > samplesBefore; })) << "the last open did not play";
}

TEST_F(Player, APlayRightAfterAPauseStillReportsTheEnd) {
    ASSERT_EQ(0, PlayerOpen(Get().longQuadrants.c_str()));
    ASSERT_TRUE(WaitFor([&] { return callback->Samples() >= 1; }));
    {
        // The play comes after the paused player's event thread decided to end and before
        // that thread is gone.
        HeldEventThreadEnd held;
        PlayerPause();
        ASSERT_TRUE(held.WaitHeld()) << "the event thread did not end after the pause";
        PlayerPlay();
    }
    LONGLONG duration = 0;
    PlayerGetDuration(&duration);
    PlayerSeek(duration - kSecond);
    EXPECT_TRUE(WaitFor([&] { return callback->completions == 1; })) << "the end of playback was not reported";
}

TEST_F(Player, FailedOpensReportFailureAndStillCallOnStart) {
    const Files& files = Get();
    const struct {
        const char* name;
        std::wstring path;
    } cases[] = {
        {"missing AVI file", files.missing},
        {"other file type that no source reads", files.notAvi},
        {"other file type whose video no filter decodes", files.noDecoder},
    };
    // Nothing half built runs. Each next open is the marker: it tears down what the failed one
    // left first, so anything that ran delivered its frames before that open's start.
    long afterFailure = -1;
    const char* failed = "";
    const auto expectNothingRan = [&] {
        CritSecGuard guard(callback->m_lock);
        EXPECT_EQ(afterFailure, callback->samplesAtStart.back()) << "something half built ran after: " << failed;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, PlayerOpen(files.quadrants.c_str()));
        if (afterFailure >= 0)
            expectNothingRan();
        const int startsBefore = [&] {
            CritSecGuard guard(callback->m_lock);
            return callback->starts;
        }();
        EXPECT_EQ(-1, PlayerOpen(c.path.c_str()));
        {
            CritSecGuard guard(callback->m_lock);
            EXPECT_EQ(startsBefore + 1, callback->starts);
            EXPECT_EQ(0, callback->startWidth);
            EXPECT_EQ(0, callback->startHeight);
        }
        afterFailure = callback->Samples();
        failed = c.name;
        PlayerPlay();
        PlayerSeek(0);
        PlayerPause();
    }
    // The player is as good as new.
    const long before = callback->Samples();
    ASSERT_EQ(0, PlayerOpen(files.quadrants.c_str()));
    expectNothingRan();
    EXPECT_TRUE(WaitFor([&] { return callback->Samples() > before; }));
}

TEST_F(Player, OtherFilesDeliverRgb32FramesPacedByTheirTimesAndPlayTheirSound) {
    const Files& files = Get();
    const struct {
        const char* name;
        std::wstring path;
        int height;
        DWORD firstPixel; // B, G, R, A of the first row in memory: the bottom row, or the top one
    } cases[] = {
        {"bottom-up frames", files.rgbBottomUp, kHeight, 0xFF0000FF},
        {"top-down frames", files.rgbTopDown, -kHeight, 0xFFFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(UseNewCallback());

        ASSERT_EQ(0, PlayerOpen(c.path.c_str()));
        {
            CritSecGuard guard(callback->m_lock);
            EXPECT_EQ(MEDIASUBTYPE_RGB32, callback->startSubtype);
            EXPECT_EQ(kWidth, callback->startWidth);
            EXPECT_EQ(c.height, callback->startHeight);
        }
        LONGLONG duration = 0;
        PlayerGetDuration(&duration);
        EXPECT_EQ(2 * kSecond, duration);
        PlayerSetVolume(73);
        EXPECT_EQ(PlayerVolumeTable[73], TestSupport::ReadTestMediaSourceState().rendererVolume)
            << "the volume did not reach the audio renderer";

        ASSERT_TRUE(WaitFor([&] { return callback->completions >= 1; })) << "no end of stream";
        CritSecGuard guard(callback->m_lock);
        EXPECT_EQ(20, callback->samples);
        EXPECT_EQ(MEDIASUBTYPE_RGB32, callback->sampleSubtype);
        EXPECT_EQ(c.height, callback->sampleHeight);
        EXPECT_NEAR(1.9, callback->lastTime, 0.01);
        ASSERT_EQ(static_cast<size_t>(kWidth) * kHeight * 4, callback->firstFrame.size());
        DWORD first = 0;
        std::memcpy(&first, callback->firstFrame.data(), 4);
        EXPECT_EQ(c.firstPixel, first);
        // Each frame reaches the grabber when the one before it is shown: never more than a frame
        // and a little ahead of its time on the running graph.
        ASSERT_EQ(20u, callback->arrivals.size());
        const auto& start = callback->arrivals.front();
        for (const auto& arrival : callback->arrivals) {
            EXPECT_GE(arrival.first - start.first, arrival.second - start.second - 0.25)
                << "the frame of " << arrival.second << " s came early";
        }
        const TestSupport::TestMediaSourceState state = TestSupport::ReadTestMediaSourceState();
        EXPECT_TRUE(state.soundConnected);
        EXPECT_EQ(20, state.soundDelivered) << "the sound did not reach the audio renderer";
    }
}

TEST(PlayerVolume, SettingsMapToTheVolumeTable) {
    const struct {
        int index;
        bool valid;
        LONG volume;
    } cases[] = {
        {0, true, -10000}, {6, true, -4647}, {8, true, -4162}, {16, true, -3153}, {50, true, -1408}, {66, true, -784},
        {98, true, 0},     {99, true, 0},    {100, true, 0},   {-1, false, 0},    {101, false, 0},
    };
    for (const auto& c : cases) {
        LONG volume = 12345;
        EXPECT_EQ(c.valid, PlayerVolumeForIndex(c.index, &volume)) << c.index;
        EXPECT_EQ(c.valid ? c.volume : 12345, volume) << c.index;
    }
    // Setting 7 lies between its neighbours instead of being nearly silent.
    EXPECT_GT(PlayerVolumeTable[7], PlayerVolumeTable[6]);
    EXPECT_LT(PlayerVolumeTable[7], PlayerVolumeTable[8]);
    // Everywhere else but at 16 and 66 the table rises or stays.
    for (int i = 1; i < 100; ++i) {
        if (i != 16 && i != 66) {
            EXPECT_GE(PlayerVolumeTable[i], PlayerVolumeTable[i - 1]) << i;
        }
    }
}
