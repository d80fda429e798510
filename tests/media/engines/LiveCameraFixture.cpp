/*
 * Runs a real engine against virtual cameras and fake microphones and collects what it reports.
 * SetUp puts the fake endpoints and source reader in place before it makes the engine, then
 * registers the decoder and the renderer that a camera graph needs. A test calls Plug, which
 * installs a camera and refreshes the device list, then SelectSize with the index it got, and only
 * then opens the camera. Notifications arrive at the sink's hidden window and are fetched with
 * Take. TearDown works backwards: engine, devices, registrations, windows. The audio endpoints are
 * shared by the whole process.
 */
#include "LiveCameraFixture.h"

#include <dbt.h>
#include <ks.h>
#include <ksmedia.h>

#include "media/AudioEnumerator.h"
#include "media/CameraGraph.h"
#include "media/IDeviceEnumerator.h"
#include "renderer/IVideoRendererControl.h"
#include "tests/support/MjpegTransform.h"
#include "tests/support/VideoInputRegistration.h"

using namespace TestSupport;

namespace EngineTests {

namespace {

const CLSID kZoomCameraClass = {0x2D7F11A3, 0x6C4B, 0x4F2E, {0x9B, 0x51, 0x3A, 0x8E, 0x07, 0xC2, 0x44, 0x19}};
const CLSID kPlainCameraClass = {0x5B2E93C4, 0x1A7D, 0x4E08, {0xA6, 0x3F, 0x71, 0xD9, 0x2C, 0x58, 0xB0, 0x6E}};

std::wstring Upper(std::wstring s) {
    for (auto& c : s)
        c = static_cast<wchar_t>(towupper(c));
    return s;
}

// Hands the enumerator a made-up arrival message so that it looks at the devices again. TearDown
// uses the same call after removing cameras.
void RefreshCameraList() {
    DeviceInterfaceBroadcast broadcast(KSCATEGORY_VIDEO);
    GetDeviceEnumerator()->OnDeviceChange(DBT_DEVICEARRIVAL, broadcast.Header());
}

// The wanted path is put in upper case because the setups spell theirs in lower case and the
// enumerator's are compared in upper case. Returns -1 when the camera is not listed.
int IndexOf(const std::wstring& devicePath) {
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    for (int i = 0; i < enumerator->GetDeviceCount(true); ++i) {
        ComPointer<IDeviceInfo> device;
        if (SUCCEEDED(enumerator->GetDevice(i, true, device.ReleaseAndGetAddressOf())) &&
            device->GetDevicePath() == Upper(devicePath)) {
            return i;
        }
    }
    return -1;
}

} // namespace

// The tests expect zoom through the extension unit with this camera and digital zoom with the
// next. Each has its own class and path, so both can be plugged in at once.
const CameraSetup kZoomCamera = {&kZoomCameraClass, L"PellatixZoomCamera",
                                 L"\\\\?\\usb#vid_5043&pid_200f#zoom#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global"};
const CameraSetup kPlainCamera = {&kPlainCameraClass, L"PellatixPlainCamera",
                                  L"\\\\?\\usb#vid_5043&pid_0002#plain#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global"};

NotifySink::NotifySink() {
    // A window class stays registered for the whole process, while a sink is made for each test.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PellatixEngineNotifySink";
        RegisterClassW(&wc);
        registered = true;
    }
    m_hwnd = CreateWindowExW(0, L"PellatixEngineNotifySink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), this);
    // Messages that arrive during CreateWindowExW come before this pointer is set; Proc finds null
    // and leaves them to DefWindowProcW.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

NotifySink::~NotifySink() {
    DestroyWindow(m_hwnd);
}

LRESULT CALLBACK NotifySink::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* sink = reinterpret_cast<NotifySink*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (sink && message == WM_COMMAND && LOWORD(wParam) == ToolbarCommand::EngineNotification) {
        Entry entry{HIWORD(wParam), lParam, L"", 0};
        if (entry.code == EngineNotification::ShowTip && lParam) {
            // The text and number are copied on receipt because lParam refers to the engine's own
            // tip record, which the next tip overwrites.
            const auto tip = EngineNotification::Unpack<EngineNotification::ShowTip>(lParam);
            entry.tipText = tip->text;
            entry.tipNumber = tip->iconNumber;
        }
        sink->m_entries.push_back(entry);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Posted notifications reach m_entries only when dispatched, so the queue is emptied first; sent
// ones are already there. The swap leaves the sink empty for the next step.
std::vector<NotifySink::Entry> NotifySink::Take() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    std::vector<Entry> out;
    out.swap(m_entries);
    return out;
}

bool HasEntry(const std::vector<NotifySink::Entry>& entries, WORD code, LPARAM lParam) {
    for (const auto& e : entries) {
        if (e.code == code && e.lParam == lParam)
            return true;
    }
    return false;
}

FakeAudioEndpoints* LiveEndpoints() {
    // The microphone model is built once per process, on the first engine that opens it; it
    // keeps these endpoints to the end.
    static FakeAudioEndpoints* endpoints = [] {
        auto* made = new FakeAudioEndpoints();
        // This reference is never released, so the endpoints outlive every engine and test.
        made->AddRef();
        return made;
    }();
    return endpoints;
}

void LiveCameraTest::SetUp() {
    FakeAudioEndpoints::Install(LiveEndpoints());
    FakeSourceReader::Install();
    AudioEnumerator::GetInstance();
    m_window.reset(new PixelWindow(960, 540));
    m_sink.reset(new NotifySink());
    ASSERT_EQ(S_OK, CountingPreview::Make(m_window->Handle(), m_sink->Handle(), m_engine.ReleaseAndGetAddressOf()));
    const D2D1_COLOR_F black = D2D1::ColorF(0x000000);
    m_engine->SetActive(true, &black, false);

    ASSERT_EQ(S_OK, m_decoder.Register(CLSID_MjpegDec, [](REFIID iid, void** out) {
        return CreateMjpegTransform(CLSID_MjpegDec, iid, out);
    }));
    ASSERT_EQ(S_OK, m_plugin.RegisterFromDll(ExecutableDirectory() + L"..\\..\\renderer\\KvVideoR.dll",
                                             CLSID_D2DVideoRender));
}

void LiveCameraTest::TearDown() {
    // The switching test lets its engine go by itself, so there may be none left here.
    if (m_engine) {
        m_engine->CloseCamera();
        m_engine->CloseAudioDevice();
        m_engine->ReleaseReaderCallbacks();
    }
    m_engine = nullptr;
    FakeSourceReader::Reset();
    // The endpoints outlast the test, so its microphones are marked as absent and the enumerator
    // is told; otherwise the next test would still find them.
    for (const std::wstring& id : m_microphones) {
        LiveEndpoints()->SetState(id, DEVICE_STATE_NOTPRESENT);
        AudioEnumerator::GetInstance()->OnDeviceStateChanged(id.c_str(), DEVICE_STATE_NOTPRESENT);
    }
    m_microphones.clear();
    // The cameras are uninstalled before the refresh, so that the new list no longer contains
    // them.
    m_cameras.clear();
    RefreshCameraList();
    m_plugin.Revoke();
    m_decoder.Revoke();
    m_sink.reset();
    m_window.reset();
}

int LiveCameraTest::Plug(const CameraSetup& setup, VirtualCameraConfig config) {
    m_cameras.emplace_back(new VirtualCameraInstall(*setup.clsid, setup.instance, setup.devicePath, config));
    // ASSERT cannot be used in a function that returns a value. After a failure the index is
    // normally -1, which the tests check.
    EXPECT_EQ(S_OK, m_cameras.back()->Result());
    RefreshCameraList();
    return IndexOf(setup.devicePath);
}

bool LiveCameraTest::SelectSize(int index, LONG width, LONG height) {
    ComPointer<IDeviceInfo> device;
    if (FAILED(GetDeviceEnumerator()->GetDevice(index, true, device.ReleaseAndGetAddressOf())))
        return false;
    // Must match the description to the letter, for example "MJPG,640 x 480" with spaces around
    // the x.
    const std::wstring wanted = L"MJPG," + std::to_wstring(width) + L" x " + std::to_wstring(height);
    for (int i = 0; i < device->GetFormatCount(); ++i) {
        ComPointer<IFormatInfo> format;
        device->GetFormat(i, format.ReleaseAndGetAddressOf());
        if (format && format->GetDescription() == wanted)
            return SUCCEEDED(device->SelectFormat(i));
    }
    return false;
}

void LiveCameraTest::PlugMicrophone(const wchar_t* id, const wchar_t* name) {
    FakeEndpoint endpoint;
    endpoint.id = id;
    endpoint.name = name;
    // SetState fails for an id that was never added, and only then is the endpoint created. An id
    // left over from an earlier test is just made active again.
    if (!LiveEndpoints()->SetState(id, DEVICE_STATE_ACTIVE))
        LiveEndpoints()->Add(endpoint);
    AudioEnumerator::GetInstance()->OnDeviceStateChanged(id, DEVICE_STATE_ACTIVE);
    m_microphones.push_back(id);
}

bool LiveCameraTest::WaitForFrames(LONG more, DWORD timeoutMs) {
    // The target counts from the present total, so frames of an earlier camera do not satisfy the
    // wait: at 100 frames, 3 more means 103.
    const LONG target = m_engine->Frames() + more;
    return WaitFor([&] { return m_engine->Frames() >= target; }, timeoutMs);
}

} // namespace EngineTests
