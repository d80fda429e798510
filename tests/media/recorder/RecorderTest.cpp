// The recorder on a real work area with the fake sink writer and a clock the test moves.

#include <algorithm>
#include <thread>

#include "app/CommandCodes.h"
#include "drawing/AnnotationKind.h"
#include "foundation/Localization.h"
#include "RecorderFixture.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

using namespace RecorderTesting;
using TestSupport::FakeRecorderPlatform;
using TestSupport::FakeSinkWriter;
using TestSupport::FakeSinkWriterFactory;
using TestSupport::SinkStep;

namespace {

const GUID kCodecGopOpen = {0xB1D5D4A6, 0x3300, 0x49B1, {0xAE, 0x61, 0xA0, 0x99, 0x37, 0xAB, 0x0E, 0x49}};
const GUID kCodecGopSize = {0x95F31B26, 0x95A4, 0x41AA, {0x93, 0x03, 0x24, 0x6A, 0x7F, 0xC6, 0xEE, 0xF1}};
const GUID kCodecRateControlMode = {0x1C0608E9, 0x370C, 0x4710, {0x8A, 0x58, 0xCB, 0x61, 0x81, 0xC4, 0x24, 0x23}};
const GUID kCodecQuality = {0xFCBF57A3, 0x7EA5, 0x4B0C, {0x96, 0x44, 0x69, 0xB4, 0x0C, 0x39, 0xC3, 0x91}};
const GUID kCodecBPictureCount = {0x8D390AAC, 0xDC5C, 0x4200, {0xB5, 0x7F, 0x81, 0x4D, 0x04, 0xBA, 0xBA, 0xB2}};
const GUID kCodecLowLatency = {0x9D3ECD55, 0x89E8, 0x490A, {0x97, 0x0A, 0x0C, 0x95, 0x48, 0xD5, 0xA5, 0x6E}};

UINT32 Uint32Of(IMFMediaType* type, const GUID& key) {
    UINT32 value = 0xFFFFFFFF;
    if (type)
        type->GetUINT32(key, &value);
    return value;
}

GUID GuidOf(IMFMediaType* type, const GUID& key) {
    GUID value = GUID_NULL;
    if (type)
        type->GetGUID(key, &value);
    return value;
}

std::pair<UINT32, UINT32> SizeOf(IMFMediaType* type, const GUID& key = MF_MT_FRAME_SIZE) {
    UINT32 a = 0, b = 0;
    if (type)
        MFGetAttributeSize(type, key, &a, &b);
    return {a, b};
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string LogText() {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return TestSupport::ReadFileBytes(std::wstring(folder) + L"MorvaneSoftLog.txt");
}

size_t CountOf(const std::vector<WORD>& codes, WORD code) {
    return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
}

} // namespace

// A 1920 × 1080 camera at quality 0 with a microphone: the file's streams and the encoder's
// settings, in order, and the recorded picture is the composed one with its annotation.
TEST_F(RecorderTest, RecordsThe1080pPictureWithItsAnnotationAsH264AndAac) {
    OpenWorkArea();
    // An annotation over the picture: the recorded frames must carry it.
    const D2D1_COLOR_F red = D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f);
    m_device->SetLineColor(&red);
    m_device->SetFillColor(&red);
    m_device->SetTool(AnnotationKind::Rectangle);
    m_device->OnMouseDown(100, 50);
    m_device->OnMouseMove(150, 80);
    m_device->OnMouseMove(200, 120);
    m_device->OnMouseUp(200, 120);
    m_device->SetTool(AnnotationKind::None);

    ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, WithMicrophone()));
    EXPECT_TRUE(m_recorder->IsRecording());
    const std::wstring path = m_folder + L"\\2026-12-17-090503.mp4";
    EXPECT_EQ(path, m_recorder->RecordPath());
    EXPECT_EQ(m_folder.substr(0, 2), FakeRecorderPlatform::LastFreeSpaceDirectory());

    // The writer: asked for hardware encoders, two streams, the encoder's settings, in order.
    const auto creations = FakeSinkWriterFactory::Instance().Creations();
    ASSERT_EQ(1u, creations.size());
    EXPECT_EQ(path, creations[0].path);
    EXPECT_TRUE(creations[0].withAttributes);
    EXPECT_EQ(1u, creations[0].hardwareTransforms);
    ComPointer<FakeSinkWriter> writer = Writer();
    ASSERT_TRUE(writer);
    EXPECT_EQ((std::vector<std::string>{"AddStream 0", "SetInputMediaType 0", "AddStream 1", "SetInputMediaType 1",
                                        "Codec get", "Codec set", "Codec set", "Codec set", "BeginWriting"}),
              writer->Calls());

    const auto outputs = writer->OutputTypes();
    ASSERT_EQ(2u, outputs.size());
    IMFMediaType* video = outputs[0];
    EXPECT_TRUE(GuidOf(video, MF_MT_SUBTYPE) == MFVideoFormat_H264);
    EXPECT_EQ(16588800u, Uint32Of(video, MF_MT_AVG_BITRATE));
    EXPECT_EQ(std::make_pair(1920u, 1080u), SizeOf(video));
    EXPECT_EQ(std::make_pair(30u, 1u), SizeOf(video, MF_MT_FRAME_RATE));
    EXPECT_EQ(static_cast<UINT32>(MFVideoInterlace_Progressive), Uint32Of(video, MF_MT_INTERLACE_MODE));
    EXPECT_EQ(77u, Uint32Of(video, MF_MT_MPEG2_PROFILE));
    EXPECT_EQ(0u, Uint32Of(video, MF_MT_ALL_SAMPLES_INDEPENDENT));
    EXPECT_EQ(1u, Uint32Of(video, MF_MT_FIXED_SIZE_SAMPLES));
    EXPECT_EQ(1u, Uint32Of(video, MF_MT_VIDEO_NOMINAL_RANGE));
    EXPECT_EQ(3u, Uint32Of(video, kCodecRateControlMode));
    EXPECT_EQ(76u, Uint32Of(video, kCodecQuality));
    EXPECT_EQ(0u, Uint32Of(video, kCodecBPictureCount));
    EXPECT_EQ(0xFFFFFFFFu, Uint32Of(video, kCodecLowLatency));
    ComPointer<IMFMediaType> videoInput = writer->InputType(0);
    EXPECT_TRUE(GuidOf(videoInput, MF_MT_SUBTYPE) == MFVideoFormat_RGB32);
    EXPECT_EQ(std::make_pair(1920u, 1080u), SizeOf(videoInput));
    EXPECT_EQ(1u, Uint32Of(videoInput, MF_MT_ALL_SAMPLES_INDEPENDENT));

    IMFMediaType* audio = outputs[1];
    EXPECT_TRUE(GuidOf(audio, MF_MT_SUBTYPE) == MFAudioFormat_AAC);
    EXPECT_EQ(44100u, Uint32Of(audio, MF_MT_AUDIO_SAMPLES_PER_SECOND));
    EXPECT_EQ(2u, Uint32Of(audio, MF_MT_AUDIO_NUM_CHANNELS));
    EXPECT_EQ(16u, Uint32Of(audio, MF_MT_AUDIO_BITS_PER_SAMPLE));
    EXPECT_EQ(24000u, Uint32Of(audio, MF_MT_AUDIO_AVG_BYTES_PER_SECOND));
    EXPECT_EQ(0x29u, Uint32Of(audio, MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION));
    EXPECT_TRUE(GuidOf(writer->InputType(1), MF_MT_SUBTYPE) == MFAudioFormat_Float);

    const auto codec = writer->CodecCalls();
    ASSERT_EQ(4u, codec.size());
    EXPECT_TRUE(!codec[0].set && codec[0].key == kCodecGopOpen);
    EXPECT_TRUE(codec[1].set && codec[1].key == kCodecGopSize && codec[1].value == 8);
    EXPECT_TRUE(codec[2].set && codec[2].key == kCodecRateControlMode && codec[2].value == 3);
    EXPECT_TRUE(codec[3].set && codec[3].key == kCodecQuality && codec[3].value == 76);

    // No video before the microphone's first sample.
    EXPECT_FALSE(m_recorder->IsVideoReady());
    CameraFrame(kFramePeriod);
    EXPECT_TRUE(writer->SamplesOf(0).empty());
    MicrophoneUntil(m_micTime + 100000);
    ASSERT_TRUE(m_recorder->IsVideoReady());
    CameraFrame(kFramePeriod);
    ASSERT_TRUE(WaitForSamples(0, 1));
    const uint64_t withAnnotation = ComposedHash(*m_device);
    m_recorder->Stop();

    const auto frames = writer->SamplesOf(0);
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(0, frames[0].time);
    EXPECT_EQ(1920u * 1080u * 4u, frames[0].length);
    EXPECT_EQ(withAnnotation, frames[0].hash);
    // It is the composed frame with the annotation, not the bare frame.
    m_device->Undo();
    EXPECT_NE(withAnnotation, ComposedHash(*m_device));
}

// Five seconds of a 1920 × 1080 camera at 30 frames per second with sound: the frames' times at
// the frame period, the sound interleaved within the 25 ms rule, the events in order.
TEST_F(RecorderTest, FiveSecondsAt30FramesPerSecondWithSound) {
    OpenWorkArea();
    VIDEOINFOHEADER format = {};
    format.AvgTimePerFrame = kFramePeriod;
    format.bmiHeader.biWidth = 1920;
    format.bmiHeader.biHeight = 1080;
    Recorder::Sources sources = WithMicrophone();
    sources.videoFormat = &format;
    // Quality 2 (640 × 360) keeps the work area's composition quick enough for 150 frames.
    ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 2, sources));
    ComPointer<FakeSinkWriter> writer = Writer();
    ASSERT_TRUE(writer);
    EXPECT_EQ(std::make_pair(640u, 360u), SizeOf(writer->OutputTypes()[0]));

    std::vector<TestSupport::EngineEventWindow::Event> events;
    const int frames = 150;
    const LONGLONG micStart = m_micTime;
    for (int i = 0; i < frames; ++i) {
        // The sound reaches the frame's time (it arrives a little ahead of the picture).
        MicrophoneUntil(micStart + static_cast<LONGLONG>(i) * kFramePeriod + 100000);
        CameraFrame(i == 0 ? 0 : kFramePeriod);
        ASSERT_TRUE(WaitForSamples(0, static_cast<size_t>(i) + 1)) << "frame " << i;
        events = m_events->Events(); // the time text is read as the bar would, at once
    }
    EXPECT_TRUE(m_recorder->IsRecording()); // the size check in the fourth second passed
    ASSERT_EQ(S_OK, m_recorder->Stop());
    EXPECT_FALSE(m_recorder->IsRecording());
    EXPECT_TRUE(writer->Finalized());

    const auto videoSamples = writer->SamplesOf(0);
    ASSERT_EQ(static_cast<size_t>(frames), videoSamples.size());
    for (int i = 0; i < frames; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<LONGLONG>(i) * kFramePeriod, videoSamples[i].time);
        EXPECT_EQ(640u * 360u * 4u, videoSamples[i].length);
        EXPECT_NE(GetCurrentThreadId(), videoSamples[i].thread);
        EXPECT_EQ(videoSamples[0].thread, videoSamples[i].thread);
        if (i > 0) {
            EXPECT_EQ(videoSamples[i].time / (i + 1), videoSamples[i].duration);
        }
    }
    // The last frame ends five seconds in.
    EXPECT_NEAR(5.0, (videoSamples.back().time + kFramePeriod) / 1e7, 0.01);

    // The sound: times from 0 in the reader's steps, written on the microphone's thread, and no
    // video frame ahead of the sound written before it nor within 25 ms of the last frame.
    const auto audioSamples = writer->SamplesOf(1);
    ASSERT_GE(audioSamples.size(), 490u); // every 10 ms up to the last frame
    EXPECT_EQ(0, audioSamples[0].time);
    for (size_t i = 1; i < audioSamples.size(); ++i)
        EXPECT_EQ(100000, audioSamples[i].time - audioSamples[i - 1].time);
    EXPECT_EQ(GetCurrentThreadId(), audioSamples[0].thread);
    LONGLONG soundSoFar = -1;
    LONGLONG lastVideo = -Recording::kMinimumFrameSpacing;
    for (const FakeSinkWriter::Sample& s : writer->Samples()) {
        if (s.stream == 1) {
            soundSoFar = s.time;
        } else {
            EXPECT_LE(s.time, soundSoFar) << "video at " << s.time;
            EXPECT_GE(s.time - lastVideo, Recording::kMinimumFrameSpacing);
            lastVideo = s.time;
        }
    }

    // Events: the start tip (sent), started, a time text per second, the stop tip, stopped.
    events = m_events->Events();
    ASSERT_EQ(8u, events.size());
    EXPECT_EQ(EngineNotification::ShowTip, events[0].code);
    EXPECT_TRUE(events[0].sent);
    EXPECT_EQ(GetLocalizedString(L"Start Recording") + L"\n2026-12-17-090503.mp4", events[0].text);
    EXPECT_EQ(211, events[0].iconNumber);
    EXPECT_NE(std::wstring::npos, events[0].icon.find(L"Resources\\button_recordstart.png"));
    EXPECT_EQ(EngineNotification::RecordStarted, events[1].code);
    EXPECT_EQ(1, events[1].lParam);
    std::vector<std::wstring> times;
    for (size_t i = 2; i < 6; ++i) {
        EXPECT_EQ(EngineNotification::RecordTime, events[i].code);
        times.push_back(events[i].text);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"00:00:01", L"00:00:02", L"00:00:03", L"00:00:04"}), times);
    // Stop runs on the window's thread here: its tip is sent, so it is handled before the
    // RecordStopped posted just ahead of it.
    EXPECT_EQ(EngineNotification::ShowTip, events[6].code);
    EXPECT_TRUE(events[6].sent);
    EXPECT_EQ(GetLocalizedString(L"Stop Recording") + L"\n2026-12-17-090503.mp4", events[6].text);
    EXPECT_EQ(210, events[6].iconNumber);
    EXPECT_EQ(EngineNotification::RecordStopped, events[7].code);
    EXPECT_TRUE(FakeRecorderPlatform::MessageBoxes().empty());
}

// The encoder refuses sizes: smaller ones are tried from the capped size down, the work area
// composes frames of the size taken, and the attempts end.
TEST_F(RecorderTest, StepsDownFromTheCappedSizeToTheSizeTheEncoderTakes) {
    struct Case {
        int quality;
        UINT32 refuseAbove;
        HRESULT result;
        UINT32 width, height;
        size_t writers;
    } cases[] = {
        {0, 1280, S_OK, 1280, 720, 2},
        {1, 640, S_OK, 640, 360, 5},            // 1280 → 1024 → 960 → 720 → 640
        {2, 320, S_OK, 320, 180, 2},            // 640 → 320
        {0, 1, MF_E_INVALIDMEDIATYPE, 0, 0, 9}, // 1920 → 1280 → ... → 80, then no narrower than 64
    };
    OpenWorkArea();
    VIDEOINFOHEADER format = {};
    format.AvgTimePerFrame = kFramePeriod;
    format.bmiHeader.biWidth = 1920;
    format.bmiHeader.biHeight = 1080;
    Recorder::Sources sources;
    sources.videoFormat = &format;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << ", refused above " << c.refuseAbove);
        FakeSinkWriterFactory::Instance().Reset();
        FakeSinkWriterFactory::Instance().RefuseWidthsAbove(c.refuseAbove);
        // Each recording starts from the camera's size, not from the last recording's.
        const HRESULT hr = m_recorder->Start(m_folder, c.quality, sources);
        EXPECT_EQ(c.result, hr);
        EXPECT_EQ(c.writers, FakeSinkWriterFactory::Instance().Writers().size());
        // A writer whose encoder refused the size never began writing: it is let go, never
        // finalised (the system's writer refuses that), and nothing else was refused either.
        for (const auto& made : FakeSinkWriterFactory::Instance().Writers())
            EXPECT_TRUE(made->Refusals().empty()) << made->Refusals()[0].call << ": " << made->Refusals()[0].why;
        if (FAILED(hr)) {
            EXPECT_FALSE(m_recorder->IsRecording());
            continue;
        }
        ComPointer<FakeSinkWriter> writer = Writer();
        ASSERT_EQ(1u, writer->OutputTypes().size());
        EXPECT_EQ(std::make_pair(c.width, c.height), SizeOf(writer->OutputTypes()[0]));
        EXPECT_EQ(std::make_pair(c.width, c.height), SizeOf(writer->InputType(0)));
        UINT32 w = 0, h = 0;
        m_device->GetOutputSize(&w, &h);
        EXPECT_EQ(c.width, w);
        EXPECT_EQ(c.height, h);
        CameraFrame(kFramePeriod);
        ASSERT_TRUE(WaitForSamples(0, 1));
        EXPECT_EQ(c.width * c.height * 4, writer->SamplesOf(0)[0].length);
        m_recorder->Stop();
    }
}

// Before Windows 8: a WMV file with WMV1 video at 4 bits per pixel and the microphone's own
// sound format.
TEST_F(RecorderTest, WmvBeforeWindows8) {
    FakeRecorderPlatform::SetWindows8OrLater(false);
    OpenWorkArea();
    ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, WithMicrophone()));
    EXPECT_EQ(m_folder + L"\\2026-12-17-090503.wmv", m_recorder->RecordPath());
    ComPointer<FakeSinkWriter> writer = Writer();
    const auto outputs = writer->OutputTypes();
    ASSERT_EQ(2u, outputs.size());
    EXPECT_TRUE(GuidOf(outputs[0], MF_MT_SUBTYPE) == MFVideoFormat_WMV1);
    EXPECT_EQ(8294400u, Uint32Of(outputs[0], MF_MT_AVG_BITRATE));
    EXPECT_EQ(0xFFFFFFFFu, Uint32Of(outputs[0], MF_MT_MPEG2_PROFILE)); // not set
    EXPECT_TRUE(GuidOf(outputs[1], MF_MT_SUBTYPE) == MFAudioFormat_Float);
    EXPECT_EQ(48000u, Uint32Of(outputs[1], MF_MT_AUDIO_SAMPLES_PER_SECOND));
    m_recorder->Stop();
}

// A recording that cannot start says so: a failure, no RecordStarted, RecordStopped so the bar
// offers the record button and the settings again, no file left behind.
TEST_F(RecorderTest, ARecordingThatCannotStartIsReportedAsNotStarted) {
    struct Case {
        const char* name;
        ULONGLONG freeBytes;
        bool failCreate;
        SinkStep failStep;
        HRESULT stepResult;
        const wchar_t* message;
    } cases[] = {
        {"499 MiB free", 499ull << 20, false, SinkStep::Finalize, S_OK,
         L"There is not enough disk space. Please select a suitable disk."},
        {"writer refused", 10ull << 30, true, SinkStep::Finalize, S_OK, nullptr},
        {"video type refused", 10ull << 30, false, SinkStep::SetVideoInput, MF_E_INVALIDMEDIATYPE, nullptr},
        {"writing refused", 10ull << 30, false, SinkStep::BeginWriting, E_FAIL, nullptr},
    };
    OpenWorkArea();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSinkWriterFactory::Instance().Reset();
        m_events->Clear();
        const size_t boxesBefore = FakeRecorderPlatform::MessageBoxes().size();
        FakeRecorderPlatform::SetFreeBytes(c.freeBytes);
        if (c.failCreate) {
            FakeSinkWriterFactory::Instance().FailCreate(true, E_ACCESSDENIED);
            FakeSinkWriterFactory::Instance().FailCreate(false, E_ACCESSDENIED);
        }
        if (FAILED(c.stepResult))
            FakeSinkWriterFactory::Instance().FailStep(c.failStep, c.stepResult);

        EXPECT_TRUE(FAILED(m_recorder->Start(m_folder, 0, Recorder::Sources())));
        EXPECT_FALSE(m_recorder->IsRecording());
        const auto codes = m_events->Codes();
        EXPECT_EQ(0u, CountOf(codes, EngineNotification::RecordStarted));
        EXPECT_EQ(1u, CountOf(codes, EngineNotification::RecordStopped));
        EXPECT_FALSE(FileExists(m_folder + L"\\2026-12-17-090503.mp4"));
        const auto boxes = FakeRecorderPlatform::MessageBoxes();
        if (c.message) {
            ASSERT_EQ(boxesBefore + 1, boxes.size());
            EXPECT_EQ(c.message, boxes.back().text);
            EXPECT_TRUE(FakeSinkWriterFactory::Instance().Creations().empty());
        } else {
            EXPECT_EQ(boxesBefore, boxes.size());
        }
        // Frames do nothing while no recording runs.
        CameraFrame(kFramePeriod);
        for (const auto& writer : FakeSinkWriterFactory::Instance().Writers())
            EXPECT_TRUE(writer->Samples().empty());
    }
    // Exactly 500 MiB is enough.
    FakeSinkWriterFactory::Instance().Reset();
    FakeRecorderPlatform::SetFreeBytes(500ull << 20);
    EXPECT_EQ(S_OK, m_recorder->Start(m_folder, 0, Recorder::Sources()));
    m_recorder->Stop();
}

// The file cannot be finalised: "Record error.", nothing of the recording is kept in the
// recorder, and the next recording starts and records cleanly.
TEST_F(RecorderTest, FinalizeFailureShowsRecordErrorAndTheNextRecordingStartsCleanly) {
    OpenWorkArea();
    FakeSinkWriterFactory::Instance().FailStep(SinkStep::Finalize, E_FAIL);
    ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, Recorder::Sources()));
    CameraFrame(0);
    ASSERT_TRUE(WaitForSamples(0, 1));
    ComPointer<FakeSinkWriter> first = Writer();
    EXPECT_EQ(S_OK, m_recorder->Stop());
    EXPECT_FALSE(m_recorder->IsRecording());
    ASSERT_EQ(1u, FakeRecorderPlatform::MessageBoxes().size());
    EXPECT_EQ(L"Record error.", FakeRecorderPlatform::MessageBoxes()[0].text);

    FakeSinkWriterFactory::Instance().Reset(); // the faults too
    ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, Recorder::Sources()));
    ComPointer<FakeSinkWriter> second = Writer();
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    // The same second: the first file keeps its name, the second gets " (2)".
    EXPECT_EQ(m_folder + L"\\2026-12-17-090503 (2).mp4", m_recorder->RecordPath());
    const size_t firstSamples = first->Samples().size();
    CameraFrame(kFramePeriod);
    ASSERT_TRUE(WaitForSamples(0, 1));
    EXPECT_EQ(0, second->SamplesOf(0)[0].time); // timed from this recording's first frame
    EXPECT_EQ(firstSamples, first->Samples().size());
    m_recorder->Stop();
    EXPECT_TRUE(second->Finalized());
    EXPECT_EQ(1u, FakeRecorderPlatform::MessageBoxes().size());
}

// The microphone fails mid-recording (pulled out, or its sample cannot be written): the
// recording goes on without sound, and the next recording has sound again.
TEST_F(RecorderTest, MicrophoneLostMidRecordingLeavesTheVideoRunning) {
    struct Case {
        const char* name;
        bool readerError;
        bool writeFails;
    } cases[] = {{"reader reports an error", true, false}, {"sample cannot be written", false, true}};
    // The program's own English table, as the user sees it.
    Localization::Instance().LoadLocalizableStrings(TestSupport::SourcePath(L"resources/Resources/en.lproj"));
    OpenWorkArea(640, 360);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSinkWriterFactory::Instance().Reset();
        ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, WithMicrophone()));
        ComPointer<FakeSinkWriter> writer = Writer();
        const LONGLONG base = m_micTime;
        MicrophoneUntil(base);
        for (int i = 0; i < 10; ++i) {
            MicrophoneUntil(base + i * kFramePeriod + 100000);
            CameraFrame(i == 0 ? 0 : kFramePeriod);
            ASSERT_TRUE(WaitForSamples(0, static_cast<size_t>(i) + 1));
        }
        if (c.writeFails)
            FakeSinkWriterFactory::Instance().FailStep(SinkStep::WriteAudio, E_FAIL);
        m_events->Events();
        m_events->Clear();
        if (c.readerError) {
            // From the reader's own thread, as the work queue delivers it.
            std::thread reader([&] {
                m_recorder->OnMicrophoneSample(HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED), MF_SOURCE_READERF_ERROR,
                                               0, nullptr);
            });
            reader.join();
        } else {
            MicrophoneUntil(m_micTime);
        }
        const size_t soundBefore = writer->SamplesOf(1).size();
        // The user is told that the sound stopped: posted from the reader's thread, sent on
        // the window's own; the log says so too.
        std::vector<TestSupport::EngineEventWindow::Event> tips;
        for (const auto& e : m_events->Events()) {
            if (e.code == EngineNotification::ShowTip)
                tips.push_back(e);
        }
        ASSERT_EQ(1u, tips.size());
        EXPECT_EQ(L"Sound Stopped\nThe recording goes on without sound.", tips[0].text);
        EXPECT_NE(std::wstring::npos, tips[0].icon.find(L"Resources\\tip_volume.png"));
        EXPECT_EQ(!c.readerError, tips[0].sent);
        EXPECT_NE(std::string::npos, LogText().rfind("Recording goes on without sound"));
        // The video goes on past the last sound, by its own clock.
        for (int i = 10; i < 20; ++i) {
            CameraFrame(kFramePeriod);
            ASSERT_TRUE(WaitForSamples(0, static_cast<size_t>(i) + 1)) << "frame " << i;
        }
        MicrophoneUntil(m_micTime + 500000);
        EXPECT_EQ(soundBefore, writer->SamplesOf(1).size());
        EXPECT_EQ(19 * kFramePeriod, writer->SamplesOf(0).back().time);
        m_recorder->Stop();

        // The next recording starts with sound.
        FakeSinkWriterFactory::Instance().Reset();
        ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, WithMicrophone()));
        EXPECT_FALSE(m_recorder->IsVideoReady());
        MicrophoneUntil(m_micTime);
        EXPECT_EQ(1u, Writer()->SamplesOf(1).size());
        CameraFrame(kFramePeriod);
        ASSERT_TRUE(WaitForSamples(0, 1));
        m_recorder->Stop();
    }
}

// A microphone sample on its way into the writer as the recording stops: its write fails on the
// finalised file, which is no news to the user (the recording has ended, nothing was lost), and
// it never ends the sound of the recording started next.
TEST_F(RecorderTest, ASoundSampleCaughtByTheStopEndsNoRecordingsSound) {
    struct Case {
        const char* name;
        bool nextRecording; // a new recording starts before the late write fails
    } cases[] = {{"stopped", false}, {"stopped and started again", true}};
    const std::wstring soundStopped =
        GetLocalizedString(L"Sound Stopped") + L"\n" + GetLocalizedString(L"The recording goes on without sound.");
    OpenWorkArea(640, 360);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSinkWriterFactory::Instance().Reset();
        ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, WithMicrophone()));
        ComPointer<FakeSinkWriter> stopped = Writer();
        MicrophoneUntil(m_micTime);
        CameraFrame(kFramePeriod);
        ASSERT_TRUE(WaitForSamples(0, 1));
        m_events->Events();
        m_events->Clear();

        // The reader's thread hands over a sample, which passes the recording's checks and is
        // held as it enters the writer.
        ComPointer<IMFSample> sample = MicrophoneSample(m_micFormat);
        const LONGLONG sampleTime = m_micTime;
        m_micTime += 100000;
        struct LateSample {
            std::thread thread;
            ~LateSample() {
                FakeSinkWriterFactory::Instance().ReleaseHeldWrite();
                if (thread.joinable())
                    thread.join();
            }
        } late;
        FakeSinkWriterFactory::Instance().HoldNextWrite(1);
        late.thread = std::thread([&] { m_recorder->OnMicrophoneSample(S_OK, 0, sampleTime, sample); });
        ASSERT_TRUE(FakeSinkWriterFactory::Instance().WaitForHeldWrite(10000));
        EXPECT_EQ(S_OK, m_recorder->Stop());
        if (c.nextRecording) {
            ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, WithMicrophone()));
        }
        FakeSinkWriterFactory::Instance().ReleaseHeldWrite();
        late.thread.join();
        // The write came after the file was finalised.
        ASSERT_EQ(1u, stopped->Refusals().size());
        EXPECT_EQ("WriteSample 1", stopped->Refusals()[0].call);

        for (const auto& e : m_events->Events())
            EXPECT_FALSE(e.code == EngineNotification::ShowTip && e.text == soundStopped) << "a tip after the stop";
        if (c.nextRecording) {
            // The new recording takes the microphone's sound and its picture waits for it.
            EXPECT_FALSE(m_recorder->IsVideoReady());
            MicrophoneUntil(m_micTime);
            EXPECT_EQ(1u, Writer()->SamplesOf(1).size());
            m_recorder->Stop();
        }
    }
}

// A file that has not grown past 100 KiB in the fourth second: the recording stops and "Record
// error." is shown, but not on the streaming thread, which must never wait for the user.
TEST_F(RecorderTest, FileThatDoesNotGrowIsStoppedInTheFourthSecond) {
    OpenWorkArea(640, 360);
    FakeSinkWriterFactory::Instance().SetBytesPerSample(0);
    ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, Recorder::Sources()));
    // The frames come from a thread of their own, as the camera's streaming thread delivers them.
    struct Streaming {
        Recorder* recorder;
        DWORD id;
        int frames;
    } streaming = {m_recorder.get(), 0, 0};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* s = static_cast<Streaming*>(p);
            s->id = GetCurrentThreadId();
            for (; s->frames < 150 && s->recorder->IsRecording(); ++s->frames) {
                FakeRecorderPlatform::AdvanceClock(kFramePeriod);
                s->recorder->OnCameraFrame();
                s->recorder->WakeRecordThread();
            }
            return 0;
        },
        &streaming, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 30000));
    CloseHandle(thread);
    EXPECT_FALSE(m_recorder->IsRecording());
    EXPECT_GE(streaming.frames, 90); // three seconds ran
    EXPECT_LE(streaming.frames, 121);
    ASSERT_TRUE(FakeRecorderPlatform::WaitForMessageBoxes(1, 5000));
    const auto boxes = FakeRecorderPlatform::MessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Record error.", boxes[0].text);
    EXPECT_NE(streaming.id, boxes[0].thread);
    EXPECT_EQ(m_events->Handle(), boxes[0].parent);
    EXPECT_TRUE(Writer()->Finalized());
    EXPECT_TRUE(m_events->WaitForEvent(EngineNotification::RecordStopped, 2000));
    // The stop tip was posted from that thread, not sent.
    const auto events = m_events->Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(EngineNotification::ShowTip, events.back().code);
    EXPECT_FALSE(events.back().sent);
}

// The camera's frame rate sets the recording's, at most 30 and at least 1 per second.
TEST_F(RecorderTest, FrameRateFollowsTheCameraWithinOneToThirty) {
    struct Case {
        LONGLONG interval;
        UINT32 rate;
    } cases[] = {{166666, 30}, {400000, 25}, {20000000, 1}, {0, 1} /* no interval: the last rate stays */};
    OpenWorkArea(640, 360);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        FakeSinkWriterFactory::Instance().Reset();
        VIDEOINFOHEADER format = {};
        format.AvgTimePerFrame = c.interval;
        format.bmiHeader.biWidth = 640;
        format.bmiHeader.biHeight = 360;
        Recorder::Sources sources;
        sources.videoFormat = &format;
        ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, sources));
        EXPECT_EQ(std::make_pair(c.rate, 1u), SizeOf(Writer()->OutputTypes()[0], MF_MT_FRAME_RATE));
        CameraFrame(Recording::kUnitsPerSecond / c.rate);
        ASSERT_TRUE(WaitForSamples(0, 1));
        m_recorder->Stop();
    }
}

// A name taken by a file already there gets " (2)"; the file there is left as it was.
TEST_F(RecorderTest, ExistingFileIsNeverOverwritten) {
    OpenWorkArea();
    const std::wstring taken = m_folder + L"\\2026-12-17-090503.mp4";
    HANDLE file = CreateFileW(taken.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, "lesson", 6, &written, nullptr);
    CloseHandle(file);

    ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, Recorder::Sources()));
    EXPECT_EQ(m_folder + L"\\2026-12-17-090503 (2).mp4", m_recorder->RecordPath());
    m_recorder->Stop();
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExW(taken.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(6u, data.nFileSizeLow);
}

// Stop without a recording posts RecordStopped and shows no tip until a recording has run.
TEST_F(RecorderTest, StopWithoutARecording) {
    OpenWorkArea();
    EXPECT_EQ(S_OK, m_recorder->Stop());
    EXPECT_EQ((std::vector<WORD>{EngineNotification::RecordStopped}), m_events->Codes());
    EXPECT_TRUE(FakeSinkWriterFactory::Instance().Creations().empty());
}

// The sound as the microphone delivers it: shared-mode float, or 16-bit PCM at the
// microphone's rate and channels. The writer takes it as it is (the encoder's converters do
// the rest), every sample reaches the sound stream and nothing is refused.
TEST_F(RecorderTest, TheMicrophonesOwnFormatReachesTheWriter) {
    struct Case {
        const char* name;
        TestSupport::FakeMicrophoneFormat format;
    } cases[] = {
        {"float stereo 48 kHz", TestSupport::FakeMicrophoneFormat::Float48kStereo()},
        {"PCM mono 44.1 kHz", TestSupport::FakeMicrophoneFormat::Pcm16(44100, 1)},
        {"PCM stereo 48 kHz", TestSupport::FakeMicrophoneFormat::Pcm16(48000, 2)},
    };
    OpenWorkArea(640, 360);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSinkWriterFactory::Instance().Reset();
        ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, WithMicrophone(c.format)));
        ComPointer<FakeSinkWriter> writer = Writer();
        ASSERT_EQ(1, writer->StreamOf(MFMediaType_Audio));
        ComPointer<IMFMediaType> input = writer->InputType(1);
        ASSERT_TRUE(input) << (writer->Refusals().empty() ? "" : writer->Refusals()[0].why);
        EXPECT_TRUE(GuidOf(input, MF_MT_SUBTYPE) == c.format.subtype);
        EXPECT_EQ(c.format.samplesPerSecond, Uint32Of(input, MF_MT_AUDIO_SAMPLES_PER_SECOND));
        EXPECT_EQ(c.format.channels, Uint32Of(input, MF_MT_AUDIO_NUM_CHANNELS));
        EXPECT_EQ(c.format.bitsPerSample, Uint32Of(input, MF_MT_AUDIO_BITS_PER_SAMPLE));

        const LONGLONG base = m_micTime;
        for (int i = 0; i < 5; ++i) {
            MicrophoneUntil(base + i * kFramePeriod + 100000);
            CameraFrame(i == 0 ? 0 : kFramePeriod);
            ASSERT_TRUE(WaitForSamples(0, static_cast<size_t>(i) + 1));
        }
        m_recorder->Stop();
        const auto sound = writer->SamplesOf(1);
        ASSERT_GE(sound.size(), 14u);
        EXPECT_EQ(c.format.BytesFor(100000), sound[0].length);
        EXPECT_TRUE(writer->Refusals().empty()) << writer->Refusals()[0].call << ": " << writer->Refusals()[0].why;
    }
}

// The same microphone opened again mid-recording (it was added, or chosen again in the
// settings): the new reader's clock starts anew, yet the sound goes on at the recording's time
// and the video is neither dropped nor held back meanwhile. A reader of another format ends
// the sound instead, and the user is told.
TEST_F(RecorderTest, AMicrophoneOpenedAgainKeepsSoundAndVideoInStep) {
    OpenWorkArea(640, 360);
    ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, WithMicrophone()));
    ComPointer<FakeSinkWriter> writer = Writer();
    const LONGLONG base = m_micTime;
    for (int i = 0; i < 30; ++i) {
        MicrophoneUntil(base + i * kFramePeriod + 100000);
        CameraFrame(i == 0 ? 0 : kFramePeriod);
        ASSERT_TRUE(WaitForSamples(0, static_cast<size_t>(i) + 1));
    }
    const LONGLONG soundBefore = writer->SamplesOf(1).back().time;

    // The old reader is flushed and the new one opened; 300 ms pass without sound, and the
    // camera's frames go on by their own clock.
    m_recorder->OnMicrophoneReopening();
    for (int i = 30; i < 39; ++i) {
        CameraFrame(kFramePeriod);
        ASSERT_TRUE(WaitForSamples(0, static_cast<size_t>(i) + 1)) << "frame " << i;
    }
    ComPointer<IMFSourceReader> again = TestSupport::FakeSourceReader::OfFormat(m_micFormat).Get();
    m_recorder->OnMicrophoneReopened(again);
    // The new reader's clock starts at 0, far behind the old one's, when the camera's clock is
    // at frame 38; its sound comes a little ahead of the picture, as before.
    m_micTime = 0;
    for (int i = 39; i < 60; ++i) {
        MicrophoneUntil((i - 38) * kFramePeriod + 100000);
        CameraFrame(kFramePeriod);
        ASSERT_TRUE(WaitForSamples(0, static_cast<size_t>(i) + 1)) << "frame " << i;
    }
    m_recorder->Stop();

    EXPECT_TRUE(writer->Refusals().empty()) << writer->Refusals()[0].call << ": " << writer->Refusals()[0].why;
    const auto frames = writer->SamplesOf(0);
    ASSERT_EQ(60u, frames.size());
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(static_cast<LONGLONG>(i) * kFramePeriod, frames[i].time) << "frame " << i;
    const auto sound = writer->SamplesOf(1);
    size_t resumed = 0;
    while (resumed < sound.size() && sound[resumed].time <= soundBefore)
        ++resumed;
    ASSERT_LT(resumed, sound.size());
    // The new sound starts at the recording's time then (frame 38), not where the old sound
    // ended: 300 ms passed in between.
    EXPECT_EQ(38 * kFramePeriod, sound[resumed].time);
    for (size_t i = resumed + 1; i < sound.size(); ++i)
        EXPECT_EQ(100000, sound[i].time - sound[i - 1].time) << "sample " << i;
    // Sound and video end together, within one frame.
    EXPECT_NEAR(static_cast<double>(frames.back().time), static_cast<double>(sound.back().time), kFramePeriod);

    // Opened again as a microphone of another format: the recording goes on without sound.
    FakeSinkWriterFactory::Instance().Reset();
    ASSERT_EQ(S_OK, m_recorder->Start(m_folder, 0, WithMicrophone()));
    writer = Writer();
    MicrophoneUntil(m_micTime);
    CameraFrame(kFramePeriod);
    ASSERT_TRUE(WaitForSamples(0, 1));
    m_events->Events();
    m_events->Clear();
    m_recorder->OnMicrophoneReopening();
    again = TestSupport::FakeSourceReader::OfFormat(TestSupport::FakeMicrophoneFormat::Pcm16(16000, 1)).Get();
    m_recorder->OnMicrophoneReopened(again);
    const size_t soundSamples = writer->SamplesOf(1).size();
    MicrophoneUntil(m_micTime + 300000);
    EXPECT_EQ(soundSamples, writer->SamplesOf(1).size());
    for (int i = 1; i < 5; ++i) {
        CameraFrame(kFramePeriod);
        ASSERT_TRUE(WaitForSamples(0, static_cast<size_t>(i) + 1)) << "frame " << i;
    }
    size_t tips = 0;
    for (const auto& e : m_events->Events())
        tips += e.code == EngineNotification::ShowTip ? 1 : 0;
    EXPECT_EQ(1u, tips);
    m_recorder->Stop();
}
