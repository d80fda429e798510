// The live engine on the virtual camera: frames in the work area and in snapshots, the stream's
// format and its odd cases, camera controls with their values and tips, zoom through the
// extension unit or digitally, and switching camera and format while frames flow.

#include "LiveCameraFixture.h"

#include <gtest/gtest.h>

#include <ks.h>
#include <ksmedia.h>

#include "app/CommandCodes.h"
#include "foundation/UniqueHandle.h"
#include "media/CameraGraph.h"
#include "tests/drawing/DrawDeviceTestAccess.h"
#include "tests/support/ConcurrentCopies.h"
#include "tests/support/ProcessCounts.h"
#include "tests/support/TestPaths.h"

using namespace EngineTests;
using namespace TestSupport;

namespace {

// The property set through which the zoom test reads back what the engine sent to a camera. The
// controls test passes it to ExtensionUnit with no camera open.
const GUID kZoomSet = {0x63610682, 0x5070, 0x49AB, {0xB8, 0xCC, 0xB3, 0x85, 0x5E, 0x8D, 0x22, 0x1D}};

// The size check comes first because text.size() - end.size() is unsigned and would wrap for a
// short text. Callers begin `end` with the newline, so "\n3.0" does not match a tip whose last
// line is "-3.0".
bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Returns a pointer into `entries`, or null when no tip was collected. The caller must keep the
// vector in a variable while it uses the result; passing a temporary such as m_sink->Take()
// directly would leave the pointer dangling.
const NotifySink::Entry* LastTip(const std::vector<NotifySink::Entry>& entries) {
    const NotifySink::Entry* last = nullptr;
    for (const auto& e : entries) {
        if (e.code == EngineNotification::ShowTip)
            last = &e;
    }
    return last;
}

using LiveEngine = LiveCameraTest;

TEST_F(LiveEngine, FramesReachTheWorkAreaAndASnapshotTheRightWayUp) {
    const int index = Plug(kPlainCamera);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(SelectSize(index, 640, 480));
    ASSERT_EQ(S_OK, m_engine->OpenCamera(index, 0));
    ASSERT_TRUE(WaitForFrames(3)) << "no frames reached the engine";

    // A 4:3 frame in a 960 x 540 window: 720 x 540 from x = 120. Red, green / blue, white.
    std::string report;
    // Each point is the middle of one quadrant of the fitted picture: x = 120 + 720 / 4 = 300 and
    // 120 + 3 * 720 / 4 = 660, y = 540 / 4 = 135 and 3 * 540 / 4 = 405. A flipped or mirrored
    // frame would swap the colours.
    EXPECT_TRUE(m_window->WaitForColors(
        {{300, 135, 0xFF0000}, {660, 135, 0x00FF00}, {300, 405, 0x0000FF}, {660, 405, 0xFFFFFF}}, &report, 5000, 48))
        << report;

    const std::wstring folder = MakeScratchDirectory(L"live-snapshot");
    ASSERT_EQ(S_OK, m_engine->Snapshot(folder, 0));
    const Picture picture = DecodePicture(m_engine->GetDrawDevice().GetLastSnapshotPath());
    // The picture is already decoded into memory, so the folder goes before the first ASSERT on
    // it, which would return from the test and leave the folder behind.
    RemoveTree(folder);
    ASSERT_EQ(S_OK, picture.hr);
    EXPECT_EQ(640u, picture.width);
    EXPECT_EQ(480u, picture.height);
    // The snapshot has the size of the camera's frame and not of the window, so the quadrant
    // centres are plain quarters of 640 x 480, without the 120 pixel bar.
    EXPECT_TRUE(Near(picture.At(160, 120), 0xFF0000)) << std::hex << picture.At(160, 120);
    EXPECT_TRUE(Near(picture.At(480, 120), 0x00FF00)) << std::hex << picture.At(480, 120);
    EXPECT_TRUE(Near(picture.At(160, 360), 0x0000FF)) << std::hex << picture.At(160, 360);
    EXPECT_TRUE(Near(picture.At(480, 360), 0xFFFFFF)) << std::hex << picture.At(480, 360);

    const auto notes = m_sink->Take();
    EXPECT_TRUE(HasEntry(notes, EngineNotification::CameraOpened, 1));
    EXPECT_TRUE(HasEntry(notes, EngineNotification::BrightnessValue, 500)); // 0 in -100..100
    const NotifySink::Entry* tip = LastTip(notes);
    ASSERT_NE(nullptr, tip);
    EXPECT_EQ(211, tip->tipNumber);
    EXPECT_TRUE(EndsWith(tip->tipText, L"\n640x480 @ 30fps")) << std::string(tip->tipText.begin(), tip->tipText.end());

    // Closing the camera reports it; ImportBackground on the live engine closes it too.
    EXPECT_EQ(S_OK, m_engine->CloseCamera());
    EXPECT_TRUE(HasEntry(m_sink->Take(), EngineNotification::CameraOpened, 0));
    ASSERT_EQ(S_OK, m_engine->OpenCamera(index, 0));
    ASSERT_TRUE(WaitForFrames(1));
    // Drops what the reopening reported, so that the CameraOpened entry with 0 found below can
    // only come from ImportBackground. The picture's folder does not exist, so the camera has to
    // close even when there is nothing to import.
    m_sink->Take();
    m_engine->ImportBackground(L"C:\\no such folder\\picture.png");
    EXPECT_TRUE(HasEntry(m_sink->Take(), EngineNotification::CameraOpened, 0));
    ComPointer<IAMVideoProcAmp> amp;
    EXPECT_EQ(-1, GetVideoProcAmp(amp.ReleaseAndGetAddressOf())); // no camera open
}

TEST_F(LiveEngine, CameraControlsReachTheCameraWithTheirValuesAndTips) {
    const int index = Plug(kPlainCamera);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(SelectSize(index, 320, 240));
    ASSERT_EQ(S_OK, m_engine->OpenCamera(index, 0));
    ASSERT_TRUE(WaitForFrames(1));
    m_sink->Take();
    VirtualCameraRecord& record = m_cameras.back()->Record();

    // The bar's 0..1000 maps to the camera's range with the fraction dropped: 493 * 200 / 1000 =
    // 98.6 becomes 98, and -100 + 98 = -2. The tip shows the value on a scale of -3 to 3, so -50
    // reads -1.5 and 40 reads 1.2.
    struct Case {
        int permille;
        long value; // on the camera's -100..100
        const wchar_t* shown;
    } cases[] = {
        {0, -100, L"\n-3.0"},  {1000, 100, L"\n3.0"}, {500, 0, L"\n0.0"},
        {250, -50, L"\n-1.5"}, {990, 98, L"\n3.0"}, // 2.94 snaps up
        {493, -2, L"\n0.0"},                        // -0.06 snaps to zero, without a sign
        {700, 40, L"\n1.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permille);
        EXPECT_EQ(S_OK, m_engine->SetBrightness(c.permille));
        long value = 0, flags = 0;
        ASSERT_TRUE(record.GetControl(0, VideoProcAmp_Brightness, &value, &flags));
        EXPECT_EQ(c.value, value);
        EXPECT_EQ(VideoProcAmp_Flags_Manual, flags);
        // Sent, not posted: the tip is there before any message is dispatched.
        const auto notes = m_sink->Peek();
        // Empties the sink so that the next round cannot find this round's tip. `notes` is a copy,
        // so the pointer taken from it below stays valid.
        m_sink->Take();
        const NotifySink::Entry* tip = LastTip(notes);
        ASSERT_NE(nullptr, tip);
        EXPECT_EQ(229, tip->tipNumber);
        EXPECT_TRUE(EndsWith(tip->tipText, c.shown)) << std::string(tip->tipText.begin(), tip->tipText.end());
    }

    // Auto is asked for again after manual, which shows that the flag goes both ways. The first
    // argument of GetControl is 1 for CameraControl properties and 0 for VideoProcAmp ones.
    for (bool on : {true, false, true}) {
        EXPECT_EQ(S_OK, m_engine->SetAutoFocus(on));
        long value = 0, flags = 0;
        ASSERT_TRUE(record.GetControl(1, CameraControl_Focus, &value, &flags));
        EXPECT_EQ(on ? CameraControl_Flags_Auto : CameraControl_Flags_Manual, flags);
    }
    // Despite the name, `hz` is a code of 1 or 2 and not a frequency; it must reach property 13 of
    // the camera unchanged.
    for (int hz : {1, 2}) {
        EXPECT_EQ(S_OK, m_engine->SetPowerLineFrequency(hz));
        long value = 0, flags = 0;
        ASSERT_TRUE(record.GetControl(0, 13, &value, &flags));
        EXPECT_EQ(hz, value);
    }

    // Without a camera the controls do nothing and the extension unit says -1.
    m_engine->CloseCamera();
    // Removes the entries of the closing and of the settings above, so that a tip found at the end
    // could only come from the calls that follow.
    m_sink->Take();
    EXPECT_EQ(S_OK, m_engine->SetBrightness(100));
    EXPECT_EQ(S_OK, m_engine->SetAutoFocus(true));
    EXPECT_EQ(S_OK, m_engine->SetPowerLineFrequency(1));
    DWORD data = 0;
    EXPECT_EQ(static_cast<HRESULT>(-1), m_engine->ExtensionUnit(kZoomSet, 19, 2, &data, 4, false));
    // Take dispatches waiting messages before it returns, so this would catch a posted tip as well
    // as a sent one.
    const auto after = m_sink->Take();
    EXPECT_EQ(nullptr, LastTip(after));
}

TEST_F(LiveEngine, ABrightnessRangeOfOneValueNeitherDividesByZeroNorMovesTheBar) {
    VirtualCameraConfig config;
    config.controlMinimum = 5;
    config.controlMaximum = 5;
    const int index = Plug(kPlainCamera, config);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(SelectSize(index, 320, 240));
    ASSERT_EQ(S_OK, m_engine->OpenCamera(index, 0));
    ASSERT_TRUE(WaitForFrames(1));
    const auto opened = m_sink->Take();
    EXPECT_TRUE(HasEntry(opened, EngineNotification::CameraOpened, 1));
    // With minimum and maximum both 5 the range is 0 wide, so the value has no position on the bar
    // and no BrightnessValue may be reported on opening.
    for (const auto& e : opened)
        EXPECT_NE(EngineNotification::BrightnessValue, e.code);

    // Any position has to give the one value the camera accepts, here 5 for 700, and the tip still
    // needs a number, which is 0.0.
    EXPECT_EQ(S_OK, m_engine->SetBrightness(700));
    long value = 0, flags = 0;
    ASSERT_TRUE(m_cameras.back()->Record().GetControl(0, VideoProcAmp_Brightness, &value, &flags));
    EXPECT_EQ(5, value);
    const auto tips = m_sink->Take();
    const NotifySink::Entry* tip = LastTip(tips);
    ASSERT_NE(nullptr, tip);
    EXPECT_TRUE(EndsWith(tip->tipText, L"\n0.0"));
}

TEST_F(LiveEngine, ZoomGoesToTheExtensionUnitOfAListedModelAndDigitalForTheNextCamera) {
    const int zoomIndex = Plug(kZoomCamera);
    const int plainIndex = Plug(kPlainCamera);
    ASSERT_GE(zoomIndex, 0);
    ASSERT_GE(plainIndex, 0);
    ASSERT_TRUE(SelectSize(zoomIndex, 320, 240));
    ASSERT_TRUE(SelectSize(plainIndex, 320, 240));
    VirtualCameraRecord& zoomRecord = m_cameras[0]->Record();
    VirtualCameraRecord& plainRecord = m_cameras[1]->Record();

    ASSERT_EQ(S_OK, m_engine->OpenCamera(zoomIndex, 0));
    ASSERT_TRUE(WaitForFrames(1));
    EXPECT_TRUE(m_engine->IsHardwareZoom());
    // Property 19 takes the direction, 0x010000A1 for in and 0x010000A2 for out, and property 20
    // takes 1 while the button is held and 0 on release. A release repeats the direction of its
    // press, so only the second value changes between the first two steps.
    struct Step {
        bool in, pressed;
        DWORD command, held;
    } steps[] = {{true, true, 0x010000A1, 1}, {true, false, 0x010000A1, 0}, {false, true, 0x010000A2, 1}};
    for (const Step& s : steps) {
        EXPECT_EQ(S_OK, s.in ? m_engine->ZoomIn(s.pressed) : m_engine->ZoomOut(s.pressed));
        std::vector<BYTE> command, held;
        ASSERT_TRUE(zoomRecord.KsPropertyGet(kZoomSet, 19, &command));
        ASSERT_TRUE(zoomRecord.KsPropertyGet(kZoomSet, 20, &held));
        // The sizes are asserted before the buffers are read as DWORDs; a shorter answer would
        // make the casts below read past the end.
        ASSERT_EQ(4u, command.size());
        ASSERT_EQ(4u, held.size());
        EXPECT_EQ(s.command, *reinterpret_cast<const DWORD*>(command.data()));
        EXPECT_EQ(s.held, *reinterpret_cast<const DWORD*>(held.data()));
    }
    // When the camera does the zooming, the drawing device must stay at 1, or the picture would be
    // enlarged twice.
    EXPECT_FLOAT_EQ(1.0f, DrawDeviceTestAccess(m_engine->GetDrawDevice()).Zoom());

    // The next camera is not a listed model: its zoom is digital.
    ASSERT_EQ(S_OK, m_engine->OpenCamera(plainIndex, 0));
    ASSERT_TRUE(WaitForFrames(1));
    EXPECT_FALSE(m_engine->IsHardwareZoom());
    EXPECT_EQ(S_OK, m_engine->ZoomIn(true));
    // Pressing only starts the digital zoom, so the test pumps messages until the factor has moved
    // at all, and then releases the button. How far it got does not matter.
    EXPECT_TRUE(
        m_window->PumpUntil([&] { return DrawDeviceTestAccess(m_engine->GetDrawDevice()).Zoom() > 1.0f; }, 60000))
        << "the digital zoom did not run";
    EXPECT_EQ(S_OK, m_engine->ZoomIn(false));
    // The zoom command must not have been sent to the second camera, so its record has no value
    // for property 19.
    std::vector<BYTE> none;
    EXPECT_FALSE(plainRecord.KsPropertyGet(kZoomSet, 19, &none));
}

TEST_F(LiveEngine, StreamFormatsOfEveryShapeAreTakenSafely) {
    // Straight from the graph's callback, without a camera: the engine's handling of the format
    // and of each sample.
    VIDEOINFOHEADER format = {};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = 64;
    format.bmiHeader.biHeight = 48;
    format.bmiHeader.biBitCount = 32;
    // With an interval of 0 no rate can be computed, so the tip must give the size alone, without
    // a division by zero.
    format.AvgTimePerFrame = 0; // no frame interval
    ASSERT_EQ(S_OK, m_engine->OnStartPreview(MEDIASUBTYPE_RGB32, &format));
    const auto tips = m_sink->Take();
    const NotifySink::Entry* tip = LastTip(tips);
    ASSERT_NE(nullptr, tip);
    EXPECT_TRUE(EndsWith(tip->tipText, L"\n64x48")) << std::string(tip->tipText.begin(), tip->tipText.end());

    DrawDevice& device = m_engine->GetDrawDevice();
    // A full frame of this format is 64 * 48 * 4 = 12288 bytes. The width of the device's frame
    // copy stays 0 until a sample is accepted, which is how the checks below tell a dropped sample
    // from a taken one.
    std::vector<BYTE> frame(64 * 48 * 4, 0x80);
    // A sample shorter than the frame is dropped.
    EXPECT_EQ(S_OK, m_engine->OnSample(frame.data(), static_cast<long>(frame.size() - 4), MEDIATYPE_Video,
                                       MEDIASUBTYPE_RGB32, 0.0));
    EXPECT_EQ(0u, device.GetFrameCopyWidth());
    EXPECT_EQ(S_OK, m_engine->OnSample(nullptr, 0, MEDIATYPE_Video, MEDIASUBTYPE_RGB32, 0.0));
    EXPECT_EQ(0u, device.GetFrameCopyWidth());
    // Audio samples are not frames.
    EXPECT_EQ(S_OK, m_engine->OnSample(frame.data(), static_cast<long>(frame.size()), MEDIATYPE_Audio,
                                       MEDIASUBTYPE_RGB32, 0.0));
    EXPECT_EQ(0u, device.GetFrameCopyWidth());
    EXPECT_EQ(S_OK, m_engine->OnSample(frame.data(), static_cast<long>(frame.size()), MEDIATYPE_Video,
                                       MEDIASUBTYPE_RGB32, 0.0));
    EXPECT_EQ(64u, device.GetFrameCopyWidth());
    EXPECT_EQ(48u, device.GetFrameCopyHeight());

    // A top-down frame (negative height) has the same size.
    format.bmiHeader.biWidth = 32;
    format.bmiHeader.biHeight = -24;
    // The interval counts units of 100 ns, so 10,000,000 / 400000 gives the 25 fps expected in the
    // tip.
    format.AvgTimePerFrame = 400000;
    ASSERT_EQ(S_OK, m_engine->OnStartPreview(MEDIASUBTYPE_RGB32, &format));
    const auto tips2 = m_sink->Take();
    tip = LastTip(tips2);
    ASSERT_NE(nullptr, tip);
    EXPECT_TRUE(EndsWith(tip->tipText, L"\n32x24 @ 25fps"));
    // These 32 * 24 * 4 = 3072 bytes are a full frame only for the new format. Had the engine kept
    // 64 x 48, or taken the negative height as it stands, the copy would not become 32 x 24.
    std::vector<BYTE> small(32 * 24 * 4, 0x40);
    EXPECT_EQ(S_OK, m_engine->OnSample(small.data(), static_cast<long>(small.size()), MEDIATYPE_Video,
                                       MEDIASUBTYPE_RGB32, 0.0));
    EXPECT_EQ(32u, device.GetFrameCopyWidth());
    EXPECT_EQ(24u, device.GetFrameCopyHeight());

    // No format keeps the one before.
    ASSERT_EQ(S_OK, m_engine->OnStartPreview(MEDIASUBTYPE_RGB32, nullptr));
    // The start is still announced when no format comes with it, so the tip repeats the size and
    // rate set just before.
    const auto tips3 = m_sink->Take();
    tip = LastTip(tips3);
    ASSERT_NE(nullptr, tip);
    EXPECT_TRUE(EndsWith(tip->tipText, L"\n32x24 @ 25fps"));

    EXPECT_EQ(E_POINTER, m_engine->OnAudioFormat(nullptr));
    // The fields agree with each other: 2 channels of 16 bits make blocks of 4 bytes, and 44100 *
    // 4 = 176400 bytes a second.
    WAVEFORMATEX wave = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    EXPECT_EQ(S_OK, m_engine->OnAudioFormat(&wave));

    // Identity: the graph's callback and the engine base are one object with one count.
    // {7C0C701E-E48F-46F2-8B1C-C1F50C288166}: the graph's callback interface.
    const IID camCallback = {0x7C0C701E, 0xE48F, 0x46F2, {0x8B, 0x1C, 0xC1, 0xF5, 0x0C, 0x28, 0x81, 0x66}};
    ComPointer<ICoravelCamCallback> callback;
    ASSERT_EQ(S_OK, m_engine->QueryInterface(camCallback, reinterpret_cast<void**>(callback.ReleaseAndGetAddressOf())));
    EXPECT_EQ(static_cast<ICoravelCamCallback*>(m_engine.Get()), callback.Get());
    // COM requires that asking any interface of one object for IUnknown gives the same pointer.
    // The question is put through two different bases, which would give two pointers if each base
    // answered for itself.
    ComPointer<IUnknown> a, b;
    callback->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.ReleaseAndGetAddressOf()));
    static_cast<IReaderCallBack*>(m_engine.Get())
        ->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.ReleaseAndGetAddressOf()));
    EXPECT_EQ(a.Get(), b.Get());
}

TEST_F(LiveEngine, ATipCopiedWhileTheCameraStartsIsOneWholeTip) {
    // The window's thread zooms while the camera's thread reports its stream: both set the
    // engine's tip, which the receiver copies on its own thread. An engine without a notify
    // window sets its tips without posting them.
    ComPointer<CountingPreview> engine;
    ASSERT_EQ(S_OK, CountingPreview::Make(m_window->Handle(), nullptr, engine.ReleaseAndGetAddressOf()));
    const LPARAM posted = EngineNotification::Pack<EngineNotification::ShowTip>(engine->TipRecord());
    // Copies the tip as a receiver does. Whatever Unpack returns lives until the end of the full
    // expression, so it is still there while the copy is made.
    const auto receive = [posted] { return TipInfo(*EngineNotification::Unpack<EngineNotification::ShowTip>(posted)); };
    VIDEOINFOHEADER formats[2] = {};
    for (VIDEOINFOHEADER& format : formats) {
        format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        format.bmiHeader.biWidth = 64;
        format.bmiHeader.biHeight = 48;
        format.bmiHeader.biBitCount = 32;
    }
    formats[0].AvgTimePerFrame = 400000; // 25 fps
    formats[1].AvgTimePerFrame = 333333; // 30 fps
    // The parity of the round picks one of two tips for each writer, so the text keeps changing
    // and two writers can produce four different tips.
    const auto write = [&](int writer, int round) {
        if (writer == 0)
            engine->CameraZoom(round % 2, false);
        else
            engine->OnStartPreview(MEDIASUBTYPE_RGB32, &formats[round % 2]);
    };
    // Run on one thread first, the four combinations give the complete set of valid tips. A copy
    // taken later that matches none of them mixes parts of two.
    std::vector<TipInfo> sent;
    for (int writer = 0; writer < 2; ++writer) {
        for (int round = 0; round < 2; ++round) {
            write(writer, round);
            sent.push_back(receive());
        }
    }
    const std::string fault = FirstFaultWhileTwoThreadsWrite(5000, write, [&] { return NotOneOf(receive(), sent); });
    EXPECT_EQ("", fault);
    // This engine was made here and not by the fixture, so TearDown does not do this for it.
    engine->ReleaseReaderCallbacks();
}

TEST_F(LiveEngine, SwitchingCameraAndFormatFiftyTimesLeavesNothingBehind) {
    const int zoomIndex = Plug(kZoomCamera);
    const int plainIndex = Plug(kPlainCamera);
    ASSERT_GE(zoomIndex, 0);
    ASSERT_GE(plainIndex, 0);
    const LONG sizes[][2] = {{320, 240}, {640, 480}};
    OwnCounts atStart;
    for (int i = 0; i < 50; ++i) {
        const int camera = (i % 2) ? plainIndex : zoomIndex;
        // The camera changes on every switch and the size on every second one, so four switches
        // cover each pair: zoom and plain at 320 x 240, then both at 640 x 480.
        const LONG* size = sizes[(i / 2) % 2];
        ASSERT_TRUE(SelectSize(camera, size[0], size[1]));
        m_sink->Take();
        // Opened while the other camera runs: that graph closes first.
        ASSERT_EQ(S_OK, m_engine->OpenCamera(camera, 0)) << "switch " << i;
        ASSERT_TRUE(WaitForFrames(2)) << "no frames after switch " << i;
        EXPECT_EQ(static_cast<UINT32>(size[0]), m_engine->GetDrawDevice().GetFrameCopyWidth()) << "switch " << i;
        EXPECT_EQ(camera == zoomIndex, m_engine->IsHardwareZoom());
        const auto notes = m_sink->Take();
        EXPECT_TRUE(HasEntry(notes, EngineNotification::CameraOpened, 1));
        // The first pass has no earlier camera whose closing could be reported.
        if (i > 0) {
            EXPECT_TRUE(HasEntry(notes, EngineNotification::CameraOpened, 0)) << "switch " << i;
        }
        // By the sixth pass each camera has run at both sizes, so what loads on first use is
        // already counted.
        if (i == 5) {
            // Measured once every library and cache is loaded.
            atStart = CountOwn();
            ASSERT_TRUE(Measured(atStart));
        }
    }
    EXPECT_EQ(S_OK, m_engine->CloseCamera());
    // Threads of the last graph may still be ending.
    WaitFor([&] { return CountOwnThreads() <= atStart.threads + 2; }, 60000);
    // The count was taken in pass 5, which leaves passes 6 to 49, 44 switches, to be accounted
    // for.
    EXPECT_TRUE(GrewNoMoreThan(atStart, CountOwn(), 50 - 6, 2)); // one graph per switch
    for (const auto& camera : m_cameras)
        EXPECT_EQ(0, camera->Record().LiveInstances());

    // Closed and let go, the engine ends: the graph keeps no reference to it.
    const LONG alive = CountingPreview::Alive();
    m_engine->ReleaseReaderCallbacks();
    m_engine = nullptr;
    FakeSourceReader::Reset();
    EXPECT_EQ(alive - 1, CountingPreview::Alive());
}

} // namespace
