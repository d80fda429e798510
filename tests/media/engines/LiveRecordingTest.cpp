// The live engine recording the virtual camera's picture through its recorder, with the fake
// sink writer and the real clock: what reaches the file, the events, and the faults a user
// meets (no room on the disk, the microphone pulled out).

#include "LiveCameraFixture.h"

#include "drawing/AnnotationKind.h"
#include "foundation/Localization.h"
#include "media/AudioEnumerator.h"
#include "media/RecordingRules.h"
#include "tests/support/FakeRecorderPlatform.h"
#include "tests/support/FakeSinkWriter.h"
#include "tests/support/FakeSourceReader.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

using namespace TestSupport;

namespace EngineTests {

namespace {

std::wstring EmptyFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"PellatixLiveRecording";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\";
    folder += name;
    CreateDirectoryW(folder.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return folder;
}

const wchar_t kMicrophone[] = L"{0.0.1.00000000}.{live-recording-mic}";

std::string LogText() {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return ReadFileBytes(std::wstring(folder) + L"MorvaneSoftLog.txt");
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

size_t Count(const std::vector<NotifySink::Entry>& entries, WORD code) {
    size_t n = 0;
    for (const auto& e : entries)
        n += e.code == code ? 1 : 0;
    return n;
}

} // namespace

class LiveRecordingTest : public LiveCameraTest {
protected:
    void SetUp() override {
        LiveCameraTest::SetUp();
        m_platform.reset(new FakeRecorderPlatform());
        FakeRecorderPlatform::UseRealClock(true);
        // About what an encoder writes for each frame, so the file grows as a real one does.
        FakeSinkWriterFactory::Instance().SetBytesPerSample(64 * 1024);
    }
    void TearDown() override {
        LiveCameraTest::TearDown();
        m_platform.reset();
    }

    // The virtual camera streaming 1920 × 1080 MJPG at 30 frames per second.
    void OpenCamera1080p() {
        VirtualCameraConfig config;
        config.pattern = L"quadrants";
        config.formats = {{MEDIASUBTYPE_MJPG, 1920, 1080, {333333}}};
        const int index = Plug(kPlainCamera, config);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(SelectSize(index, 1920, 1080));
        ASSERT_EQ(S_OK, m_engine->OpenCamera(index, 0));
        // The first frames of a 1080p graph come late on a loaded machine: a bound against a
        // hang, not a measure.
        ASSERT_TRUE(WaitForFrames(3, 30000)) << m_engine->Frames() << " frames";
    }

    static ComPointer<FakeSinkWriter> Writer() { return FakeSinkWriterFactory::Instance().LastWriter(); }

    // The 1080p camera and a microphone streaming its sound, recording at quality 2 into the
    // empty folder `name`; `*writer` is the recording's.
    void RecordWithSound(const wchar_t* name, ComPointer<FakeSinkWriter>* writer) {
        FakeSourceReader::StreamSound(true);
        PlugMicrophone(kMicrophone, L"Document Camera Microphone");
        ASSERT_NO_FATAL_FAILURE(OpenCamera1080p());
        ASSERT_TRUE(m_engine->IsAudioRunning());
        ASSERT_EQ(S_OK, m_engine->StartRecord(EmptyFolder(name), 2));
        *writer = Writer();
        ASSERT_TRUE(*writer);
    }

    // Waits until the recording holds `frames` frames and `sounds` sound samples: counts, not
    // times, so that a loaded machine takes longer but records the same.
    static bool WaitForRecorded(FakeSinkWriter* writer, size_t frames, size_t sounds) {
        return WaitFor([&] { return writer->SamplesOf(0).size() >= frames && writer->SamplesOf(1).size() >= sounds; },
                       60000);
    }

    // The microphone (its newest reader) goes quiet; the picture goes on to the end of the sound
    // written, however slowly this machine composes it. Call before the stop.
    static void HoldTheSoundAndLetThePictureCatchUp(FakeSinkWriter* writer) {
        ASSERT_FALSE(FakeSourceReader::Made().empty());
        ASSERT_TRUE(FakeSourceReader::Made().back()->HoldSound(10000));
        const auto sound = writer->SamplesOf(1);
        ASSERT_FALSE(sound.empty());
        const LONGLONG lastSound = sound.back().time;
        auto lastFrame = [&] {
            const auto frames = writer->SamplesOf(0);
            return frames.empty() ? -1 : frames.back().time;
        };
        // A frame at the last sound's time, or one too close before it to be followed by another.
        ASSERT_TRUE(WaitFor([&] { return lastFrame() + Recording::kMinimumFrameSpacing > lastSound; }, 30000))
            << "the picture stopped at " << lastFrame() << " while the sound went on to " << lastSound;
    }

    // The writer's samples in the order written: picture and sound both there, the sound first,
    // each stream's times rising (the sound's in the reader's 10 ms steps, or later after a
    // gap), frames at least 25 ms apart, no frame ahead of the sound written before it by more
    // than the one sound sample that may be on its way (but where the sound has a gap, while a
    // microphone was opened again), and the picture going on to the end of the sound (the
    // sound's last sample and the 25 ms between frames apart at most).
    static void CheckInterleaved(const std::vector<FakeSinkWriter::Sample>& samples, DWORD videoStream) {
        std::vector<std::pair<LONGLONG, LONGLONG>> gaps;
        LONGLONG previousEnd = -1;
        for (const FakeSinkWriter::Sample& s : samples) {
            if (s.stream == videoStream)
                continue;
            if (previousEnd >= 0 && s.time > previousEnd)
                gaps.emplace_back(previousEnd, s.time);
            previousEnd = s.time + s.duration;
        }
        auto inGap = [&](LONGLONG time) {
            for (const auto& gap : gaps) {
                if (time > gap.first && time <= gap.second)
                    return true;
            }
            return false;
        };
        LONGLONG lastSound = -1, soundEnd = 0, lastFrame = -Recording::kMinimumFrameSpacing;
        size_t frames = 0, sounds = 0;
        for (const FakeSinkWriter::Sample& s : samples) {
            if (s.stream != videoStream) {
                ++sounds;
                if (lastSound >= 0) {
                    EXPECT_GE(s.time - lastSound, FakeSourceReader::kStreamedSampleDuration) << "sound at " << s.time;
                }
                lastSound = s.time;
                soundEnd = s.time + s.duration;
            } else {
                ++frames;
                EXPECT_GE(s.time - lastFrame, Recording::kMinimumFrameSpacing) << "frame at " << s.time;
                if (!inGap(s.time)) {
                    EXPECT_LE(s.time, soundEnd + FakeSourceReader::kStreamedSampleDuration) << "frame at " << s.time;
                }
                lastFrame = s.time;
            }
        }
        EXPECT_GE(frames, 5u);
        EXPECT_GE(sounds, 100u);
        // The sound comes first: the picture waits for it.
        EXPECT_EQ(videoStream == 0 ? 1u : 0u, samples.empty() ? 2u : samples.front().stream);
        EXPECT_EQ(0, samples.empty() ? -1 : samples.front().time);
        EXPECT_LT(soundEnd - lastFrame, Recording::kMinimumFrameSpacing + FakeSourceReader::kStreamedSampleDuration)
            << "sound to " << soundEnd << ", picture to " << lastFrame;
    }

    std::unique_ptr<FakeRecorderPlatform> m_platform;
};

TEST_F(LiveRecordingTest, FiveSecondsOfThe1080pCameraWithAnAnnotation) {
    OpenCamera1080p();
    const std::wstring folder = EmptyFolder(L"FiveSeconds");
    m_engine->SetTool(AnnotationKind::Rectangle);
    m_engine->OnLButtonDown(100, 100);
    m_engine->OnMouseMove(200, 150);
    m_engine->OnLButtonUp(200, 150);
    m_engine->SetTool(AnnotationKind::None);
    m_sink->Take();

    // The recording's clock is the test's: it moves on by a step once the frame of the last step
    // is written, so the file holds five seconds of frames however slowly this machine composes
    // them (with the real clock, a loaded machine's few frames in the first three seconds made
    // the fourth second's size check end the recording). Quality 2: 640 × 360 from 1920 × 1080.
    FakeRecorderPlatform::UseRealClock(false);
    ASSERT_EQ(S_OK, m_engine->StartRecord(folder, 2));
    ComPointer<FakeSinkWriter> writer = Writer();
    ASSERT_TRUE(writer);
    EXPECT_EQ(folder + L"\\2026-12-17-090503.mp4", writer->Path());
    UINT32 width = 0, height = 0;
    MFGetAttributeSize(writer->OutputTypes()[0], MF_MT_FRAME_SIZE, &width, &height);
    EXPECT_EQ(640u, width);
    EXPECT_EQ(360u, height);
    UINT32 rate = 0, denominator = 0;
    MFGetAttributeRatio(writer->OutputTypes()[0], MF_MT_FRAME_RATE, &rate, &denominator);
    EXPECT_EQ(30u, rate);

    // Five seconds in steps of 100 ms, each step's frame taken from the camera's own: the first
    // frame starts the recording's clock, and the clock moves on once a step's frame is written
    // and the camera has handed over two frames since (so the second's clock step has run).
    constexpr LONGLONG kStep = 1000000;
    constexpr size_t kSteps = 50;
    std::vector<NotifySink::Entry> events;
    for (size_t step = 0; step <= kSteps; ++step) {
        if (step > 0)
            FakeRecorderPlatform::AdvanceClock(kStep);
        const LONG cameraFrames = m_engine->Frames();
        ASSERT_TRUE(WaitFor(
            [&] {
                auto more = m_sink->Take();
                events.insert(events.end(), more.begin(), more.end());
                return writer->SamplesOf(0).size() > step && m_engine->Frames() >= cameraFrames + 2;
            },
            20000))
            << "step " << step << ": " << writer->SamplesOf(0).size() << " frames written, "
            << m_engine->Frames() - cameraFrames << " camera frames, finalized " << writer->Finalized();
    }
    ASSERT_EQ(S_OK, m_engine->StopRecord());
    auto more = m_sink->Take();
    events.insert(events.end(), more.begin(), more.end());
    EXPECT_TRUE(writer->Finalized());

    // One frame a step, at the step's time.
    const auto frames = writer->SamplesOf(0);
    ASSERT_EQ(kSteps + 1, frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(static_cast<LONGLONG>(i) * kStep, frames[i].time) << "frame " << i;
        EXPECT_EQ(640u * 360u * 4u, frames[i].length);
    }
    // The camera shows the same picture in every frame: what was recorded is what the work area
    // composes now, the picture with the annotation over it.
    int composedWidth = 0, composedHeight = 0;
    const BYTE* composed = m_engine->GetDrawDevice().ComposeOutputFrame(&composedWidth, &composedHeight);
    ASSERT_NE(nullptr, composed);
    const uint64_t withAnnotation = HashBytes(composed, static_cast<size_t>(composedWidth) * composedHeight * 4);
    EXPECT_EQ(withAnnotation, frames.back().hash);
    m_engine->Undo();
    composed = m_engine->GetDrawDevice().ComposeOutputFrame(&composedWidth, &composedHeight);
    EXPECT_NE(withAnnotation, HashBytes(composed, static_cast<size_t>(composedWidth) * composedHeight * 4));

    // Started, a time text for each of the five seconds, stopped; the tips from the start and the
    // stop.
    EXPECT_EQ(1u, Count(events, EngineNotification::RecordStarted));
    EXPECT_EQ(1u, Count(events, EngineNotification::RecordStopped));
    EXPECT_EQ(5u, Count(events, EngineNotification::RecordTime));
    std::vector<std::wstring> tips;
    for (const auto& e : events) {
        if (e.code == EngineNotification::ShowTip)
            tips.push_back(e.tipText);
    }
    ASSERT_GE(tips.size(), 2u);
    EXPECT_NE(std::wstring::npos, tips.front().find(L"2026-12-17-090503.mp4"));
    EXPECT_NE(std::wstring::npos, tips.back().find(L"2026-12-17-090503.mp4"));
}

TEST_F(LiveRecordingTest, ARecordingThatCannotStartLeavesTheCameraRunningAndNotRecording) {
    OpenCamera1080p();
    const std::wstring folder = EmptyFolder(L"CannotStart");
    FakeRecorderPlatform::SetFreeBytes(100ull << 20);
    m_sink->Take();
    EXPECT_TRUE(FAILED(m_engine->StartRecord(folder, 0)));
    auto events = m_sink->Take();
    EXPECT_EQ(0u, Count(events, EngineNotification::RecordStarted));
    EXPECT_EQ(1u, Count(events, EngineNotification::RecordStopped));
    ASSERT_EQ(1u, FakeRecorderPlatform::MessageBoxes().size());
    EXPECT_EQ(L"There is not enough disk space. Please select a suitable disk.",
              FakeRecorderPlatform::MessageBoxes()[0].text);
    EXPECT_TRUE(FakeSinkWriterFactory::Instance().Creations().empty());

    FakeRecorderPlatform::SetFreeBytes(10ull << 30);
    FakeSinkWriterFactory::Instance().FailCreate(true, E_ACCESSDENIED);
    FakeSinkWriterFactory::Instance().FailCreate(false, E_ACCESSDENIED);
    EXPECT_TRUE(FAILED(m_engine->StartRecord(folder, 0)));
    events = m_sink->Take();
    EXPECT_EQ(0u, Count(events, EngineNotification::RecordStarted));
    EXPECT_EQ(1u, Count(events, EngineNotification::RecordStopped));

    // The camera runs on, and the next recording starts. Its clock stands still: the first frame
    // is written however long this machine takes to compose it, before any size check.
    EXPECT_TRUE(WaitForFrames(3));
    FakeRecorderPlatform::UseRealClock(false);
    FakeSinkWriterFactory::Instance().Reset();
    ASSERT_EQ(S_OK, m_engine->StartRecord(folder, 2));
    ASSERT_TRUE(WaitFor([&] { return Writer() && !Writer()->SamplesOf(0).empty(); }, 10000));
    EXPECT_EQ(S_OK, m_engine->StopRecord());
}

TEST_F(LiveRecordingTest, MicrophonePulledOutMidRecordingLeavesTheVideoRunningAndTellsTheUser) {
    Localization::Instance().LoadLocalizableStrings(SourcePath(L"resources/Resources/en.lproj"));
    ComPointer<FakeSinkWriter> writer;
    ASSERT_NO_FATAL_FAILURE(RecordWithSound(L"MicrophonePulled", &writer));
    // Sound and picture are both recorded before the microphone goes.
    ASSERT_TRUE(WaitFor([&] { return writer->SamplesOf(0).size() >= 5 && writer->SamplesOf(1).size() >= 20; }, 20000))
        << writer->SamplesOf(0).size() << " frames, " << writer->SamplesOf(1).size() << " sound samples";
    m_sink->Take();

    // The preview window's answer to the microphone's removal.
    LiveEndpoints()->SetState(kMicrophone, DEVICE_STATE_NOTPRESENT);
    AudioEnumerator::GetInstance()->OnDeviceStateChanged(kMicrophone, DEVICE_STATE_NOTPRESENT);
    m_engine->OpenAudioDevice(0, 2);
    m_microphones.clear();

    const size_t sound = writer->SamplesOf(1).size();
    const size_t before = writer->SamplesOf(0).size();
    ASSERT_TRUE(WaitFor([&] { return writer->SamplesOf(0).size() >= before + 3; }, 20000))
        << before << " then " << writer->SamplesOf(0).size() << ", finalized " << writer->Finalized();
    EXPECT_FALSE(writer->Finalized());
    EXPECT_EQ(sound, writer->SamplesOf(1).size());
    // The top bar's tip says that the sound stopped, and the log says why.
    const auto events = m_sink->Take();
    std::vector<std::wstring> tips;
    for (const auto& e : events) {
        if (e.code == EngineNotification::ShowTip)
            tips.push_back(e.tipText);
    }
    EXPECT_EQ(std::vector<std::wstring>{L"Sound Stopped\nThe recording goes on without sound."}, tips);
    EXPECT_NE(std::string::npos, LogText().rfind("Recording goes on without sound: the microphone was closed"));
    EXPECT_EQ(S_OK, m_engine->StopRecord());
    EXPECT_TRUE(writer->Finalized());
    EXPECT_TRUE(writer->Refusals().empty()) << writer->Refusals()[0].call << ": " << writer->Refusals()[0].why;
}

// The virtual camera with the microphone's sound, as a recording runs on Windows: the sound's
// samples reach the writer as the reader delivers them, the picture's frames between them at
// least 25 ms apart and never ahead of the sound written before them.
TEST_F(LiveRecordingTest, RecordsTheCameraWithTheMicrophonesSound) {
    ComPointer<FakeSinkWriter> writer;
    ASSERT_NO_FATAL_FAILURE(RecordWithSound(L"WithSound", &writer));
    ASSERT_EQ(1, writer->StreamOf(MFMediaType_Audio));
    ComPointer<IMFMediaType> input = writer->InputType(1);
    ASSERT_TRUE(input);
    UINT32 rate = 0, channels = 0;
    input->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate);
    input->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels);
    EXPECT_EQ(48000u, rate);
    EXPECT_EQ(2u, channels);

    ASSERT_TRUE(WaitForRecorded(writer, 20, 150))
        << writer->SamplesOf(0).size() << " frames, " << writer->SamplesOf(1).size() << " sound samples";
    ASSERT_NO_FATAL_FAILURE(HoldTheSoundAndLetThePictureCatchUp(writer));
    ASSERT_EQ(S_OK, m_engine->StopRecord());
    EXPECT_TRUE(writer->Finalized());
    EXPECT_TRUE(writer->Refusals().empty()) << writer->Refusals()[0].call << ": " << writer->Refusals()[0].why;
    CheckInterleaved(writer->Samples(), 0);
}

// The same microphone opened again mid-recording (added, or chosen again in the settings):
// the engine's new reader starts its clock anew, and the recording's sound goes on from it in
// step with the picture.
TEST_F(LiveRecordingTest, AMicrophoneOpenedAgainMidRecordingKeepsSoundAndPictureInStep) {
    ComPointer<FakeSinkWriter> writer;
    ASSERT_NO_FATAL_FAILURE(RecordWithSound(L"MicrophoneAgain", &writer));
    auto lastFrameTime = [&] {
        const auto frames = writer->SamplesOf(0);
        return frames.empty() ? -1 : frames.back().time;
    };
    ASSERT_TRUE(WaitForRecorded(writer, 10, 50))
        << writer->SamplesOf(0).size() << " frames, " << writer->SamplesOf(1).size() << " sound samples";
    m_sink->Take();

    ASSERT_EQ(S_OK, m_engine->OpenAudioDevice(0, 1));
    ASSERT_EQ(2u, FakeSourceReader::Made().size());
    FakeSourceReader* again = FakeSourceReader::Made()[1];
    const LONGLONG swappedAt = lastFrameTime();
    const size_t framesBefore = writer->SamplesOf(0).size();
    ASSERT_TRUE(
        WaitFor([&] { return writer->SamplesOf(0).size() >= framesBefore + 10 && again->Streamed() >= 50; }, 60000))
        << writer->SamplesOf(0).size() - framesBefore << " frames since, " << again->Streamed()
        << " samples from the new reader";
    ASSERT_NO_FATAL_FAILURE(HoldTheSoundAndLetThePictureCatchUp(writer));
    ASSERT_EQ(S_OK, m_engine->StopRecord());

    EXPECT_TRUE(writer->Refusals().empty()) << writer->Refusals()[0].call << ": " << writer->Refusals()[0].why;
    // The new reader's sound was recorded, after the old one's, from about when it came.
    const auto sound = writer->SamplesOf(1);
    size_t after = 0;
    for (const auto& s : sound)
        after += s.time > swappedAt ? 1 : 0;
    EXPECT_GE(after, 40u);
    CheckInterleaved(writer->Samples(), 0);
    // Nobody was told the sound stopped: it did not.
    const std::wstring soundStopped =
        GetLocalizedString(L"Sound Stopped") + L"\n" + GetLocalizedString(L"The recording goes on without sound.");
    for (const auto& e : m_sink->Take())
        EXPECT_FALSE(e.code == EngineNotification::ShowTip && e.tipText == soundStopped) << Narrow(e.tipText);
}

} // namespace EngineTests
