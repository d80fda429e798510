#pragma once
// A preview window on a stand-in main window, with recording engines in place of the
// program's, and settings under a product key of the tests' own.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/WindowPreview.h"
#include "foundation/UniqueHandle.h"
#include "tests/app/RecordingEngine.h"
#include "tests/support/CommandRecordingParent.h"

// The settings key of these tests: emptied before each test and removed after it.
class TestSettings {
public:
    TestSettings();
    ~TestSettings();
    static void Clear();
};

// The engine factory of the tests: three recording engines sharing one log.
class RecordingEngines {
public:
    RecordingEngines();
    ~RecordingEngines();
    EngineCallLog log;
    RecordingEngine* live = nullptr; // alive while the preview window that made them lives
    RecordingEngine* playback = nullptr;
    RecordingEngine* drawing = nullptr;
    // Configures the live engine when it is made (on the start-up thread).
    HRESULT liveStartRecordResult = S_OK;
    // When named ("drawing", "playback" or "live"), the start-up thread stops before it makes
    // that engine: it signals `held` and goes on once `resume` is signalled (10 s at most).
    std::string holdBefore;
    UniqueKernelHandle held{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueKernelHandle resume{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // The live engine's first picture shown: set from the start, so that the start-up does not
    // wait for it, unless a test resets it before the preview window is made.
    UniqueKernelHandle liveFrameShown{CreateEventW(nullptr, TRUE, TRUE, nullptr)};
    // The live engine's camera open goes on: set from the start; a test that resets it before
    // the preview window is made has the open hang until it sets it again.
    UniqueKernelHandle liveOpenGoOn{CreateEventW(nullptr, TRUE, TRUE, nullptr)};

private:
    PreviewEngineFactory m_previous;
};

class PreviewWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the parent and the preview window and waits until the start-up thread is done.
    void Start();
    // The two halves of Start: the windows made, then the wait (answering the messages the
    // start-up thread sends meanwhile).
    void Create();
    void WaitUntilStarted();
    // Create, with the start-up thread stopped before it makes `engine` ("live", "drawing" or
    // "playback"); returns once it has stopped there. It goes on when m_engines->resume is set.
    void CreateHeldBefore(const char* engine);
    // Destroys the preview window and its parent, as the main window's end does.
    void Stop();
    // The calls since the last Take, without those the camera worker makes, which stay.
    std::vector<std::string> TakeUiCalls();
    LRESULT Command(WORD code, WORD argument = 0, LPARAM lParam = 0);
    HWND PreviewHandle();

    std::wstring m_folder; // a scratch folder, used as "RecordPath"
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<RecordingEngines> m_engines;
    ComPointer<TestSupport::CommandRecordingParent> m_parent;
    TestSupport::CommandRecordingParent::Widget<WindowPreview> m_preview;
};
