// Cameras plugged in and out under a running preview window: virtual cameras registered in the
// test prefix's video input category, the device-change message sent to the window as the
// system would, the camera model of the program, and recording engines.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "foundation/Localization.h"
#include "foundation/Settings.h"
#include "tests/app/PreviewFixture.h"
#include "tests/support/VideoInputRegistration.h"
#include "tests/support/VirtualCameraInstall.h"

#include <ks.h>
#include <ksmedia.h>

using Calls = std::vector<std::string>;
using TestSupport::DeviceInterfaceBroadcast;

namespace {

const CLSID kCameraA = {0x7A0F3C11, 0x2B6E, 0x4F0D, {0x8C, 0x51, 0x3D, 0x90, 0x1E, 0x6B, 0x44, 0x01}};
const CLSID kCameraB = {0x7A0F3C11, 0x2B6E, 0x4F0D, {0x8C, 0x51, 0x3D, 0x90, 0x1E, 0x6B, 0x44, 0x02}};

// Counts the refresh requests a settings dialog would get.
LONG g_refreshes = 0;
LRESULT CALLBACK RefreshCounterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP + 2)
        InterlockedIncrement(&g_refreshes);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class PreviewHotPlugTest : public PreviewWindowTest {
protected:
    void SetUp() override {
        PreviewWindowTest::SetUp();
        TestSupport::RemoveVideoInputInstance(L"PellatixPreviewA");
        TestSupport::RemoveVideoInputInstance(L"PellatixPreviewB");
        Broadcast(DBT_DEVICEREMOVECOMPLETE);
        ASSERT_EQ(0, GetDeviceEnumerator()->GetDeviceCount(true))
            << "another camera is registered in the test prefix; these tests need it to themselves";
    }
    void TearDown() override {
        PreviewWindowTest::TearDown();
        m_a.reset();
        m_b.reset();
        Broadcast(DBT_DEVICEREMOVECOMPLETE);
    }

    static std::wstring Path(const wchar_t* name) {
        return std::wstring(L"\\\\?\\usb#vid_feed&pid_01") + name + L"#preview#{65e8773d-8f56-11d0-a3b9-00a0c9223196}";
    }
    std::unique_ptr<TestSupport::VirtualCameraInstall> Plug(const wchar_t* name, REFCLSID clsid) {
        auto camera = std::make_unique<TestSupport::VirtualCameraInstall>(
            clsid, std::wstring(L"PellatixPreview") + name, Path(name));
        EXPECT_EQ(S_OK, camera->Result());
        return camera;
    }
    // What the system does when a camera comes or goes: the message reaches the window.
    void SendToWindow(WPARAM event) {
        DeviceInterfaceBroadcast broadcast(KSCATEGORY_VIDEO);
        SendMessageW(PreviewHandle(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(broadcast.Header()));
    }
    static void Broadcast(WPARAM event) {
        DeviceInterfaceBroadcast broadcast(KSCATEGORY_VIDEO);
        GetDeviceEnumerator()->OnDeviceChange(event, broadcast.Header());
    }
    Calls CameraCalls() {
        EXPECT_TRUE(m_preview.object->WaitForCameraWorker(10000));
        Calls calls;
        for (const std::string& line : m_engines->log.Take())
            if (line == "live.Close()" || line.rfind("live.OpenCamera(", 0) == 0)
                calls.push_back(line);
        return calls;
    }

    std::unique_ptr<TestSupport::VirtualCameraInstall> m_a, m_b;
};

} // namespace

TEST_F(PreviewHotPlugTest, TheChosenCameraFollowsPluggingAndUnplugging) {
    m_a = Plug(L"A", kCameraA);
    m_b = Plug(L"B", kCameraB);
    Broadcast(DBT_DEVICEARRIVAL);
    ASSERT_EQ(2, GetDeviceEnumerator()->GetDeviceCount(true));
    // The cameras' classes are registered in this thread's apartment only: their formats are
    // read here, before the start-up thread asks for them.
    for (int i = 0; i < 2; ++i) {
        ComPointer<IDeviceInfo> device;
        ASSERT_EQ(S_OK, GetDeviceEnumerator()->GetDevice(i, true, device.ReleaseAndGetAddressOf()));
        ASSERT_EQ(3, device->GetFormatCount());
    }
    WriteSettingString(L"PreviewDeviceName", L"Virtual Camera PellatixPreviewB");
    WriteSettingString(L"PreviewResolution", L"MJPG,1280 x 720");

    // The stored name chooses the second camera, and the stored resolution its format.
    Start();
    WindowPreview* preview = m_preview.object;
    EXPECT_EQ(Calls({"live.OpenCamera(1,0)"}), CameraCalls());
    EXPECT_EQ(1, preview->m_videoDeviceIndex);
    ComPointer<IDeviceInfo> b;
    ASSERT_EQ(S_OK, GetDeviceEnumerator()->GetDevice(1, true, b.ReleaseAndGetAddressOf()));
    ComPointer<IFormatInfo> selected;
    ASSERT_EQ(S_OK, b->GetFormat(b->GetSelectedFormatIndex(), selected.ReleaseAndGetAddressOf()))
        << "selected " << b->GetSelectedFormatIndex() << " of " << b->GetFormatCount();
    EXPECT_EQ(L"MJPG,1280 x 720", selected->GetDescription());

    WNDCLASSW refreshClass = {};
    refreshClass.lpfnWndProc = RefreshCounterProc;
    refreshClass.lpszClassName = L"PellatixRefreshCounter";
    RegisterClassW(&refreshClass);
    HWND dialog = CreateWindowW(L"PellatixRefreshCounter", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    preview->m_settingsDialog = dialog;
    g_refreshes = 0;
    ASSERT_EQ(S_OK, preview->StartRecording());

    // An earlier camera goes: the open camera stays chosen at its new place, untouched.
    m_a.reset();
    SendToWindow(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(Calls{}, CameraCalls());
    EXPECT_EQ(0, preview->m_videoDeviceIndex);
    EXPECT_TRUE(preview->IsRecording());
    MSG msg;
    while (PeekMessageW(&msg, dialog, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    // Refreshed by the message itself and by the camera listener.
    EXPECT_EQ(2, g_refreshes);

    // The open camera goes: it is closed (which ends the recording) and the live mode tries
    // the first camera again.
    m_b.reset();
    SendToWindow(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(Calls({"live.Close()", "live.OpenCamera(0,0)"}), CameraCalls());
    EXPECT_FALSE(preview->IsRecording());
    EXPECT_EQ(0, preview->m_videoDeviceIndex);

    // Plugged back as the only camera: chosen by its name and opened.
    m_b = Plug(L"B", kCameraB);
    SendToWindow(DBT_DEVICEARRIVAL);
    EXPECT_EQ(Calls({"live.OpenCamera(0,0)"}), CameraCalls());

    preview->m_settingsDialog = nullptr;
    DestroyWindow(dialog);
}

TEST_F(PreviewHotPlugTest, UnpluggingTheCameraOutsideTheLiveModeOnlyClosesIt) {
    m_a = Plug(L"A", kCameraA);
    Broadcast(DBT_DEVICEARRIVAL);
    Start();
    WindowPreview* preview = m_preview.object;
    EXPECT_EQ(Calls({"live.OpenCamera(0,0)"}), CameraCalls());
    preview->SwitchMode(WindowPreview::ModeDrawing);
    EXPECT_EQ(Calls({"live.Close()"}), CameraCalls());

    m_a.reset();
    SendToWindow(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(Calls({"live.Close()"}), CameraCalls());

    // Plugged in again while drawing: nothing opens until the live mode comes back.
    m_a = Plug(L"A", kCameraA);
    SendToWindow(DBT_DEVICEARRIVAL);
    EXPECT_EQ(Calls{}, CameraCalls());
    preview->SwitchMode(WindowPreview::ModeLive);
    EXPECT_EQ(Calls({"live.OpenCamera(0,0)"}), CameraCalls());
}

TEST_F(PreviewHotPlugTest, ACameraThatCannotBeOpenedAgainIsToldOnTheTip) {
    m_a = Plug(L"A", kCameraA);
    Broadcast(DBT_DEVICEARRIVAL);
    Start();
    WindowPreview* preview = m_preview.object;
    EXPECT_EQ(Calls({"live.OpenCamera(0,0)"}), CameraCalls());
    RecordingEngine* live = m_engines->live;
    live->openCameraResult = E_FAIL;
    const std::wstring told = GetLocalizedString(L"The camera could not be opened") + L"\n";
    struct Step {
        const char* name;
        std::function<void()> act;
        std::wstring reason; // the tip's second line
    } steps[] = {
        {"the camera is unplugged",
         [&] {
             m_a->Unplug();
             SendToWindow(DBT_DEVICEREMOVECOMPLETE);
         },
         GetLocalizedString(L"No camera is connected")},
        {"another camera is plugged in",
         [&] {
             m_b = Plug(L"B", kCameraB);
             SendToWindow(DBT_DEVICEARRIVAL);
         },
         L"Virtual Camera PellatixPreviewB"},
        {"the settings reopen it", [&] { preview->ReopenCamera(); }, L"Virtual Camera PellatixPreviewB"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        live->lastTip.reset();
        step.act();
        Calls calls = CameraCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ("live.OpenCamera(0,0)", calls.back());
        // The worker's report arrives as a posted message.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        ASSERT_TRUE(live->lastTip);
        EXPECT_EQ(told + step.reason, live->lastTip->text);
        EXPECT_NE(std::wstring::npos, live->lastTip->iconPath.find(L"button_livemode.png"));
    }

    // A camera that opens tells nothing.
    live->openCameraResult = S_OK;
    live->lastTip.reset();
    preview->ReopenCamera();
    CameraCalls();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_FALSE(live->lastTip);
}

TEST_F(PreviewWindowTest, MicrophoneChangesReopenTheMicrophoneOnTheUserInterfaceThread) {
    Start();
    WindowPreview* preview = m_preview.object;
    preview->m_audioDeviceIndex = 2;
    m_engines->log.Take();
    auto fromCoreAudio = [preview](int index, int change) {
        std::thread([=] { preview->OnAudioDeviceChange(index, change); }).join();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    };
    struct Case {
        int index;
        int change;
        int audioIndexAfter;
        Calls calls;
    } cases[] = {
        {0, 2, 1, {}},                              // an earlier microphone went: the current one moved up
        {3, 1, 1, {}},                              // another one came
        {1, 2, 0, {"live.OpenAudioDevice(0,2)"}},   // the current one went: back to the first
        {0, 1, 0, {"live.OpenAudioDevice(0,1)"}},   // one came where the current one is
    };
    for (const Case& c : cases) {
        fromCoreAudio(c.index, c.change);
        EXPECT_EQ(c.audioIndexAfter, preview->m_audioDeviceIndex.load()) << c.index << "," << c.change;
        EXPECT_EQ(c.calls, TakeUiCalls()) << c.index << "," << c.change;
    }
}
