// The camera graph end to end on the virtual camera: decoded frames through the renderer
// plug-in and through the Sample Grabber fallback, the decoder order, format selection, camera
// controls, failures, and many opens and closes with frames flowing.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CritSec.h"
#include "foundation/SharedObject.h"
#include "foundation/UniqueHandle.h"
#include "media/CCpatureDevice.h"
#include "media/CameraGraph.h"
#include "media/IDeviceEnumerator.h"
#include "media/SaveGraphFile.h"
#include "tests/support/MjpegTransform.h"
#include "tests/support/ProcessCounts.h"
#include "tests/support/RegisteredClass.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"
#include "tests/support/VideoInputRegistration.h"
#include "tests/support/VirtualCameraInstall.h"

#include <ksmedia.h>

using namespace TestSupport;

namespace {

// {4F0D6C21-8A57-4E0B-9C1D-2B7A5E3F9A10}: the virtual camera of these tests.
const CLSID kGraphCamera = {0x4F0D6C21, 0x8A57, 0x4E0B, {0x9C, 0x1D, 0x2B, 0x7A, 0x5E, 0x3F, 0x9A, 0x10}};
// The instance name turns up again in the graph, where the camera's filter is expected to be
// called "Virtual Camera PellatixCameraGraph".
const wchar_t kInstance[] = L"PellatixCameraGraph";
// The camera model reports device paths in upper case, so CameraIndex converts this one before it
// compares.
const wchar_t kDevicePath[] = L"\\\\?\\usb#vid_5043&pid_0001#graph#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";

// The channels are int rather than BYTE so that -1 can mean "no such pixel" and Near can subtract
// without wrapping.
struct Pixel {
    int b, g, r;
};

// Keeps what the graph delivers for the test to look at. Samples come in on the streaming thread
// while the test thread polls Samples() and At(), so the counters and the stored frame change
// under m_lock.
class RecordingCamCallback : public ICoravelCamCallback {
public:
    using Interfaces = InterfaceList<ICoravelCamCallback>;
    virtual ~RecordingCamCallback() = default;

    // Copies the fixed part of the format and answers with startResult, which lets a test make the
    // start of the preview fail.
    HRESULT STDMETHODCALLTYPE OnStartPreview(GUID subtype, const VIDEOINFOHEADER* format) override {
        CritSecGuard guard(m_lock);
        ++starts;
        startSubtype = subtype;
        startHeader = *format;
        return startResult;
    }
    HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, GUID majorType, GUID subtype, double time) override {
        // This part runs before m_lock is taken. Otherwise a control request that has to wait
        // would also block the test thread in Samples().
        if (askForControls) {
            // Like a renderer laying out its white-balance panel on the streaming thread.
            Sleep(20);
            ComPointer<IAMVideoProcAmp> procAmp;
            // The result is not looked at, since a close may already be under way. What counts is
            // that the call returns.
            GetVideoProcAmp(procAmp.ReleaseAndGetAddressOf());
            InterlockedIncrement(&controlRequests);
        }
        CritSecGuard guard(m_lock);
        ++samples;
        lastLength = length;
        lastMajor = majorType;
        lastSubtype = subtype;
        lastTime = time;
        // Only the newest frame is kept. It is copied so that At() can read it after this call has
        // returned.
        lastFrame.assign(buffer, buffer + length);
        return S_OK;
    }

    long Samples() {
        CritSecGuard guard(m_lock);
        return samples;
    }
    // The pixel at (x, y) counted from the top of a bottom-up RGB32 frame of the given size.
    Pixel At(LONG width, LONG height, LONG x, LONG y) {
        CritSecGuard guard(m_lock);
        // Rows are stored from the bottom up, four bytes to a pixel. For (160, 120) in a 640 x 480
        // frame the stored row is 480 - 1 - 120 = 359, so the offset is (359 * 640 + 160) * 4 =
        // 919680.
        size_t offset = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        // No frame yet, or one smaller than the size asked for, gives -1 in each channel. Near
        // then fails for the colours tested here, because each of them has a channel at 255.
        if (offset + 3 > lastFrame.size())
            return {-1, -1, -1};
        return {lastFrame[offset], lastFrame[offset + 1], lastFrame[offset + 2]};
    }

    CCritSec m_lock;
    bool askForControls = false;
    // Counted with an interlocked call because it changes outside m_lock.
    LONG controlRequests = 0;
    HRESULT startResult = S_OK;
    int starts = 0;
    GUID startSubtype = GUID_NULL;
    VIDEOINFOHEADER startHeader = {};
    long samples = 0;
    long lastLength = 0;
    GUID lastMajor = GUID_NULL;
    GUID lastSubtype = GUID_NULL;
    double lastTime = 0;
    std::vector<BYTE> lastFrame;
};

// Waits, pumping messages, until `done` or the timeout; false on timeout.
template <class Done> bool WaitFor(Done done, DWORD timeoutMs = 5000) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        // The condition is tested again after each sleep before the clock is, so something that
        // came true during the last sleep still counts as success.
        if (GetTickCount64() > end)
            return false;
        MSG msg;
        // Window messages are dispatched during the wait, so that work which depends on this
        // thread's message queue is not held up by the polling.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(5);
    }
    return true;
}

bool Near(const Pixel& p, int b, int g, int r) {
    // Leaves room for the losses of JPEG and of the colour conversion, yet keeps 0 and 255 well
    // apart: 40 passes for 0, 60 does not.
    const int tolerance = 48;
    return std::abs(p.b - b) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.r - r) <= tolerance;
}

std::wstring Upper(std::wstring s) {
    for (auto& c : s)
        c = static_cast<wchar_t>(towupper(c));
    return s;
}

// Sends the enumerator a device arrival so that it reads the list again. The same message serves
// after a camera has gone: the list is then read without it.
void RefreshCameraList() {
    DeviceInterfaceBroadcast broadcast(KSCATEGORY_VIDEO);
    GetDeviceEnumerator()->OnDeviceChange(DBT_DEVICEARRIVAL, broadcast.Header());
}

// The index of the test camera in the program's camera model, or -1.
int CameraIndex() {
    // The index found here is what SelectSize and OpenCaptureDevice expect. It has to be looked up
    // again after the list has changed.
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    for (int i = 0; i < enumerator->GetDeviceCount(true); ++i) {
        ComPointer<IDeviceInfo> device;
        if (SUCCEEDED(enumerator->GetDevice(i, true, device.ReleaseAndGetAddressOf())) &&
            device->GetDevicePath() == Upper(kDevicePath)) {
            return i;
        }
    }
    return -1;
}

// Selects the format of that size on the test camera; false when it is not listed.
bool SelectSize(int index, LONG width, LONG height) {
    ComPointer<IDeviceInfo> device;
    if (FAILED(GetDeviceEnumerator()->GetDevice(index, true, device.ReleaseAndGetAddressOf())))
        return false;
    // Formats are matched by their description, which for 640 x 480 must read "MJPG,640 x 480" to
    // the letter.
    const std::wstring wanted = L"MJPG," + std::to_wstring(width) + L" x " + std::to_wstring(height);
    for (int i = 0; i < device->GetFormatCount(); ++i) {
        ComPointer<IFormatInfo> format;
        device->GetFormat(i, format.ReleaseAndGetAddressOf());
        // A format that could not be fetched leaves the pointer empty and is passed over.
        if (format && format->GetDescription() == wanted)
            return SUCCEEDED(device->SelectFormat(i));
    }
    return false;
}

// The filter graph that holds the open camera, found through its capture filter.
ComPointer<IFilterGraph> OpenGraph() {
    // The capture filter itself implements the control interface, so the way to the graph leads
    // from there to IBaseFilter and on to the filter's info. The result is empty when no camera is
    // open. A caller must drop it before closing, since it holds a reference to the graph.
    ComPointer<IAMVideoProcAmp> procAmp;
    ComPointer<IFilterGraph> graph;
    if (GetVideoProcAmp(procAmp.ReleaseAndGetAddressOf()) != 0)
        return graph;
    ComPointer<IBaseFilter> filter;
    procAmp->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf()));
    FILTER_INFO info = {};
    if (filter && SUCCEEDED(filter->QueryFilterInfo(&info)) && info.pGraph) {
        graph = info.pGraph;
        // QueryFilterInfo adds a reference to the graph it returns. Without this release the
        // graph, and the camera in it, would survive the close.
        info.pGraph->Release();
    }
    return graph;
}

bool GraphHas(IFilterGraph* graph, const wchar_t* name) {
    ComPointer<IBaseFilter> filter;
    return graph && SUCCEEDED(graph->FindFilterByName(name, filter.ReleaseAndGetAddressOf())) && filter;
}

// Registered in place of a real class, this makes its creation fail as if the class were not
// installed, whatever the machine has. The out pointer is cleared, as COM requires on failure.
HRESULT FailingCreator(REFIID, void** out) {
    *out = nullptr;
    return REGDB_E_CLASSNOTREG;
}

// Each test runs with its own virtual camera and its own choice of decoder and renderer classes. A
// test calls Prepare first, then may select a format, and then opens the camera.
class CameraGraph : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, SharedObject<RecordingCamCallback>::Create(m_callbackInterface.ReleaseAndGetAddressOf()));
        // A plain pointer for reaching the recorded values. It owns nothing and is valid as long
        // as m_callbackInterface holds the object.
        callback = static_cast<RecordingCamCallback*>(m_callbackInterface.Get());
    }

    // The order matters: the graph is closed while its classes are still registered, then the
    // camera is removed, and only then is the list read again, so that it no longer shows the
    // camera. Tests that loop over cases also call this themselves, so it must stand being run
    // twice.
    void TearDown() override {
        CloseCaptureDevice();
        m_camera.reset();
        RefreshCameraList();
        m_systemDecoder.Revoke();
        m_vendorDecoder.Revoke();
        m_plugin.Revoke();
    }

    // Plugs in the virtual camera and makes the decoders and the plug-in available as asked.
    void Prepare(bool plugin, bool vendorDecoder, VirtualCameraConfig config = VirtualCameraConfig()) {
        // The new camera is constructed before reset() destroys an old one, so a test that
        // prepares several times calls TearDown in between. Otherwise two cameras with the same
        // class and path would exist at once.
        m_camera.reset(new VirtualCameraInstall(kGraphCamera, kInstance, kDevicePath, config));
        ASSERT_EQ(S_OK, m_camera->Result());
        if (vendorDecoder) {
            // No system decompressor: the vendor's decoder is the one the graph finds.
            ASSERT_EQ(S_OK, m_systemDecoder.Register(CLSID_MjpegDec, FailingCreator));
            // The same test transform is registered under the vendor's class, so the frames should
            // come out alike and only the filter in the graph differs.
            ASSERT_EQ(S_OK, m_vendorDecoder.Register(CLSID_KvMjpegDecoder, [](REFIID iid, void** out) {
                return CreateMjpegTransform(CLSID_KvMjpegDecoder, iid, out);
            }));
        } else {
            ASSERT_EQ(S_OK, m_systemDecoder.Register(CLSID_MjpegDec, [](REFIID iid, void** out) {
                return CreateMjpegTransform(CLSID_MjpegDec, iid, out);
            }));
        }
        if (plugin) {
            // Here the real renderer is loaded from the build tree, relative to the test's own
            // folder.
            ASSERT_EQ(S_OK, m_plugin.RegisterFromDll(ExecutableDirectory() + L"..\\..\\renderer\\KvVideoR.dll",
                                                     CLSID_D2DVideoRender));
        } else {
            // With the renderer class refused, the graph has to fall back to the Sample Grabber.
            ASSERT_EQ(S_OK, m_plugin.Register(CLSID_D2DVideoRender, FailingCreator));
        }
        // The model learns of the new camera only through this refresh, so the index is looked up
        // after it.
        RefreshCameraList();
        m_index = CameraIndex();
        ASSERT_GE(m_index, 0);
    }

    ComPointer<ICoravelCamCallback> m_callbackInterface;
    RecordingCamCallback* callback = nullptr;
    std::unique_ptr<VirtualCameraInstall> m_camera;
    RegisteredClass m_systemDecoder;
    RegisteredClass m_vendorDecoder;
    RegisteredClass m_plugin;
    int m_index = -1;
};

// Runs the whole path five times, varying the renderer, the camera's pins and the decoder. The
// expected picture is the same in each case; only the filters in the graph differ.
TEST_F(CameraGraph, DecodedFramesReachTheCallbackOnEveryPath) {
    struct Case {
        const char* name;
        bool plugin;
        bool previewPin;
        bool vendorDecoder;
        const wchar_t* sink;
        const wchar_t* decoder;
    } cases[] = {
        {"grabber, preview pin", false, true, false, L"Sample Grabber", L"MJPEG Decompressor"},
        {"plug-in, preview pin", true, true, false, L"Kv VideoRender", L"MJPEG Decompressor"},
        {"grabber, capture pin only", false, false, false, L"Sample Grabber", L"MJPEG Decompressor"},
        {"plug-in, capture pin only", true, false, false, L"Kv VideoRender", L"MJPEG Decompressor"},
        {"grabber, vendor decoder", false, true, true, L"Sample Grabber", L"KVMJPGDec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualCameraConfig config;
        config.previewPin = c.previewPin;
        Prepare(c.plugin, c.vendorDecoder, config);
        ASSERT_TRUE(SelectSize(m_index, 640, 480));
        // A fresh callback for each case starts its counters at zero, which the check for exactly
        // one start depends on.
        ComPointer<ICoravelCamCallback> cb;
        ASSERT_EQ(S_OK, SharedObject<RecordingCamCallback>::Create(cb.ReleaseAndGetAddressOf()));
        auto* recording = static_cast<RecordingCamCallback*>(cb.Get());

        ASSERT_EQ(S_OK, OpenCaptureDevice(m_index, 0, cb));
        ASSERT_TRUE(WaitFor([&] { return recording->Samples() >= 3; })) << "no frames arrived";

        EXPECT_EQ(1, recording->starts);
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_RGB32, recording->startSubtype));
        EXPECT_EQ(640, recording->startHeader.bmiHeader.biWidth);
        EXPECT_EQ(480, recording->startHeader.bmiHeader.biHeight);
        // 640 * 480 * 4 = 1228800 bytes: 32-bit rows need no padding.
        EXPECT_EQ(640 * 480 * 4, recording->lastLength);
        EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Video, recording->lastMajor));
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_RGB32, recording->lastSubtype));
        EXPECT_GT(recording->lastTime, 0.0); // the system clock's time

        // Quadrants: red, green / blue, white.
        EXPECT_TRUE(Near(recording->At(640, 480, 160, 120), 0, 0, 255));
        // The points are the centres of the quadrants, far from the borders where JPEG blocks
        // blend neighbouring colours.
        EXPECT_TRUE(Near(recording->At(640, 480, 480, 120), 0, 255, 0));
        EXPECT_TRUE(Near(recording->At(640, 480, 160, 360), 255, 0, 0));
        EXPECT_TRUE(Near(recording->At(640, 480, 480, 360), 255, 255, 255));

        ComPointer<IFilterGraph> graph = OpenGraph();
        ASSERT_NE(nullptr, graph.Get());
        EXPECT_TRUE(GraphHas(graph, c.sink));
        EXPECT_TRUE(GraphHas(graph, c.decoder));
        // The grabber only passes samples on, so it needs a null renderer behind it. The plug-in
        // ends the stream itself, and neither of the two may then be in the graph.
        EXPECT_EQ(!c.plugin, GraphHas(graph, L"NULL Render"));
        EXPECT_EQ(c.plugin, GraphHas(graph, L"Kv VideoRender"));
        EXPECT_EQ(!c.plugin, GraphHas(graph, L"Sample Grabber"));
        EXPECT_TRUE(GraphHas(graph, L"Virtual Camera PellatixCameraGraph"));
        // This reference would keep the graph and its camera alive, and the count of live
        // instances after the close would not be zero.
        graph = nullptr;

        // The selected format was set on the capture pin before the graph was rendered.
        auto calls = m_camera->Record().FormatCalls();
        // Stops here when nothing was recorded, since back() needs at least one entry.
        ASSERT_FALSE(calls.empty());
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_MJPG, calls.back().subtype));
        EXPECT_EQ(640, calls.back().width);
        EXPECT_EQ(480, calls.back().height);

        EXPECT_EQ(0, CloseCaptureDevice());
        EXPECT_EQ(0, m_camera->Record().LiveInstances()) << "the graph keeps the camera alive";
        // Takes down this case's camera and classes before the next Prepare. The framework calls
        // it once more after the last case.
        TearDown();
    }
    // Checked after the loop, so that one look covers the frames of all cases.
    EXPECT_EQ(0, MjpegTransformDecodeFailures());
}

// No format is selected here, so the 1280 x 720 of the default camera must be chosen. The point
// (1000, 600) lies right of 640 and below 360, in the white quadrant.
TEST_F(CameraGraph, TheLargestFormatIsUsedWhenNothingElseWasChosen) {
    Prepare(false, false);
    ASSERT_EQ(S_OK, OpenCaptureDevice(m_index, 0, callback));
    ASSERT_TRUE(WaitFor([&] { return callback->Samples() >= 1; }));
    EXPECT_EQ(1280, callback->startHeader.bmiHeader.biWidth);
    EXPECT_EQ(720, callback->startHeader.bmiHeader.biHeight);
    EXPECT_EQ(1280 * 720 * 4, callback->lastLength);
    EXPECT_TRUE(Near(callback->At(1280, 720, 1000, 600), 255, 255, 255));
}

// With no listed format the camera's current one, YUY2 at 320 x 240, is the starting point: the
// size is kept and only the subtype is to change to MJPG.
TEST_F(CameraGraph, WithoutAChosenFormatTheCameraIsAskedForMjpgInItsCurrentSize) {
    struct Case {
        const char* name;
        bool acceptsMjpeg;
        HRESULT opened;
        GUID lastSetSubtype;
    } cases[] = {
        {"camera switches to MJPG", true, S_OK, MEDIASUBTYPE_MJPG},
        {"camera refuses MJPG: its format is put back", false, E_FAIL, MEDIASUBTYPE_YUY2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualCameraConfig config;
        // Nothing above 320 x 240: the model lists no format, so none is chosen.
        config.formats = {{MEDIASUBTYPE_YUY2, 320, 240, {333333}}, {MEDIASUBTYPE_MJPG, 320, 240, {333333}}};
        config.initialFormat = 0;
        config.acceptsMjpegSwitch = c.acceptsMjpeg;
        Prepare(false, false, config);
        ComPointer<IDeviceInfo> device;
        ASSERT_EQ(S_OK, GetDeviceEnumerator()->GetDevice(m_index, true, device.ReleaseAndGetAddressOf()));
        EXPECT_EQ(0, device->GetFormatCount());

        ComPointer<ICoravelCamCallback> cb;
        ASSERT_EQ(S_OK, SharedObject<RecordingCamCallback>::Create(cb.ReleaseAndGetAddressOf()));
        auto* recording = static_cast<RecordingCamCallback*>(cb.Get());
        EXPECT_EQ(c.opened, OpenCaptureDevice(m_index, 0, cb));
        auto calls = m_camera->Record().FormatCalls();
        // One recorded call is expected either way: the accepted switch to MJPG, or, when that is
        // refused, the YUY2 format being set again. The refused attempt itself does not appear in
        // the record.
        ASSERT_EQ(1u, calls.size());
        EXPECT_TRUE(IsEqualGUID(c.lastSetSubtype, calls[0].subtype));
        EXPECT_EQ(320, calls[0].width);
        if (SUCCEEDED(c.opened)) {
            EXPECT_TRUE(WaitFor([&] { return recording->Samples() >= 1; }));
            EXPECT_EQ(320 * 240 * 4, recording->lastLength);
        }
        TearDown();
    }
}

// Sets values through the interfaces the program hands out and reads them back from the virtual
// camera's own record, which proves that the interfaces belong to the open camera and not to a
// copy.
TEST_F(CameraGraph, CameraControlsReachTheOpenCamera) {
    Prepare(true, false);
    ComPointer<IAMVideoProcAmp> procAmp;
    ComPointer<IAMCameraControl> cameraControl;
    ComPointer<IKsControl> ksControl;
    // No open camera: every getter says -1.
    EXPECT_EQ(-1, GetVideoProcAmp(procAmp.ReleaseAndGetAddressOf()));
    EXPECT_EQ(-1, GetCameraControl(cameraControl.ReleaseAndGetAddressOf()));
    EXPECT_EQ(-1, GetKsControl(ksControl.ReleaseAndGetAddressOf()));

    ASSERT_EQ(S_OK, OpenCaptureDevice(m_index, 0, callback));
    ASSERT_EQ(0, GetVideoProcAmp(procAmp.ReleaseAndGetAddressOf()));
    ASSERT_EQ(0, GetCameraControl(cameraControl.ReleaseAndGetAddressOf()));
    ASSERT_EQ(0, GetKsControl(ksControl.ReleaseAndGetAddressOf()));

    EXPECT_EQ(S_OK, procAmp->Set(VideoProcAmp_Brightness, 42, VideoProcAmp_Flags_Manual));
    EXPECT_EQ(S_OK, cameraControl->Set(CameraControl_Focus, -7, CameraControl_Flags_Auto));
    long value = 0, flags = 0;
    // The first argument tells the two groups of controls apart in the record: 0 for the
    // IAMVideoProcAmp values, 1 for the IAMCameraControl ones.
    ASSERT_TRUE(m_camera->Record().GetControl(0, VideoProcAmp_Brightness, &value, &flags));
    EXPECT_EQ(42, value);
    EXPECT_EQ(VideoProcAmp_Flags_Manual, flags);
    ASSERT_TRUE(m_camera->Record().GetControl(1, CameraControl_Focus, &value, &flags));
    EXPECT_EQ(-7, value);
    EXPECT_EQ(CameraControl_Flags_Auto, flags);

    KSPROPERTY property = {};
    property.Set = PROPSETID_VIDCAP_VIDEOPROCAMP;
    property.Id = 3;
    property.Flags = KSPROPERTY_TYPE_SET;
    // Four different bytes, so that a shortened or reordered transfer would show in the
    // comparison.
    BYTE data[4] = {1, 2, 3, 4};
    ULONG returned = 0;
    EXPECT_EQ(S_OK, ksControl->KsProperty(&property, sizeof(property), data, sizeof(data), &returned));
    std::vector<BYTE> stored;
    ASSERT_TRUE(m_camera->Record().KsPropertyGet(PROPSETID_VIDCAP_VIDEOPROCAMP, 3, &stored));
    EXPECT_EQ(std::vector<BYTE>(data, data + 4), stored);

    // The camera is still open here, so the -1 comes from the null pointer alone.
    EXPECT_EQ(-1, GetVideoProcAmp(nullptr));
}

// A close has to wait for the streaming thread, and that thread may be asking for a control at the
// same moment. If each waited for the other, neither would go on, so fifteen rounds try to bring
// the two together.
TEST_F(CameraGraph, ControlsAskedForOnTheStreamingThreadNeverHoldUpAClose) {
    Prepare(false, false);
    ASSERT_TRUE(SelectSize(m_index, 320, 240));
    callback->askForControls = true;
    // A deadlock would hang the run: end it with a message instead.
    UniqueKernelHandle finishedEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The watchdog gets a copy of the raw handle. It stays valid because finishedEvent outlives
    // the join.
    HANDLE finished = finishedEvent.Get();
    std::thread watchdog([finished] {
        if (WaitForSingleObject(finished, 60000) == WAIT_TIMEOUT) {
            std::fprintf(stderr, "CloseCaptureDevice is stuck behind a control request of the streaming thread\n");
            // TerminateProcess ends the process without flushing the C streams, so the message is
            // pushed out first. An ordinary exit could itself hang on the stuck threads.
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    });
    for (int i = 0; i < 15; ++i) {
        // The callback and its counter serve all rounds, so a new frame is recognised by the count
        // rising above this value.
        const long before = callback->Samples();
        ASSERT_EQ(S_OK, OpenCaptureDevice(m_index, 0, callback));
        EXPECT_TRUE(WaitFor([&] { return callback->Samples() > before; }));
        // The pause is 0, 12, 24, 36 or 48 ms, each three times in fifteen rounds, so that a close
        // can also fall into the 20 ms sleep in OnSample.
        Sleep(i % 5 * 12); // close at different points of the frame period
        EXPECT_EQ(0, CloseCaptureDevice()) << "close " << i;
    }
    // Must come before the join, which would otherwise wait until the watchdog's minute is over
    // and the process is ended.
    SetEvent(finished);
    watchdog.join();
    // Shows that the streaming thread really asked; without requests the closes would prove
    // nothing.
    EXPECT_GT(callback->controlRequests, 0);
}

TEST_F(CameraGraph, BadOpensFailWithoutTouchingTheRunningGraph) {
    Prepare(false, false);
    ASSERT_EQ(S_OK, OpenCaptureDevice(m_index, 0, callback));
    ASSERT_TRUE(WaitFor([&] { return callback->Samples() >= 1; }));

    const int count = GetDeviceEnumerator()->GetDeviceCount(true);
    // The count is the first index past the end. Both bad indexes must be refused before anything
    // of the running graph is closed.
    EXPECT_EQ(E_INVALIDARG, OpenCaptureDevice(count, 0, callback));
    EXPECT_EQ(E_INVALIDARG, OpenCaptureDevice(-1, 0, callback));
    const long before = callback->Samples();
    // Asks for at least three more frames, so that one already on its way when the count was taken
    // is not enough.
    EXPECT_TRUE(WaitFor([&] { return callback->Samples() > before + 2; })) << "the graph stopped";
    ComPointer<IAMVideoProcAmp> procAmp;
    EXPECT_EQ(0, GetVideoProcAmp(procAmp.ReleaseAndGetAddressOf()));

    // A missing callback has another error code than a bad index. It is tried last, as nothing
    // after it relies on the running graph.
    EXPECT_EQ(E_FAIL, OpenCaptureDevice(m_index, 0, nullptr));
}

TEST_F(CameraGraph, OpeningAgainWhileRunningSwitchesToTheNewFormat) {
    Prepare(false, false);
    ASSERT_TRUE(SelectSize(m_index, 640, 480));
    ASSERT_EQ(S_OK, OpenCaptureDevice(m_index, 0, callback));
    ASSERT_TRUE(WaitFor([&] { return callback->Samples() >= 2; })) << "no frames at 640 x 480";
    EXPECT_EQ(640 * 480 * 4, callback->lastLength);

    // Another format chosen while the graph runs: the camera opens again in it, and only its
    // frames come from then on, through one camera instance.
    ASSERT_TRUE(SelectSize(m_index, 320, 240));
    ASSERT_EQ(S_OK, OpenCaptureDevice(m_index, 0, callback));
    EXPECT_EQ(320, callback->startHeader.bmiHeader.biWidth);
    // Counted only after the second open has returned, so the frames of the old size cannot
    // satisfy the wait.
    const long before = callback->Samples();
    ASSERT_TRUE(WaitFor([&] { return callback->Samples() >= before + 2; })) << "no frames after the switch";
    EXPECT_EQ(320 * 240 * 4, callback->lastLength);
    // Two instances here would mean that the first graph had not let go of the camera.
    EXPECT_EQ(1, m_camera->Record().LiveInstances());
    EXPECT_EQ(0, CloseCaptureDevice());
}

// The callback refuses the start, which must stop the opening before the graph runs and leave a
// trace in the log. The same objects are then used for an open that works.
TEST_F(CameraGraph, AFailingStartLeavesTheGraphStoppedAndIsLogged) {
    Prepare(false, false);
    const std::wstring folder = MakeScratchDirectory(L"camera-log");
    {
        // The log is written to the temporary folder, so that folder is redirected for the failing
        // calls only. The block ends before the log is read.
        TempFolderOverride temp(folder);
        callback->startResult = E_UNEXPECTED;
        // The callback's own code is not passed on: E_UNEXPECTED comes back as E_FAIL.
        EXPECT_EQ(E_FAIL, OpenCaptureDevice(m_index, 0, callback));
        EXPECT_EQ(1, callback->starts);
        // The graph was never run, so no frame can come.
        EXPECT_EQ(0, m_camera->Record().Runs());
        EXPECT_EQ(0, callback->Samples());
        EXPECT_EQ(0, CloseCaptureDevice());
        // Made only for its log line about the missing callback, which is looked for below.
        EXPECT_EQ(E_FAIL, OpenCaptureDevice(m_index, 0, nullptr));
    }
    const std::string log = ReadFileBytes(folder + L"MorvaneSoftLog.txt");
    // The log is already in memory, so the folder can go before the checks, and a failed one
    // leaves nothing behind.
    RemoveTree(folder);
    // These fragments must match the log letter for letter, with its spelling and its asterisks.
    EXPECT_NE(std::string::npos, log.find("pmtDV formattype:FORMAT_VideoInfo")) << log;
    EXPECT_NE(std::string::npos, log.find(">******StartPreview() is failed.")) << log;
    EXPECT_NE(std::string::npos, log.find("<CCpatureDevice:")) << log;
    EXPECT_NE(std::string::npos, log.find(">******corvlCamCallback is NULL")) << log;

    // The next open builds and starts afresh.
    callback->startResult = S_OK;
    ASSERT_EQ(S_OK, OpenCaptureDevice(m_index, 0, callback));
    EXPECT_TRUE(WaitFor([&] { return callback->Samples() >= 1; }));
}

// Looks for slow leaks: what one open and close leaves behind may be too small to notice, but two
// hundred of them add up.
TEST_F(CameraGraph, OpensAndClosesTwoHundredTimesWithFramesFlowing) {
    Prepare(true, false);
    ASSERT_TRUE(SelectSize(m_index, 320, 240));
    OwnCounts atStart;
    for (int i = 0; i < 200; ++i) {
        const long before = callback->Samples();
        ASSERT_EQ(S_OK, OpenCaptureDevice(m_index, 0, callback)) << "open " << i;
        ASSERT_TRUE(WaitFor([&] { return callback->Samples() > before; })) << "no frame after open " << i;
        ASSERT_EQ(0, CloseCaptureDevice());
        if (i == 9) {
            // Measured after the first opens have loaded every library and cache.
            atStart = CountOwn();
            ASSERT_TRUE(Measured(atStart));
        }
    }
    // Threads of the last graph may still be ending.
    WaitFor([&] { return CountOwnThreads() <= atStart.threads + 2; }, 60000);
    // The baseline was taken after the tenth round, so 200 - 10 = 190 opens lie between the two
    // measurements.
    EXPECT_TRUE(GrewNoMoreThan(atStart, CountOwn(), 200 - 10, 2)); // one graph per open
    EXPECT_EQ(0, m_camera->Record().LiveInstances());
}

// The server that tools/run.sh registers: a camera the program lists and opens by itself, its
// classes found through the registry of the prefix.
TEST_F(CameraGraph, TestFilterServerRegistersAWorkingCamera) {
    const std::wstring dll = ExecutableDirectory() + L"..\\support\\PellatixTestFilters.dll";
    // The library has to stay loaded until the end of the test, because the guard below may call
    // into it from its destructor.
    HMODULE module = LoadLibraryW(dll.c_str());
    ASSERT_NE(nullptr, module);
    using Entry = HRESULT(STDAPICALLTYPE*)();
    // The detour through void* keeps compilers from warning about a cast between unrelated
    // function types.
    auto registerServer = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    auto unregisterServer =
        reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
    ASSERT_NE(nullptr, registerServer);
    ASSERT_NE(nullptr, unregisterServer);
    ASSERT_EQ(S_OK, registerServer());
    // The registration is the prefix's, shared by every later test: undone however this ends.
    struct Unregister {
        Entry entry;
        bool done = false;
        HRESULT Now() {
            // Set before the call, so the destructor does not unregister a second time even when
            // this attempt fails.
            done = true;
            return entry();
        }
        ~Unregister() {
            if (!done)
                entry();
        }
    } registration{unregisterServer};
    // Prepare is not used here, so the renderer is refused by hand and the frames go through the
    // grabber. No decoder is registered for the test, as the server's classes are to be found
    // through the registry.
    ASSERT_EQ(S_OK, m_plugin.Register(CLSID_D2DVideoRender, FailingCreator));

    RefreshCameraList();
    int index = -1;
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    for (int i = 0; i < enumerator->GetDeviceCount(true); ++i) {
        ComPointer<IDeviceInfo> device;
        enumerator->GetDevice(i, true, device.ReleaseAndGetAddressOf());
        // This camera is recognised by its friendly name, not by the path that CameraIndex looks
        // for.
        if (device && device->GetFriendlyName() == L"Pellatix Virtual Camera")
            index = i;
    }
    // When the test ends here, the guard's destructor still undoes the registration.
    ASSERT_GE(index, 0);
    EXPECT_EQ(S_OK, OpenCaptureDevice(index, 0, callback));
    EXPECT_TRUE(WaitFor([&] { return callback->Samples() >= 2; }));
    EXPECT_EQ(1280 * 720 * 4, callback->lastLength);
    EXPECT_EQ(0, CloseCaptureDevice());

    EXPECT_EQ(S_OK, registration.Now());
    // The list has to be read again before the check, or it would still show the camera as
    // registered.
    RefreshCameraList();
    for (int i = 0; i < enumerator->GetDeviceCount(true); ++i) {
        ComPointer<IDeviceInfo> device;
        enumerator->GetDevice(i, true, device.ReleaseAndGetAddressOf());
        EXPECT_NE(L"Pellatix Virtual Camera", device->GetFriendlyName());
    }
}

TEST(SaveGraphFile, RefusesNoGraphAndReportsAnUnwritablePath) {
    EXPECT_EQ(E_POINTER, SaveGraphFile(nullptr, L"C:\\x.GRF"));
    ComPointer<IGraphBuilder> graph;
    // An empty graph is enough: the saving is expected to fail on the path, whatever the graph
    // holds.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(graph.ReleaseAndGetAddressOf())));
    // The folders do not exist, so no file can be created there. Any failure code is accepted.
    EXPECT_TRUE(FAILED(SaveGraphFile(graph, L"C:\\no such folder\\at all\\MorvaneSoftLive.GRF")));
}

} // namespace
