// The bottom bar: the widgets of each mode, their commands, the record and play buttons whose
// icon is their state, and the stored volume.

#include <gtest/gtest.h>

#include "BarHost.h"
#include "app/BarSupport.h"
#include "app/CommandCodes.h"
#include "app/IWindowBar.h"
#include "app/WindowBottomBar.h"
#include "foundation/ISlider.h"
#include "foundation/Slider.h"
#include "foundation/Text.h"

using namespace BarTesting;
using P = std::pair<WORD, WORD>;

namespace {

// Half the bar's height of 50, in the bar's client coordinates.
constexpr int kY = 25;
// Widget centres, by mode.
constexpr int kSettings = 25, kRecord = 70, kAutoFocus = 200, kZoomOut = 245, kZoomIn = 290, kBrightness = 385,
              kRotation = 525;
// The modes reuse the same places: x 25 is the settings, open or aspect widget and x 70 the record
// or play button, so a constant means its widget only in its own mode.
constexpr int kOpen = 25, kPlay = 70, kElapsed = 125, kPosition = 310, kEndTime = 495, kVolume = 580;
constexpr int kAspect = 25, kCanvasSize = 110, kWhite = 195, kBlack = 240;

// The widget object behind a bar's widget window.
template <class T> T* WidgetObject(Vesko::WindowApiHelpers::IWindow* widget) {
    // The returned pointer is borrowed: this reference ends with the function, and the object
    // lives on only as long as its window or another owner holds it. The cast is unchecked, so T
    // must be the widget's real class.
    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
    if (!widget || FAILED(widget->GetMessageHandler(handler.ReleaseAndGetAddressOf())))
        return nullptr;
    return static_cast<T*>(static_cast<Vesko::WindowApiHelpers::WindowMessageHandler*>(handler.Get()));
}

class BottomBarTest : public BarFixture {
protected:
    // With a height of 50 at y 590 the bar ends at 640, the lower edge of the host.
    Bar Make() { return AddBar<WindowBottomBar>(0, 590, 650, 50); }
    // A mode change can itself send commands to the host, so a test that wants to see only later
    // ones clears the list after this call. A failed assertion here leaves this helper, not the
    // test that called it.
    void SetMode(const Bar& bar, int mode) {
        ComPointer<IWindowBar> modes = bar.As<IWindowBar>();
        ASSERT_TRUE(modes);
        EXPECT_HRESULT_SUCCEEDED(modes->SetMode(mode));
        Pump();
    }
};

} // namespace

TEST_F(BottomBarTest, LiveWidgetsSendTheirCommands) {
    Bar bar = Make();
    Event(bar, EngineNotification::CameraOpened, 1);
    // The order matters: the record click locks the settings, so it comes after the rows that need
    // them free. The zoom rows expect two commands from one click. A slider report holds the value
    // in its high word: MAKEWPARAM(2, 640) is 640 * 65536 + 2, and 640 comes back as the high word
    // of the brightness command.
    struct Case {
        int x;
        WPARAM report; // 0: a click; else what a slider reports
        std::vector<P> sent;
    } cases[] = {
        {kSettings, 0, {P(ToolbarCommand::OpenSettings, 0)}},
        {kAutoFocus, 0, {P(ToolbarCommand::AutoFocus, 0)}},
        {kZoomOut, 0, {P(ToolbarCommand::ZoomOut, 3), P(ToolbarCommand::ZoomOut, 2)}},
        {kZoomIn, 0, {P(ToolbarCommand::ZoomIn, 3), P(ToolbarCommand::ZoomIn, 2)}},
        {kBrightness, MAKEWPARAM(2, 640), {P(ToolbarCommand::Brightness, 640)}},
        {kRotation, MAKEWPARAM(1, 90), {P(ToolbarCommand::Rotate, 90)}},
        {kRecord, 0, {P(ToolbarCommand::Record, 1)}},
        // The settings are locked while a recording is asked for.
        {kSettings, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "widget at x " << c.x);
        m_host->Clear();
        if (c.report)
            Report(bar, c.x, kY, c.report);
        else
            Click(bar, c.x, kY);
        // Compares the whole list, so an extra, missing or reordered command fails as well.
        EXPECT_EQ(c.sent, m_host->Codes());
    }
}

TEST_F(BottomBarTest, RecordButtonAsksByItsIconWhichChangesOnlyWithTheRecordingEvents) {
    Bar bar = Make();
    Click(bar, kRecord, kY);
    EXPECT_TRUE(m_host->Commands().empty()) << "disabled until a camera is open";
    Event(bar, EngineNotification::CameraOpened, 1);
    // The steps build on one another. Two clicks in a row both ask for a start (1), because the
    // click leaves the icon alone; only after RecordStarted does a click ask for a stop (0).
    struct Step {
        WORD event; // 0xFFFF: a click on the record button
        std::vector<P> sent;
    } steps[] = {
        {0xFFFF, {P(ToolbarCommand::Record, 1)}},
        {0xFFFF, {P(ToolbarCommand::Record, 1)}}, // the recording has not started yet
        {EngineNotification::RecordStarted, {}},
        {0xFFFF, {P(ToolbarCommand::Record, 0)}},
        {EngineNotification::RecordStopped, {}},
        {0xFFFF, {P(ToolbarCommand::Record, 1)}},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++);
        m_host->Clear();
        if (s.event == 0xFFFF)
            Click(bar, kRecord, kY);
        else
            Event(bar, s.event, 1);
        // For the event steps the expected list is empty: the event changes the button without
        // sending anything to the host.
        EXPECT_EQ(s.sent, m_host->Codes());
    }
    // The recording-time label shows only while recording.
    Event(bar, EngineNotification::RecordStarted, 1);
    // WidgetAt skips hidden windows, so a null result at this point means that the label is not
    // shown.
    EXPECT_NE(nullptr, bar.WidgetAt(135, kY));
    Event(bar, EngineNotification::RecordStopped, 1);
    EXPECT_EQ(nullptr, bar.WidgetAt(135, kY));
}

TEST_F(BottomBarTest, ARecordingRefusedWhileTheRecordClickIsHandledLeavesTheSettingsUsable) {
    Bar bar = Make();
    Event(bar, EngineNotification::CameraOpened, 1);
    // The program refuses at once (a folder that cannot be used, too little space): it shows its
    // message box, in whose message loop "record stopped" reaches the bar before the click ends.
    m_host->SetAnswer([&](WORD code, WORD high) {
        if (code == ToolbarCommand::Record && high == 1)
            Event(bar, EngineNotification::RecordStopped, 1);
    });
    Click(bar, kRecord, kY);
    // The lambda refers to this test's bar and the host is shared with later tests, while SetUp
    // does not reset the answer, so it has to go before the test ends.
    m_host->SetAnswer(nullptr);
    m_host->Clear();
    Click(bar, kSettings, kY);
    // The settings command gets through only if the stop event that came during the click also
    // released the lock, and the rest of the click did not set it again.
    EXPECT_EQ(std::vector<P>{P(ToolbarCommand::OpenSettings, 0)}, m_host->Codes());
}

TEST_F(BottomBarTest, EachModeShowsItsOwnWidgets) {
    Bar bar = Make();
    // The steps run on one bar and carry its state along. A file reported in the third step is
    // still open in the fifth, which therefore shows the play controls without a new event.
    // Leaving mode 1 with that file open sends Pause, both to mode 2 and to mode 0, while entering
    // mode 1 again sends nothing.
    struct Step {
        bool fileOpens; // the playback engine reports an opened file first
        int mode;
        std::vector<int> shown;
        std::vector<int> hidden;
        std::vector<P> sent; // by the engine event and the mode change
    } steps[] = {
        // Points in the "hidden" lists lie on no widget of the mode shown, only on other modes'.
        {false, 0, {kSettings, kRecord, kAutoFocus, kZoomOut, kZoomIn, kBrightness, kRotation}, {kElapsed, 620}, {}},
        {false, 1, {kOpen}, {kPlay, kElapsed, kPosition, kEndTime, kVolume, kAutoFocus, kBrightness}, {}},
        {true, 1, {kOpen, kPlay, kElapsed, kPosition, kEndTime, kVolume}, {}, {P(ToolbarCommand::Volume, 0)}},
        {false,
         2,
         {kAspect, kCanvasSize, kWhite, kBlack},
         {kZoomIn, kPosition, kEndTime, 620},
         {P(ToolbarCommand::Pause, 0)}},
        // Back to playback: the opened file's controls come back with it.
        {false, 1, {kOpen, kPlay, kPosition, kVolume}, {}, {}},
        {false, 0, {kSettings, kBrightness, kRotation}, {kElapsed, 620}, {P(ToolbarCommand::Pause, 0)}},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++ << ", mode " << s.mode);
        m_host->Clear();
        // Comes before the mode change. In the one step that uses it the bar is already in mode 1
        // from the step before, and the event is what brings out the play controls and the volume
        // command.
        if (s.fileOpens)
            TextEvent(bar, EngineNotification::PlaybackDuration, L"00:01:00");
        SetMode(bar, s.mode);
        EXPECT_EQ(s.sent, m_host->Codes());
        for (int x : s.shown)
            EXPECT_NE(nullptr, bar.WidgetAt(x, kY)) << "nothing shown at x " << x;
        for (int x : s.hidden)
            EXPECT_EQ(nullptr, bar.WidgetAt(x, kY)) << "something shown at x " << x;
    }
}

TEST_F(BottomBarTest, PlaybackAndDrawingWidgetsSendTheirCommands) {
    Bar bar = Make();
    SetMode(bar, 1);
    // Without an opened file mode 1 shows just the open button, and the clicks on the play,
    // position and volume places would find no widget.
    TextEvent(bar, EngineNotification::PlaybackDuration, L"00:01:00");
    // Seek and Volume pass the report on differently from the live sliders: its low word becomes
    // the command's high word and its value goes into lParam, so MAKEWPARAM(2, 300) arrives as
    // (Seek, 2) with lParam 300. The two play rows belong together: the first click sends Play and
    // turns the button, so the second sends Pause.
    struct Case {
        int mode;
        int x;
        WPARAM report;
        std::vector<P> sent;
        LPARAM lParam; // of the first command, -1 when not checked
    } cases[] = {
        {1, kOpen, 0, {P(ToolbarCommand::OpenMedia, 0)}, -1},
        {1, kPlay, 0, {P(ToolbarCommand::Play, 0)}, -1},
        {1, kPlay, 0, {P(ToolbarCommand::Pause, 0)}, -1},
        {1, kPosition, MAKEWPARAM(2, 300), {P(ToolbarCommand::Seek, 2)}, 300},
        {1, kVolume, MAKEWPARAM(1, 70), {P(ToolbarCommand::Volume, 1)}, 70},
        {2, kWhite, 0, {P(ToolbarCommand::PageWhite, 0)}, -1},
        {2, kBlack, 0, {P(ToolbarCommand::PageBlack, 0)}, -1},
        {2, kCanvasSize, MAKEWPARAM(ToolbarCommand::CanvasSize, 1), {P(ToolbarCommand::CanvasSize, 1)}, -1},
        // The aspect-ratio icon takes no clicks.
        {2, kAspect, 0, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", widget at x " << c.x);
        // Set again for every row, even when it is unchanged, so repeating a mode must not reset
        // the play button. It comes before Clear because the step from mode 1 to 2 can send a
        // Pause that is not part of the row.
        SetMode(bar, c.mode);
        m_host->Clear();
        if (c.report)
            Report(bar, c.x, kY, c.report);
        else
            Click(bar, c.x, kY);
        EXPECT_EQ(c.sent, m_host->Codes());
        // An empty list has already failed the comparison above; the check keeps the index below
        // from reading past its end.
        if (c.lParam >= 0 && !m_host->Commands().empty()) {
            EXPECT_EQ(c.lParam, m_host->Commands()[0].lParam);
        }
    }
}

TEST_F(BottomBarTest, PlayButtonFollowsThePlaybackEvents) {
    Bar bar = Make();
    SetMode(bar, 1);
    TextEvent(bar, EngineNotification::PlaybackDuration, L"00:00:10");
    struct Step {
        WORD event; // before the click
        WORD sent;
    } steps[] = {
        {EngineNotification::PlaybackOpened, ToolbarCommand::Pause}, // playing: the button pauses
        {EngineNotification::PlaybackEnded, ToolbarCommand::Play},
        {EngineNotification::PlaybackOpened, ToolbarCommand::Pause},
    };
    for (const Step& s : steps) {
        // Sent ahead of Clear, so that the list compared below holds just what the click sends.
        Event(bar, s.event, 0);
        m_host->Clear();
        Click(bar, kPlay, kY);
        EXPECT_EQ(std::vector<P>{P(s.sent, 0)}, m_host->Codes()) << "after event " << s.event;
    }
    // A picture opened instead of a recording: the play controls go.
    Event(bar, EngineNotification::PlaybackClosed, 0);
    // The play button's place must be empty while the open button stays, as another file can still
    // be chosen.
    EXPECT_EQ(nullptr, bar.WidgetAt(kPlay, kY));
    EXPECT_NE(nullptr, bar.WidgetAt(kOpen, kY));
}

TEST_F(BottomBarTest, LiveDisplaysFollowTheirEvents) {
    Bar bar = Make();
    Event(bar, EngineNotification::CameraOpened, 1);
    Event(bar, EngineNotification::RecordStarted, 1);
    enum Reading { SliderValue, LabelText, SliderLabel };
    // The texts travel as the engines send them: the address of the sender's posted text.
    EngineNotification::PostedText recordTime, endTime, elapsed, resolution;
    recordTime.Set(L"00:01:05");
    endTime.Set(L"00:02:30");
    elapsed.Set(L"00:00:12");
    resolution.Set(L"1920 x 1080");
    using EngineNotification::Pack;
    // The end time row comes before the other playback rows on purpose: its duration event opens
    // the file, and without that the elapsed label and the position slider would not be shown.
    struct Case {
        const char* name;
        int mode;
        WORD event;
        LPARAM value;
        int x;
        Reading reading;
        int number;
        const wchar_t* text;
    } cases[] = {
        {"brightness", 0, EngineNotification::BrightnessValue, Pack<EngineNotification::BrightnessValue>(640),
         kBrightness, SliderValue, 640, nullptr},
        {"recording time", 0, EngineNotification::RecordTime, Pack<EngineNotification::RecordTime>(recordTime), 135,
         LabelText, 0, L"00:01:05"},
        {"end time", 1, EngineNotification::PlaybackDuration, Pack<EngineNotification::PlaybackDuration>(endTime),
         kEndTime, LabelText, 0, L"00:02:30"},
        {"elapsed time", 1, EngineNotification::PlaybackElapsed, Pack<EngineNotification::PlaybackElapsed>(elapsed),
         kElapsed, LabelText, 0, L"00:00:12"},
        {"position", 1, EngineNotification::PlaybackPosition, Pack<EngineNotification::PlaybackPosition>(300),
         kPosition, SliderValue, 300, nullptr},
        {"resolution", 1, EngineNotification::VideoResolution, Pack<EngineNotification::VideoResolution>(resolution),
         kPosition, SliderLabel, 0, L"1920 x 1080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMode(bar, c.mode);
        Event(bar, c.event, c.value);
        // Looked up only after mode and event, since a widget is found only while it is shown.
        Vesko::WindowApiHelpers::IWindow* widget = bar.WidgetAt(c.x, kY);
        ASSERT_NE(nullptr, widget);
        switch (c.reading) {
        case SliderValue: {
            ComPointer<ISlider> slider = BarSupport::WidgetAs<ISlider>(widget);
            ASSERT_TRUE(slider);
            // Starts at -1, a value no row expects, so a GetValue that fails to write cannot pass.
            int value = -1;
            slider->GetValue(&value);
            EXPECT_EQ(c.number, value);
            break;
        }
        case LabelText: {
            // The shown text is read from the concrete class, unlike the slider value above, which
            // comes through an interface.
            Text* label = WidgetObject<Text>(widget);
            ASSERT_NE(nullptr, label);
            EXPECT_EQ(std::wstring(c.text), label->CurrentText());
            break;
        }
        case SliderLabel: {
            // The video resolution has no label of its own; it is the caption of the position
            // slider.
            Slider* slider = WidgetObject<Slider>(widget);
            ASSERT_NE(nullptr, slider);
            EXPECT_EQ(std::wstring(c.text), slider->CurrentLabel());
            break;
        }
        }
    }
}
