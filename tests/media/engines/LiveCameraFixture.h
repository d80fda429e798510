#pragma once
// The live engine on virtual cameras: a camera of a model that zooms itself and one that does
// not, the MJPG decoder stand-in and the renderer plug-in made available to the graph, a
// notify window that keeps every notification (and a copy of each tip as it arrives), and a
// microphone model on fake endpoints with fake source readers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "media/DShowPreview.h"
#include "tests/support/FakeAudioEndpoints.h"
#include "tests/support/FakeSourceReader.h"
#include "tests/support/PixelWindow.h"
#include "tests/support/RegisteredClass.h"
#include "tests/support/VirtualCameraInstall.h"

namespace EngineTests {

// The live engine with a count of the frames the graph handed it.
class CountingPreview : public DShowPreview {
public:
    static HRESULT Make(HWND video, HWND notify, CountingPreview** out) { return CreateEngine(video, notify, out); }
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, GUID major, GUID subtype, double time) override {
        InterlockedIncrement(&frames);
        return DShowPreview::OnSample(buffer, length, major, subtype, time);
    }
    LONG Frames() const { return InterlockedCompareExchange(const_cast<LONG*>(&frames), 0, 0); }
    // What the tip event's lParam points at.
    auto TipRecord() const { return &m_tip; }
    static LONG& Alive() {
        static LONG alive = 0;
        return alive;
    }

    LONG frames = 0;

protected:
    friend class CPreview;
    CountingPreview(HWND video, HWND notify) : DShowPreview(video, notify) { InterlockedIncrement(&Alive()); }
    ~CountingPreview() override { InterlockedDecrement(&Alive()); }
};

// A hidden window that keeps the engine notifications sent or posted to it.
class NotifySink {
public:
    struct Entry {
        WORD code;
        LPARAM lParam;
        std::wstring tipText; // for ShowTip: the tip's text when it arrived
        int tipNumber = 0;
    };
    NotifySink();
    ~NotifySink();
    HWND Handle() const { return m_hwnd; }
    // Dispatches the posted messages and hands out everything kept so far.
    std::vector<Entry> Take();
    // What has arrived so far without dispatching anything: the notifications sent.
    std::vector<Entry> Peek() const { return m_entries; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_hwnd = nullptr;
    std::vector<Entry> m_entries;
};

bool HasEntry(const std::vector<NotifySink::Entry>& entries, WORD code, LPARAM lParam);

struct CameraSetup {
    const CLSID* clsid;
    const wchar_t* instance;
    const wchar_t* devicePath;
};
// A camera of a model that zooms through its extension unit, and one that does not.
extern const CameraSetup kZoomCamera;
extern const CameraSetup kPlainCamera;

// The process's microphone endpoints, which the microphone model is built on.
TestSupport::FakeAudioEndpoints* LiveEndpoints();

class LiveCameraTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plugs in a camera (config may change its formats and control ranges); its model index.
    int Plug(const CameraSetup& setup, TestSupport::VirtualCameraConfig config = TestSupport::VirtualCameraConfig());
    // Selects the MJPG format of that size on camera `index`.
    bool SelectSize(int index, LONG width, LONG height);
    // Adds a microphone to the model, as plugging it in would.
    void PlugMicrophone(const wchar_t* id, const wchar_t* name);
    bool WaitForFrames(LONG more, DWORD timeoutMs = 5000);

    std::unique_ptr<TestSupport::PixelWindow> m_window;
    std::unique_ptr<NotifySink> m_sink;
    ComPointer<CountingPreview> m_engine;
    std::vector<std::unique_ptr<TestSupport::VirtualCameraInstall>> m_cameras;
    TestSupport::RegisteredClass m_decoder;
    TestSupport::RegisteredClass m_plugin;
    std::vector<std::wstring> m_microphones;
};

} // namespace EngineTests
