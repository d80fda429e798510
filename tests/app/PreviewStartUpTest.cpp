// The preview window's start-up thread and the user: a mode chosen while the engines are still
// being made is the mode the window shows once they are.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/CommandCodes.h"
#include "foundation/Settings.h"
#include "foundation/WidgetSupport.h"
#include "tests/app/PreviewFixture.h"

namespace {

using Calls = std::vector<std::string>;

bool StartsWith(const std::string& line, const std::string& head) {
    return line.rfind(head, 0) == 0;
}

// The last line that starts with one of `heads`, empty when none does.
std::string LastOf(const Calls& calls, std::initializer_list<std::string> heads) {
    for (auto line = calls.rbegin(); line != calls.rend(); ++line)
        for (const std::string& head : heads)
            if (StartsWith(*line, head))
                return *line;
    return std::string();
}

} // namespace

TEST_F(PreviewWindowTest, AModeChosenWhileTheEnginesAreMadeIsTheOneShown) {
    WriteSettingDword(L"HorverBorderColor", PackSettingColor(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f)));
    struct Case {
        const char* holdBefore; // the engine the start-up thread has not made yet
        int mode;
        std::string engine;
    } cases[] = {
        {"live", WindowPreview::ModeDrawing, "drawing"}, // no engine made yet
        {"live", WindowPreview::ModePlayback, "playback"},
        {"drawing", WindowPreview::ModeDrawing, "drawing"}, // the live engine shown, the camera opened
        {"playback", WindowPreview::ModePlayback, "playback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + " chosen before the " + c.holdBefore +
                     " engine was made");
        // The start-up thread has the window show the live engine once made: answered meanwhile.
        CreateHeldBefore(c.holdBefore);
        WindowPreview* preview = m_preview.object;
        EXPECT_EQ(S_OK, preview->SwitchMode(c.mode));
        SetEvent(m_engines->resume.Get());
        WaitUntilStarted();
        ASSERT_TRUE(preview->WaitForCameraWorker(5000));

        // The chosen engine is the one shown last, on its page; the live engine, when it was
        // shown at all, is shown no more, and a camera opened for it is closed again.
        const Calls calls = m_engines->log.Take();
        const std::string shown = LastOf(calls, {"live.SetActive(1,", "drawing.SetActive(1,", "playback.SetActive(1,"});
        EXPECT_TRUE(StartsWith(shown, c.engine + ".SetActive(1,")) << "shown last: " << shown;
        if (c.engine == "drawing") {
            EXPECT_EQ("drawing.SetActive(1,1.00,1.00,1.00,1.00,0)", shown);
        }
        const std::string live = LastOf(calls, {"live.SetActive("});
        EXPECT_TRUE(live.empty() || live == "live.SetActive(0,null,0)") << live;
        const std::string camera = LastOf(calls, {"live.OpenCamera(", "live.Close()"});
        EXPECT_TRUE(camera.empty() || camera == "live.Close()") << camera;
        EXPECT_EQ(c.mode, preview->GetMode());

        // Commands and input go to the chosen mode's engine.
        Command(ToolbarCommand::Undo);
        SendMessageW(PreviewHandle(), WM_KEYDOWN, VK_DELETE, 0);
        EXPECT_EQ(Calls({c.engine + ".Undo()", c.engine + ".OnKeyDown(46)"}), m_engines->log.Take());
        Stop();
        m_engines->log.Take();
    }
}

namespace {

// What a widget's resource procedure saw of the engines when its turn came.
struct TurnProbe {
    EngineCallLog* log = nullptr;
    Calls seen;
    UniqueKernelHandle ran{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    static void Run(void* self) {
        auto* probe = static_cast<TurnProbe*>(self);
        probe->seen = probe->log->Lines();
        SetEvent(probe->ran.Get());
    }
};

} // namespace

TEST_F(PreviewWindowTest, WidgetsMakeTheirDrawingResourcesOnlyOnceTheLiveEngineHasStarted) {
    // The start-up thread stops before it makes the live engine; a widget queued meanwhile
    // gets its turn only after the live engine is made and its camera step done, and gets it
    // then without anything else asking.
    CreateHeldBefore("live");
    // Left to the thread should it never run; freed once it has.
    auto* probe = new TurnProbe;
    probe->log = &m_engines->log;
    UniqueKernelHandle notUsed{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    WidgetSupport::StartResourceThread(nullptr, &TurnProbe::Run, probe, notUsed.Get());
    SetEvent(m_engines->resume.Get());
    WaitUntilStarted();
    HANDLE ran = probe->ran.Get();
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([ran] { return WaitForSingleObject(ran, 0) == WAIT_OBJECT_0; }, 10000))
        << "the widget never got its turn";
    EXPECT_TRUE(std::any_of(probe->seen.begin(), probe->seen.end(), [](const std::string& line) {
        return StartsWith(line, "live.");
    })) << "the widget's turn came before the live engine was made";
    delete probe;
    Stop();
}

TEST_F(PreviewWindowTest, TheOtherEnginesAndTheWidgetsWaitForTheFirstLivePicture) {
    // With the camera opened, the start-up waits until the live engine has shown a picture, or
    // the user chooses a mode, before it makes the drawing board's and playback's engines and
    // lets the widgets make their drawing resources.
    struct Case {
        const char* wait; // what ends it
        bool chooseMode;
    } cases[] = {{"the live picture shown", false}, {"the drawing board chosen", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        ResetEvent(m_engines->liveFrameShown.Get());
        Create();
        auto* probe = new TurnProbe; // left to the thread should it never run
        probe->log = &m_engines->log;
        UniqueKernelHandle notUsed{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        WidgetSupport::StartResourceThread(nullptr, &TurnProbe::Run, probe, notUsed.Get());
        EngineCallLog* log = &m_engines->log;
        ASSERT_TRUE(TestSupport::PumpMessagesUntil(
            [log] {
                const Calls lines = log->Lines();
                return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                    return StartsWith(line, "live.SetPowerLineFrequency(");
                });
            },
            10000))
            << "the camera was not opened";

        const std::string marker = std::string("test: ") + c.wait;
        log->Add(marker);
        if (c.chooseMode)
            EXPECT_EQ(S_OK, m_preview.object->SwitchMode(WindowPreview::ModeDrawing));
        else
            SetEvent(m_engines->liveFrameShown.Get());
        WaitUntilStarted();
        HANDLE ran = probe->ran.Get();
        ASSERT_TRUE(
            TestSupport::PumpMessagesUntil([ran] { return WaitForSingleObject(ran, 0) == WAIT_OBJECT_0; }, 10000))
            << "the widget never got its turn";

        const Calls calls = log->Lines();
        const auto at = [&calls](const std::string& head) {
            return std::find_if(calls.begin(), calls.end(),
                                [&head](const std::string& line) { return StartsWith(line, head); });
        };
        ASSERT_NE(calls.end(), at("drawing."));
        ASSERT_NE(calls.end(), at("playback."));
        EXPECT_LT(at(marker), at("drawing.")) << "the drawing board's engine was made before";
        EXPECT_LT(at(marker), at("playback.")) << "playback's engine was made before";
        EXPECT_NE(probe->seen.end(), std::find(probe->seen.begin(), probe->seen.end(), marker))
            << "the widget's turn came before";
        delete probe;
        Stop();
        m_engines->log.Take();
    }
}
