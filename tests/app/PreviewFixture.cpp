/*
 * Builds and takes down what a preview window is tested in: settings first, then the engine
 * factory, then the windows, and they go in reverse order. The factory functions get no context of
 * their own, so they reach the current RecordingEngines through g_engines. They run on the
 * window's start-up thread while the test thread pumps messages until start-up is done or held
 * before a chosen engine. The window owns the engines made, and plain pointers to them stay behind
 * for the tests.
 */
#include "tests/app/PreviewFixture.h"

#include <objbase.h>

#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "foundation/Settings.h"

namespace {

// Clear deletes this key with everything under it, so it must not be a name that a real program
// keeps settings under.
const wchar_t kProduct[] = L"PellatixPreviewTests";

RecordingEngines* g_engines = nullptr;

class ComApartment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
};
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new ComApartment);

// Where the test asked for it, the start-up thread stops before it makes the named engine.
void HoldBefore(const char* name) {
    if (g_engines->holdBefore != name)
        return;
    SetEvent(g_engines->held.Get());
    // The wait's result is not looked at: without a resume, start-up goes on after ten seconds
    // instead of hanging.
    WaitForSingleObject(g_engines->resume.Get(), 10000);
}

HRESULT MakeDrawing(HWND, HWND, std::unique_ptr<PreviewEngine>* out) {
    HoldBefore("drawing");
    auto engine = std::make_unique<RecordingEngine>("drawing", &g_engines->log);
    // Taken before the move, which leaves engine null.
    g_engines->drawing = engine.get();
    *out = std::move(engine);
    return S_OK;
}

HRESULT MakePlayback(HWND, HWND, std::unique_ptr<PreviewEngine>* out) {
    HoldBefore("playback");
    auto engine = std::make_unique<RecordingEngine>("playback", &g_engines->log);
    g_engines->playback = engine.get();
    *out = std::move(engine);
    return S_OK;
}

HRESULT MakeLive(HWND, HWND, std::unique_ptr<PreviewEngine>* out) {
    HoldBefore("live");
    auto engine = std::make_unique<RecordingEngine>("live", &g_engines->log);
    // The results and events are in place before the window gets the engine and can call it.
    engine->startRecordResult = g_engines->liveStartRecordResult;
    engine->frameShown = g_engines->liveFrameShown.Get();
    engine->openCameraGoOn = g_engines->liveOpenGoOn.Get();
    g_engines->live = engine.get();
    *out = std::move(engine);
    return S_OK;
}

// The worker's calls may land anywhere between those of the user interface thread, so a fixed list
// could not be compared with them. rfind from position 0 is a prefix test that ignores the
// arguments.
bool IsWorkerCall(const std::string& line) {
    return line == "live.Close()" || line.rfind("live.OpenCamera(", 0) == 0 ||
           line.rfind("live.SetPowerLineFrequency(", 0) == 0;
}

} // namespace

TestSettings::TestSettings() {
    Localization::Instance().SetString(L"CFBundleName", kProduct);
    Clear();
}

TestSettings::~TestSettings() {
    Clear();
}

void TestSettings::Clear() {
    RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\") + kProduct).c_str());
}

RecordingEngines::RecordingEngines() {
    // Set before the factory is replaced, because the Make functions dereference it.
    g_engines = this;
    m_previous = ReplacePreviewEngineFactory({MakeDrawing, MakePlayback, MakeLive});
}

RecordingEngines::~RecordingEngines() {
    ReplacePreviewEngineFactory(m_previous);
    g_engines = nullptr;
}

void PreviewWindowTest::SetUp() {
    m_settings = std::make_unique<TestSettings>();
    m_engines = std::make_unique<RecordingEngines>();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    m_folder = std::wstring(temp) + L"PellatixPreviewTests";
    ASSERT_TRUE(EnsureDirectory(m_folder));
    // Written after TestSettings has emptied the key and before a test makes the window that reads
    // it.
    WriteSettingString(L"RecordPath", m_folder);
    WriteSettingString(L"ImportAndExportPath", m_folder);
}

void PreviewWindowTest::TearDown() {
    // The window goes first: its engines hold pointers to the log and events inside m_engines.
    Stop();
    m_engines.reset();
    m_settings.reset();
}

void PreviewWindowTest::Start() {
    Create();
    WaitUntilStarted();
}

void PreviewWindowTest::Create() {
    ASSERT_EQ(S_OK, TestSupport::CommandRecordingParent::Make(640, 480, &m_parent));
    ASSERT_EQ(S_OK, m_parent->AddWidget(0, 0, 640, 480, &m_preview));
}

void PreviewWindowTest::CreateHeldBefore(const char* engine) {
    // Named before Create, since the start-up thread reads it. Both events are manual-reset and
    // stay signalled until reset here.
    m_engines->holdBefore = engine;
    ResetEvent(m_engines->held.Get());
    ResetEvent(m_engines->resume.Get());
    Create();
    HANDLE held = m_engines->held.Get();
    ASSERT_TRUE(
        TestSupport::PumpMessagesUntil([held] { return WaitForSingleObject(held, 0) == WAIT_OBJECT_0; }, 10000));
}

void PreviewWindowTest::WaitUntilStarted() {
    ASSERT_TRUE(m_preview.object);
    // A limit only for a start-up that hangs: a slow one is no failure here.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return m_preview.object->IsStarted(); }, 60000))
        << "the start-up thread did not finish";
    ASSERT_NE(nullptr, m_engines->live);
}

void PreviewWindowTest::Stop() {
    // The null checks let TearDown call this after a failed Create or after a test has already
    // stopped the window.
    if (m_preview.object) {
        // The main window's layout lets its children go when the main window ends.
        m_preview.object->ReleaseOwner();
    }
    if (m_parent)
        m_parent->DestroyChildren();
    m_preview = {};
    if (m_parent) {
        HWND hwnd = nullptr;
        m_parent->Window()->GetWindowHandle(&hwnd);
        DestroyWindow(hwnd);
    }
    m_parent = nullptr;
}

std::vector<std::string> PreviewWindowTest::TakeUiCalls() {
    return m_engines->log.TakeUnless(IsWorkerCall);
}

HWND PreviewWindowTest::PreviewHandle() {
    HWND hwnd = nullptr;
    m_preview.window->GetWindowHandle(&hwnd);
    return hwnd;
}

LRESULT PreviewWindowTest::Command(WORD code, WORD argument, LPARAM lParam) {
    return SendMessageW(PreviewHandle(), WM_COMMAND, MAKEWPARAM(code, argument), lParam);
}
