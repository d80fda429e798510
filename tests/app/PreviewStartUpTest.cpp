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

// The first line of `calls` that starts with `head`.
Calls::const_iterator FirstOf(const Calls& calls, const std::string& head) {
    return std::find_if(calls.begin(), calls.end(), [&head](const std::string& line) { return StartsWith(line, head); });
}

// Answers messages until the start-up thread has opened the camera, 10 s at most.
bool PumpUntilCameraOpened(EngineCallLog* log) {
    return TestSupport::PumpMessagesUntil(
        [log] {
            const Calls lines = log->Lines();
            return FirstOf(lines, "live.SetPowerLineFrequency(") != lines.end();
        },
        10000);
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

// Starts a resource thread that runs W::Run on a new W noting in `log`, and returns the W: it is
// left to the thread should the thread never run.
template <class W> W* StartWidget(EngineCallLog* log) {
    auto* widget = new W;
    widget->log = log;
    UniqueKernelHandle notUsed{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    WidgetSupport::StartResourceThread(nullptr, &W::Run, widget, notUsed.Get());
    return widget;
}

} // namespace

TEST_F(PreviewWindowTest, WidgetsMakeTheirDrawingResourcesOnlyOnceTheLiveEngineHasStarted) {
    // The start-up thread stops before it makes the live engine; a widget queued meanwhile
    // gets its turn only after the live engine is made and its camera step done, and gets it
    // then without anything else asking.
    CreateHeldBefore("live");
    auto* probe = StartWidget<TurnProbe>(&m_engines->log); // freed once it has run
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

namespace {

// The start-up's waits for the preview windows made while the object lives.
class StartUpWaitsForTest {
public:
    StartUpWaitsForTest(DWORD firstPictureMs, DWORD widgetsMs)
        : m_previous(WindowPreview::ReplaceStartUpWaits({firstPictureMs, widgetsMs})) {}
    ~StartUpWaitsForTest() { WindowPreview::ReplaceStartUpWaits(m_previous); }

private:
    WindowPreview::StartUpWaits m_previous;
};

} // namespace

TEST_F(PreviewWindowTest, TheWidgetsGetTheirTurnWhileTheCameraOpenHangs) {
    // A camera whose open does not return holds the bars' widgets no longer than the wait for a
    // first picture: they make their drawing resources while the open still hangs.
    StartUpWaitsForTest waits(200, 200);
    ResetEvent(m_engines->liveOpenGoOn.Get());
    Create();
    auto* probe = StartWidget<TurnProbe>(&m_engines->log);
    EngineCallLog* log = &m_engines->log;
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([log] { return log->Contains("live.OpenCamera(0,0)"); }, 10000))
        << "the camera's open did not begin";

    HANDLE ran = probe->ran.Get();
    const bool turned =
        TestSupport::PumpMessagesUntil([ran] { return WaitForSingleObject(ran, 0) == WAIT_OBJECT_0; }, 10000);
    const bool stillOpening = !log->Contains("live.SetPowerLineFrequency(0)");
    SetEvent(m_engines->liveOpenGoOn.Get());
    WaitUntilStarted();
    ASSERT_TRUE(turned) << "the widgets never got their turn while the camera's open hung";
    EXPECT_TRUE(stillOpening);
    EXPECT_TRUE(std::none_of(probe->seen.begin(), probe->seen.end(), [](const std::string& line) {
        return StartsWith(line, "live.SetPowerLineFrequency(");
    })) << "the widget's turn came only once the open had returned";
    delete probe;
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
        auto* probe = StartWidget<TurnProbe>(&m_engines->log);
        EngineCallLog* log = &m_engines->log;
        ASSERT_TRUE(PumpUntilCameraOpened(log)) << "the camera was not opened";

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
        const auto at = [&calls](const std::string& head) { return FirstOf(calls, head); };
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

namespace {

// A widget whose resource procedure waits (10 s at most) until the test lets it go on, then
// notes in the engines' log that it is done.
struct HeldWidget {
    EngineCallLog* log = nullptr;
    UniqueKernelHandle go{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueKernelHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    static void Run(void* self) {
        auto* widget = static_cast<HeldWidget*>(self);
        WaitForSingleObject(widget->go.Get(), 10000);
        widget->log->Add("test: the widget is done");
        SetEvent(widget->done.Get());
    }
};

} // namespace

TEST_F(PreviewWindowTest, TheOtherEnginesAreMadeOnceTheWidgetsHaveTheirResources) {
    // After the live picture, the widgets make their drawing resources before the drawing
    // board's and playback's engines are made; a mode the user chooses meanwhile has them made
    // at once.
    for (const bool chooseMode : {false, true}) {
        SCOPED_TRACE(chooseMode ? "the drawing board chosen" : "nothing chosen");
        Create();
        auto* widget = StartWidget<HeldWidget>(&m_engines->log);
        EngineCallLog* log = &m_engines->log;
        ASSERT_TRUE(PumpUntilCameraOpened(log)) << "the camera was not opened";

        if (chooseMode) {
            EXPECT_EQ(S_OK, m_preview.object->SwitchMode(WindowPreview::ModeDrawing));
            WaitUntilStarted();
            EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(widget->done.Get(), 0));
            SetEvent(widget->go.Get());
        } else {
            SetEvent(widget->go.Get());
            WaitUntilStarted();
        }
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(widget->done.Get(), 10000));

        const Calls calls = log->Lines();
        const auto at = [&calls](const std::string& head) { return FirstOf(calls, head); };
        ASSERT_NE(calls.end(), at("drawing."));
        ASSERT_NE(calls.end(), at("playback."));
        if (chooseMode) {
            EXPECT_LT(at("drawing."), at("test: the widget is done")) << "the chosen mode waited for the widget";
        } else {
            EXPECT_LT(at("test: the widget is done"), at("drawing.")) << "the drawing board's engine was made before";
            EXPECT_LT(at("test: the widget is done"), at("playback.")) << "playback's engine was made before";
        }
        delete widget;
        Stop();
        m_engines->log.Take();
    }
}
