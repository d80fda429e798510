// The playback engine on AVI recordings and on files of the test media source, written at run
// time: what it shows (read back from the renderer's composed output frame), the times and
// positions it posts, the transport around the end of the stream and slider drags, damaged,
// oversized, undecodable and short frames, failed opens and what the user is told, many
// reopens, the volume setting and the pacing of frames that arrive late.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PlaybackFiles.h"
#include "app/CommandCodes.h"
#include "drawing/TipInfo.h"
#include "foundation/SharedObject.h"
#include "foundation/Settings.h"
#include "foundation/UniqueHandle.h"
#include "media/DShowPlay.h"
#include "media/Player.h"
#include "tests/support/CommandRecordingParent.h"
#include "tests/support/PixelWindow.h"
#include "tests/support/ProcessCounts.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestMediaSource.h"

using namespace PlaybackFiles;
using TestSupport::CountOwn;
using TestSupport::CountOwnThreads;
using TestSupport::OwnCounts;
using TestSupport::PixelWindow;

namespace {

constexpr unsigned kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kMagenta = 0xFF00FF;
constexpr LONGLONG kSecond = 10000000;

bool Near(unsigned a, unsigned b, int tolerance = 40) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        if (x - y > tolerance || y - x > tolerance)
            return false;
    }
    return true;
}

std::string LogText() {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return TestSupport::ReadFileBytes(std::wstring(folder) + L"MorvaneSoftLog.txt");
}

// Holds the first frame drawn on another thread than the test's inside the renderer's end of
// drawing until the gate opens: a decode thread that is slow to end.
class SlowDraw {
public:
    SlowDraw() : m_previous(DrawDevice::ReplaceSeams(Seams())) {}
    ~SlowDraw() {
        SetEvent(s_gate);
        DrawDevice::ReplaceSeams(m_previous);
        if (s_thread)
            CloseHandle(s_thread);
        s_thread = nullptr;
        CloseHandle(s_gate);
        CloseHandle(s_held);
    }
    // Waits until a drawing thread is held; that thread, or null.
    HANDLE WaitHeld() { return WaitForSingleObject(s_held, 10000) == WAIT_OBJECT_0 ? s_thread : nullptr; }
    static HANDLE Gate() { return s_gate; }

private:
    static DrawDevice::Seams Seams() {
        s_gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        s_held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        s_testThread = GetCurrentThreadId();
        s_armed = 1;
        DrawDevice::Seams seams = DrawDevice::DefaultSeams();
        seams.endDraw = EndDraw;
        return seams;
    }
    static HRESULT EndDraw(ID2D1RenderTarget* target) {
        const HRESULT hr = DrawDevice::DefaultSeams().endDraw(target);
        if (GetCurrentThreadId() != s_testThread && InterlockedExchange(&s_armed, 0)) {
            s_thread = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
            SetEvent(s_held);
            WaitForSingleObject(s_gate, INFINITE);
        }
        return hr;
    }

    static inline HANDLE s_gate = nullptr;
    static inline HANDLE s_held = nullptr;
    static inline HANDLE s_thread = nullptr;
    static inline DWORD s_testThread = 0;
    static inline volatile LONG s_armed = 0;
    DrawDevice::Seams m_previous;
};

// Holds the next open, once, where its graph was told to run, until the file's first frame
// has reached the engine: a frame that comes before the open returns.
class FirstFrameBeforeOpenReturns {
public:
    explicit FirstFrameBeforeOpenReturns(DShowPlay* engine) : m_frame(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        s_engine = engine;
        s_frame = m_frame.Get();
        s_held = false;
        s_armed = 1;
        PlayerHooks hooks = PlayerCurrentHooks();
        hooks.graphRunning = Hold;
        m_previous = PlayerReplaceHooks(hooks);
    }
    ~FirstFrameBeforeOpenReturns() { PlayerReplaceHooks(m_previous); }
    // Whether the open was held until its first frame had reached the engine.
    bool Held() const { return s_held; }

private:
    // Passes everything on to the engine and signals the first frame once the engine has it.
    class Forwarder : public ICoravelPlayCallback {
    public:
        using Interfaces = InterfaceList<ICoravelPlayCallback>;
        virtual ~Forwarder() = default;
        HRESULT STDMETHODCALLTYPE OnStart(GUID subtype, int width, int height) override {
            return s_engine->OnStart(subtype, width, height);
        }
        HRESULT STDMETHODCALLTYPE OnComplete() override { return s_engine->OnComplete(); }
        HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, int width, int height, GUID subtype,
                                           double time) override {
            const HRESULT hr = s_engine->OnSample(buffer, length, width, height, subtype, time);
            SetEvent(s_frame);
            return hr;
        }
    };

    static void Hold() {
        if (!InterlockedExchange(&s_armed, 0))
            return;
        ComPointer<ICoravelPlayCallback> forwarder;
        if (FAILED(SharedObject<Forwarder>::Create(forwarder.ReleaseAndGetAddressOf())))
            return;
        PlayerSetCallback(forwarder);
        s_held = WaitForSingleObject(s_frame, 10000) == WAIT_OBJECT_0;
        PlayerSetCallback(s_engine);
    }

    static inline DShowPlay* s_engine = nullptr;
    static inline HANDLE s_frame = nullptr;
    static inline bool s_held = false;
    static inline volatile LONG s_armed = 0;
    UniqueKernelHandle m_frame;
    PlayerHooks m_previous;
};

} // namespace

class PlaybackEngine : public testing::Test {
protected:
    void SetUp() override {
        m_window.reset(new PixelWindow(640, 360));
        ASSERT_EQ(S_OK, DShowPlay::Create(m_window->Handle(), m_window->Handle(), m_engine.ReleaseAndGetAddressOf()));
        const D2D1_COLOR_F black = D2D1::ColorF(0x000000);
        ASSERT_EQ(S_OK, m_engine->SetActive(true, &black, false));
    }
    void TearDown() override {
        if (m_engine) {
            m_engine->Stop();
            m_engine->ReleaseReaderCallbacks();
        }
        PlayerSetCallback(nullptr); // the player holds the engine it plays to
        m_engine = nullptr;
        m_window.reset();
    }

    // Pumps the window until `done`, keeping the engine's notifications.
    template <class Done> bool Until(Done done, DWORD timeoutMs = 20000) {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        for (;;) {
            Collect();
            if (done())
                return true;
            if (GetTickCount64() > end)
                return false;
            m_window->Pump(10);
        }
    }
    void Collect() {
        for (const MSG& msg : m_window->TakeCommands()) {
            if (LOWORD(msg.wParam) == ToolbarCommand::EngineNotification)
                m_notes.emplace_back(HIWORD(msg.wParam), msg.lParam);
        }
    }
    int Count(WORD code) const {
        int n = 0;
        for (const auto& note : m_notes)
            n += note.first == code;
        return n;
    }
    bool Posted(WORD code, LPARAM value) const {
        for (const auto& note : m_notes) {
            if (note.first == code && note.second == value)
                return true;
        }
        return false;
    }
    // The text a notification points to (the engine keeps it).
    std::wstring Text(WORD code) const {
        for (auto it = m_notes.rbegin(); it != m_notes.rend(); ++it) {
            if (it->first == code)
                return EngineNotification::TextPayload::Unpack(it->second);
        }
        return std::wstring();
    }

    // The composed output frame (320 x 240, the recordings' size) at (x, y), as 0xRRGGBB.
    unsigned Shown(int x, int y) {
        DrawDevice& device = m_engine->GetDrawDevice();
        device.SetOutputSize(kWidth, kHeight);
        int width = 0, height = 0;
        const BYTE* pixels = device.ComposeOutputFrame(&width, &height);
        if (!pixels || x >= width || y >= height)
            return 0xFFFFFFFFu;
        const BYTE* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
        return (static_cast<unsigned>(p[2]) << 16) | (static_cast<unsigned>(p[1]) << 8) | p[0];
    }
    bool ShowsQuadrants() {
        return Near(Shown(80, 60), kRed) && Near(Shown(240, 60), kGreen) && Near(Shown(80, 180), kBlue) &&
               Near(Shown(240, 180), kWhite);
    }
    bool ShowsMagenta() { return Near(Shown(80, 60), kMagenta) && Near(Shown(240, 180), kMagenta); }

    // The text of the latest tip the engine posted, empty when it posted none.
    std::wstring TipText() const {
        for (auto it = m_notes.rbegin(); it != m_notes.rend(); ++it) {
            if (it->first == EngineNotification::ShowTip)
                return EngineNotification::Unpack<EngineNotification::ShowTip>(it->second)->text;
        }
        return std::wstring();
    }
    static std::wstring CannotPlayTip(const std::wstring& path) {
        return L"This file cannot be played.\n" + path.substr(path.rfind(L'\\') + 1);
    }

    // The work area's render target is made with the first frame drawn, which under Wine can
    // take longer than the first second of a file: its frames are then dropped (the pool is
    // full, or they are late). Tests that look for the first second play a file to its magenta
    // end first, so that what they see afterwards was drawn from their own file.
    void MakeRenderTarget() {
        const int endsBefore = Count(EngineNotification::PlaybackEnded);
        ASSERT_EQ(S_OK, m_engine->Open(Get().halves));
        ASSERT_TRUE(Until([&] { return Count(EngineNotification::PlaybackEnded) > endsBefore && ShowsMagenta(); }));
    }

    // Pumps the window until a marker timer set now ticks: whatever was posted before it has
    // been handled by then.
    bool PumpUntilMarkerTicks(UINT periodMs) {
        return TestSupport::PumpUntilMarkerTimerTicks(periodMs,
                                                      [this](const std::function<bool()>& done, DWORD timeoutMs) {
                                                          return m_window->PumpUntil(done, timeoutMs);
                                                      });
    }

    LONGLONG PlayerPosition() {
        LONGLONG position = -1;
        PlayerGetPosition(&position);
        return position;
    }

    std::unique_ptr<PixelWindow> m_window;
    ComPointer<DShowPlay> m_engine;
    std::vector<std::pair<WORD, LPARAM>> m_notes;
};

TEST_F(PlaybackEngine, AnAviPlaysWithItsDurationResolutionTimesAndPositions) {
    ASSERT_EQ(S_OK, m_engine->Open(Get().quadrantsUpper));
    Collect();
    EXPECT_EQ(L"00:00:02", Text(EngineNotification::PlaybackDuration));
    EXPECT_EQ(L"240p", Text(EngineNotification::VideoResolution));
    EXPECT_TRUE(Posted(EngineNotification::PlaybackOpened, 0));

    EXPECT_TRUE(Until([&] { return ShowsQuadrants(); })) << "the decoded frames never showed";
    ASSERT_TRUE(Until([&] { return Count(EngineNotification::PlaybackEnded) == 1; })) << "no end of stream";
    // The clock posts the whole seconds played: 1 s of 2 s is 500 per mille.
    EXPECT_TRUE(Posted(EngineNotification::PlaybackPosition, 500));
    LPARAM last = 0;
    for (const auto& note : m_notes) {
        if (note.first == EngineNotification::PlaybackPosition) {
            EXPECT_GE(note.second, last);
            EXPECT_LE(note.second, 1000);
            last = note.second;
        }
    }
    EXPECT_GE(Count(EngineNotification::PlaybackElapsed), 2);
}

TEST_F(PlaybackEngine, AfterTheEndPlayStartsAgainFromTheStartOrFromWhereSeekPutIt) {
    // The first second shows quadrants, the second magenta: what shows after Play tells where
    // playback started.
    ASSERT_EQ(S_OK, m_engine->Open(Get().halves));
    ASSERT_TRUE(Until([&] { return Count(EngineNotification::PlaybackEnded) == 1; }));
    ASSERT_TRUE(Until([&] { return ShowsMagenta(); }, 2000));

    m_engine->Play();
    EXPECT_TRUE(Until([&] { return ShowsQuadrants(); })) << "the second run did not start from the beginning";
    ASSERT_TRUE(Until([&] { return Count(EngineNotification::PlaybackEnded) == 2; })) << "the second end";
    ASSERT_TRUE(Until([&] { return ShowsMagenta(); }, 2000));

    // A release of the slider at the end seeks to the middle; Play then starts there.
    m_engine->Seek(1, 600);
    Collect();
    EXPECT_EQ(L"00:00:01", Text(EngineNotification::PlaybackElapsed));
    m_engine->Play();
    bool quadrantsShown = false;
    EXPECT_TRUE(Until([&] {
        quadrantsShown = quadrantsShown || ShowsQuadrants();
        return Count(EngineNotification::PlaybackEnded) == 3;
    })) << "the third end";
    EXPECT_FALSE(quadrantsShown) << "Play after the seek started from the beginning";
}

TEST_F(PlaybackEngine, DraggingTheSliderPausesAPlayingFileAndTheReleaseResumesIt) {
    // A file long enough to be still playing at the drag however busy the machine is, played
    // from a known place: paused at its start, then played.
    constexpr LONGLONG kLength = 60 * kSecond;
    ASSERT_EQ(S_OK, m_engine->Open(Get().longQuadrants));
    m_engine->Pause();
    m_engine->Seek(0, 0);
    m_engine->Seek(1, 0);
    m_engine->Play();

    m_engine->Seek(0, 250);
    const LONGLONG dragged = PlayerPosition();
    EXPECT_NEAR(kLength / 4, dragged, kSecond / 4);
    // Held long enough for a playing file to move on, and until everything the engine posted
    // meanwhile has been handled.
    ASSERT_TRUE(PumpUntilMarkerTicks(400));
    EXPECT_EQ(dragged, PlayerPosition()) << "the file kept playing while the slider was held";

    m_engine->Seek(1, 995);
    EXPECT_TRUE(Until([&] { return Count(EngineNotification::PlaybackEnded) == 1; })) << "the release did not resume";

    // The slider of a paused file leaves it paused.
    ASSERT_EQ(S_OK, m_engine->Open(Get().longQuadrants));
    m_engine->Pause();
    m_engine->Seek(0, 100);
    m_engine->Seek(1, 200);
    const LONGLONG released = PlayerPosition();
    EXPECT_NEAR(kLength / 5, released, kSecond / 4);
    ASSERT_TRUE(PumpUntilMarkerTicks(400));
    EXPECT_EQ(released, PlayerPosition());
    EXPECT_EQ(1, Count(EngineNotification::PlaybackEnded));
}

TEST_F(PlaybackEngine, AFrameThatComesBeforeTheOpenReturnsIsShown) {
    ASSERT_NO_FATAL_FAILURE(MakeRenderTarget());
    const int endsBefore = Count(EngineNotification::PlaybackEnded);
    {
        FirstFrameBeforeOpenReturns hold(m_engine);
        ASSERT_EQ(S_OK, m_engine->Open(Get().oneFrame));
        ASSERT_TRUE(hold.Held()) << "the frame did not come while the open was held";
    }
    EXPECT_TRUE(Until([&] { return Count(EngineNotification::PlaybackEnded) > endsBefore; })) << "no end of stream";
    // The file's only frame is its picture: the quadrants replace the magenta end of the file
    // before.
    EXPECT_TRUE(Until([&] { return ShowsQuadrants(); }))
        << "the frame that came before the open returned was not shown";
}

TEST_F(PlaybackEngine, DamagedOversizedAndUnusualFramesNeverStopPlayback) {
    const Files& files = Get();
    ASSERT_NO_FATAL_FAILURE(MakeRenderTarget());
    const struct {
        const char* name;
        std::wstring path;
        bool magentaLast;
    } cases[] = {
        // Quadrants, a damaged frame, a frame larger than a pool buffer, then magenta.
        {"damaged and oversized frames", files.damaged, true},
        // Frames without Huffman tables, as cameras send them.
        {"frames without Huffman tables", files.noTables, true},
        {"a file cut short", files.cutShort, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int endsBefore = Count(EngineNotification::PlaybackEnded);
        ASSERT_EQ(S_OK, m_engine->Open(c.path));
        ASSERT_TRUE(Until([&] { return Count(EngineNotification::PlaybackEnded) == endsBefore + 1; }));
        // A busy machine may draw only a few of the frames as they pass: the first ones are
        // looked at paused at the start, then the file plays through once more.
        m_engine->Seek(0, 0);
        m_engine->Seek(1, 0);
        EXPECT_TRUE(Until([&] { return ShowsQuadrants(); })) << "the first frames never showed";
        m_engine->Play();
        ASSERT_TRUE(Until([&] { return Count(EngineNotification::PlaybackEnded) == endsBefore + 2; }));
        if (c.magentaLast) {
            EXPECT_TRUE(Until([&] { return ShowsMagenta(); }, 2000)) << "playback stopped at the bad frames";
        }
    }
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("could not be decoded; skipped"));
    EXPECT_NE(std::string::npos, log.find("is larger than its buffer"));
    EXPECT_EQ(0, Count(EngineNotification::ShowTip)) << "files that play said they could not be played";
}

TEST_F(PlaybackEngine, ARecordingNoneOfWhoseFirstFramesDecodesTellsTheUser) {
    const std::wstring& path = Get().undecodable;
    ASSERT_EQ(S_OK, m_engine->Open(path));
    EXPECT_TRUE(Until([&] { return Count(EngineNotification::ShowTip) > 0; })) << "nothing told the user";
    EXPECT_EQ(CannotPlayTip(path), TipText());
    ASSERT_TRUE(Until([&] { return Count(EngineNotification::PlaybackEnded) == 1; }));
    EXPECT_EQ(1, Count(EngineNotification::ShowTip)) << "told more than once";
}

TEST_F(PlaybackEngine, AFileThatCannotBePlayedFailsCleanlyAndTheEngineStaysUsable) {
    const Files& files = Get();
    // No source reads it; missing; its video reaches no decoder.
    for (const std::wstring& path : {files.notAvi, files.missing, files.noDecoder}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        const int tipsBefore = Count(EngineNotification::ShowTip);
        EXPECT_EQ(E_FAIL, m_engine->Open(path));
        Collect();
        EXPECT_EQ(0, Count(EngineNotification::PlaybackOpened));
        EXPECT_EQ(0, Count(EngineNotification::PlaybackDuration));
        EXPECT_EQ(tipsBefore + 1, Count(EngineNotification::ShowTip));
        EXPECT_EQ(CannotPlayTip(path), TipText()) << "the user was not told";
        m_engine->Play();
        m_engine->Seek(0, 500);
        m_engine->Seek(1, 500);
        m_engine->Pause();
    }
    ASSERT_EQ(S_OK, m_engine->Open(files.quadrants));
    EXPECT_TRUE(Until([&] { return ShowsQuadrants(); }));
}

TEST_F(PlaybackEngine, RecordingsOfOtherTypesPlayRightWayUpThroughTheOutsideFilters) {
    const Files& files = Get();
    // Each file shows the quadrants for a second, then magenta: bottom-up and top-down frames
    // alike must show the red quadrant at the top left.
    ASSERT_NO_FATAL_FAILURE(MakeRenderTarget());
    for (const std::wstring& path : {files.rgbBottomUp, files.rgbTopDown}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        const int endsBefore = Count(EngineNotification::PlaybackEnded);
        ASSERT_EQ(S_OK, m_engine->Open(path));
        Collect();
        EXPECT_EQ(L"00:00:02", Text(EngineNotification::PlaybackDuration));
        EXPECT_EQ(L"240p", Text(EngineNotification::VideoResolution));
        EXPECT_EQ(PlayerVolumeTable[m_engine->GetVolume()], TestSupport::ReadTestMediaSourceState().rendererVolume);
        m_engine->SetVolume(73);
        EXPECT_EQ(PlayerVolumeTable[73], TestSupport::ReadTestMediaSourceState().rendererVolume)
            << "the volume did not reach the audio renderer";

        EXPECT_TRUE(Until([&] { return ShowsQuadrants(); })) << "the picture never showed the right way up";
        EXPECT_TRUE(Until([&] { return ShowsMagenta(); })) << "the second second never showed";
        ASSERT_TRUE(Until([&] { return Count(EngineNotification::PlaybackEnded) == endsBefore + 1; }));
        EXPECT_TRUE(Posted(EngineNotification::PlaybackPosition, 500));

        // A release of the slider at the end seeks into the magenta half: Play starts there.
        m_engine->Seek(1, 600);
        m_engine->Play();
        bool quadrantsShown = false;
        EXPECT_TRUE(Until([&] {
            quadrantsShown = quadrantsShown || ShowsQuadrants();
            return Count(EngineNotification::PlaybackEnded) == endsBefore + 2;
        })) << "no end after the seek";
        EXPECT_FALSE(quadrantsShown) << "Play after the seek started from the beginning";
    }
    EXPECT_EQ(0, Count(EngineNotification::ShowTip));
}

TEST_F(PlaybackEngine, RgbFramesShorterThanTheirSizeAreDroppedNotReadPastTheirEnd) {
    ASSERT_EQ(S_OK, m_engine->Open(Get().rgbTopDown));
    m_engine->Pause();
    // Frames that end where memory that cannot be read begins: reading one byte past a frame's
    // end faults.
    const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * 4;
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    const size_t readable = (frameBytes + page - 1) / page * page;
    BYTE* base = static_cast<BYTE*>(VirtualAlloc(nullptr, readable + page, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(nullptr, base);
    ASSERT_NE(nullptr, VirtualAlloc(base, readable, MEM_COMMIT, PAGE_READWRITE));
    BYTE* end = base + readable;
    const struct {
        const char* name;
        long length;
        int width, height;
    } cases[] = {
        {"half a frame", static_cast<long>(frameBytes / 2), kWidth, kHeight},
        {"a frame but one pixel", static_cast<long>(frameBytes - 4), kWidth, kHeight},
        {"a top-down frame but one pixel", static_cast<long>(frameBytes - 4), kWidth, -kHeight},
        {"a whole frame of a larger size", static_cast<long>(frameBytes), kWidth * 2, kHeight / 2},
        {"a negative length", -1, kWidth, kHeight},
    };
    for (const auto& c : cases) {
        const long length = c.length < 0 ? 0 : c.length;
        EXPECT_EQ(S_OK, m_engine->OnSample(end - length, c.length, c.width, c.height, MEDIASUBTYPE_RGB32, 0.0))
            << c.name;
    }
    // A whole frame ending at the same place is drawn.
    EXPECT_EQ(S_OK, m_engine->OnSample(end - frameBytes, static_cast<long>(frameBytes), kWidth, -kHeight,
                                       MEDIASUBTYPE_RGB32, 0.0));
    m_engine->Stop();
    VirtualFree(base, 0, MEM_RELEASE);
    EXPECT_NE(std::string::npos, LogText().find("does not fit the stream's 320 x 240; dropped"));
}

TEST_F(PlaybackEngine, ReopensAHundredTimesWithoutGrowingThreadsOrHandles) {
    constexpr int kOpens = 100;
    constexpr int kMeasuredFrom = 10; // after the first opens have loaded every library and cache
    OwnCounts atStart;
    for (int i = 0; i < kOpens; ++i) {
        const int positionsBefore = Count(EngineNotification::PlaybackPosition);
        ASSERT_EQ(S_OK, m_engine->Open(Get().quadrants)) << "open " << i;
        // The clock thread posts at once when the first frame arrives: both threads run.
        ASSERT_TRUE(Until([&] { return Count(EngineNotification::PlaybackPosition) > positionsBefore; }))
            << "no frame after open " << i;
        if (i == kMeasuredFrom - 1) {
            atStart = CountOwn();
            ASSERT_TRUE(TestSupport::Measured(atStart));
        }
    }
    // Every graph's threads and the engine's own end with their file: one thread more per open,
    // such as a decode, clock or event thread never waited for, would show as 90.
    Until([&] { return CountOwnThreads() <= atStart.threads; }, 60000);
    EXPECT_TRUE(TestSupport::GrewNoMoreThan(atStart, CountOwn(), kOpens - kMeasuredFrom, 5));
}

TEST_F(PlaybackEngine, AThreadSlowToEndIsWaitedForAndNeverLetGoWhileItRuns) {
    SlowDraw slow;
    ASSERT_EQ(S_OK, m_engine->Open(Get().quadrants));
    // Nothing here pumps the window while the frame is held: a repaint would wait for the
    // renderer the held thread is drawing with.
    const HANDLE decodeThread = slow.WaitHeld();
    ASSERT_NE(nullptr, decodeThread) << "no frame was drawn on the decode thread";
    // The drawing is let go a little after the engine's own 5 s limit: the engine must still be
    // waiting for the thread then, not have dropped it while it ran.
    HANDLE opener = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            Sleep(5500);
            SetEvent(SlowDraw::Gate());
            return 0;
        },
        nullptr, 0, nullptr);
    ASSERT_NE(nullptr, opener);
    m_engine->Stop();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(decodeThread, 0)) << "Stop returned while the decode thread ran";
    WaitForSingleObject(opener, INFINITE);
    CloseHandle(opener);
    EXPECT_NE(std::string::npos, LogText().find("decode thread did not end within 5000 ms"));
    // The engine plays the next file as before.
    ASSERT_EQ(S_OK, m_engine->Open(Get().quadrants));
    EXPECT_TRUE(Until([&] { return Count(EngineNotification::PlaybackEnded) == 1; }));
}

TEST_F(PlaybackEngine, TheVolumeSettingIsStoredAndReadByTheNextEngine) {
    for (int index : {0, 7, 73, 99, 100}) {
        EXPECT_EQ(S_OK, m_engine->SetVolume(index)) << index;
        DWORD stored = 12345;
        EXPECT_EQ(ERROR_SUCCESS, ReadSettingDword(L"VolumeValue", &stored));
        EXPECT_EQ(static_cast<DWORD>(index), stored);
        ComPointer<DShowPlay> next;
        ASSERT_EQ(S_OK, DShowPlay::Create(m_window->Handle(), nullptr, next.ReleaseAndGetAddressOf()));
        EXPECT_EQ(index, next->GetVolume());
        next->ReleaseReaderCallbacks();
    }
}

TEST(PlaybackPacing, AFrameIsDrawnUnlessItIsASecondOrMoreBehind) {
    constexpr LONGLONG kFrequency = 1000; // counter ticks per second
    const struct {
        const char* name;
        LONGLONG wallTicks; // since the reference frame
        double mediaSeconds;
        bool due;
    } cases[] = {
        {"on time", 500, 0.5, true},
        {"early", 100, 0.9, true},
        {"0.95 s behind across a second boundary", 1900, 0.95, true},
        {"1.5 s behind", 2000, 0.5, false},
        {"exactly 1 s behind", 2000, 1.0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.due, DShowPlay::FrameIsDue(10000 + c.wallTicks, 10000, kFrequency, 7.0 + c.mediaSeconds, 7.0))
            << c.name;
    }
}

TEST(PlaybackTimeText, WholeSecondsAsHoursMinutesAndSeconds) {
    const struct {
        LONGLONG seconds;
        const wchar_t* text;
    } cases[] = {{0, L"00:00:00"}, {65, L"00:01:05"}, {3600 + 61, L"01:01:01"}, {100 * 3600, L"100:00:00"}};
    for (const auto& c : cases) {
        wchar_t text[256] = {};
        DShowPlay::FormatTime(text, 256, c.seconds);
        EXPECT_STREQ(c.text, text);
    }
}
