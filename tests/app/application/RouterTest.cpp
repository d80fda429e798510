// The command router: each command code reaches its receiver, mode codes ask first, engine
// events reach the one bar that shows them, and the full view moves the bars.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include "app/CommandCodes.h"
#include "drawing/DrawDevice.h"
#include "foundation/Localization.h"
#include "tests/app/application/ApplicationFixture.h"
#include "tests/support/CommandRecordingParent.h"
#include "tests/support/PixelWindow.h"

using namespace AppTest;

namespace {

using Lines = std::vector<std::string>;

// Builds the text a fake writes for a WM_COMMAND, so expected and recorded lines compare as
// strings: receiver "preview", code 999, high word 3 and lParam 777 give "preview<-999:3:777". The
// lParam is printed as a signed 64-bit number, so a pointer passed in it keeps its full value.
std::string Line(const char* receiver, WORD code, WORD high, LPARAM lParam) {
    char text[128];
    snprintf(text, sizeof(text), "%s<-%u:%u:%lld", receiver, code, high, static_cast<long long>(lParam));
    return text;
}

} // namespace

// Sends each command to the main window and compares the journal and the message result.
// SendMessageW returns only after the router has finished, so the journal is complete by then for
// calls made directly.
TEST_F(ApplicationTest, EachCommandCodeReachesItsReceiver) {
    const D2D1_COLOR_F red = {1.0f, 0.0f, 0.0f, 0.5f};
    // The colour travels as a pointer in the lParam. `red` lives for the whole test, so the
    // pointer stays valid while each message is handled.
    const LPARAM color = reinterpret_cast<LPARAM>(&red);
    struct Case {
        WORD code;
        // The command's argument, read differently for each code. Rotate carries the angle plus
        // 180, since a WORD has no sign: 90 gives 90 - 180 = -90 and 360 gives 180. Freeze acts on
        // 4 and 2 and Record on 1 and 0; the rows with another value expect silence.
        WORD high;
        LPARAM lParam;
        // The live row sets a refusal here and still expects the switch, so a router that began to
        // ask for that mode would fail on both the journal and the result.
        int confirmAnswer; // what the preview answers when asked to leave the mode
        // 1 only where the preview refuses the mode change, which lets the sending bar learn that
        // the mode did not change; 0 in the other rows, the ignored codes among them.
        LRESULT result;    // what the sender's SendMessageW gets back
        Lines expected;
    } cases[] = {
        // Modes: the live mode never asks; the others ask and a refusal changes nothing.
        {ToolbarCommand::ModeLive, 4, 0, 1, 0, {"left.SetMode(0)", "bottom.SetMode(0)", "preview.SwitchMode(0)"}},
        {ToolbarCommand::ModePlayback, 4, 0, 0, 0,
         {"preview.ConfirmLeaveMode(1)", "left.SetMode(1)", "bottom.SetMode(1)", "preview.SwitchMode(1)"}},
        {ToolbarCommand::ModeDrawing, 4, 0, 0, 0,
         {"preview.ConfirmLeaveMode(1)", "left.SetMode(2)", "bottom.SetMode(2)", "preview.SwitchMode(2)"}},
        {ToolbarCommand::ModePlayback, 4, 0, 1, 1, {"preview.ConfirmLeaveMode(1)"}},
        {ToolbarCommand::ModeDrawing, 4, 0, 1, 1, {"preview.ConfirmLeaveMode(1)"}},
        // State updates the router makes itself.
        {ToolbarCommand::Freeze, 4, 0, 0, 0, {"preview.SetFreeze(1)"}},
        {ToolbarCommand::Freeze, 2, 0, 0, 0, {"preview.SetFreeze(0)"}},
        {ToolbarCommand::Freeze, 3, 0, 0, 0, {}},
        {ToolbarCommand::OpenSettings, 0, 0, 0, 0, {"preview.ShowSettingsDialog()"}},
        {ToolbarCommand::Record, 1, 0, 0, 0, {"preview.StartRecording()"}},
        {ToolbarCommand::Record, 0, 0, 0, 0, {"preview.StopRecording()"}},
        {ToolbarCommand::Record, 2, 0, 0, 0, {}},
        {ToolbarCommand::Rotate, 90, 0, 0, 0, {"preview.SetRotation(-90)"}},
        {ToolbarCommand::Rotate, 360, 0, 0, 0, {"preview.SetRotation(180)"}},
        {ToolbarCommand::LineColor, 0, color, 0, 0, {"preview.SetLineColor(1.00,0.00,0.00,0.50)"}},
        {ToolbarCommand::FillColor, 0, color, 0, 0, {"preview.SetFillColor(1.00,0.00,0.00,0.50)"}},
        {ToolbarCommand::StrokeWidth, 17, 0, 0, 0, {"preview.SetStrokeWidth(17.00)"}},
        // The font command arrives without its high word.
        {ToolbarCommand::TextFont, 5, 9, 0, 0, {Line("preview", ToolbarCommand::TextFont, 0, 9)}},
        // Codes that belong to nobody here.
        {ToolbarCommand::ReopenAudio, 0, 1, 0, 0, {}},
        {ToolbarCommand::TextCopy, 0, 0, 0, 0, {}},
        {999, 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Journal().clear();
        // A static member shared by all fakes, so it is set anew for each row instead of keeping
        // the answer of the previous one.
        FakePreview::confirmAnswer = c.confirmAnswer;
        LRESULT result = SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(c.code, c.high), c.lParam);
        EXPECT_EQ(c.result, result) << "code " << c.code << ":" << c.high;
        // Whole vectors are compared, so a missing call, an extra call and a wrong order all fail.
        // An empty list demands that no child heard of the command.
        EXPECT_EQ(c.expected, Journal()) << "code " << c.code << ":" << c.high;
    }
}

// The codes the router does not interpret. It must hand over code, high word and lParam as they
// came, to the preview and to no bar.
TEST_F(ApplicationTest, OtherCodesGoOnUnchangedToThePreviewWindow) {
    const WORD forwarded[] = {
        ToolbarCommand::Undo,        ToolbarCommand::Redo,         ToolbarCommand::ImportImage,
        ToolbarCommand::ExportImage, ToolbarCommand::FlipHorizontal, ToolbarCommand::FlipVertical,
        ToolbarCommand::IntervalTimer, ToolbarCommand::WhiteBalance, ToolbarCommand::ToolPencil,
        ToolbarCommand::ToolArrow,   ToolbarCommand::ToolEraser,   ToolbarCommand::EraseAll,
        ToolbarCommand::ToolLine,    ToolbarCommand::ToolRectangle, ToolbarCommand::ToolEllipse,
        ToolbarCommand::ToolText,    ToolbarCommand::ToolSelection, ToolbarCommand::CutSelection,
        ToolbarCommand::CreateFromSelection, ToolbarCommand::ToolNone, ToolbarCommand::PageWhite,
        ToolbarCommand::PageBlack,   ToolbarCommand::OpenMedia,    ToolbarCommand::CanvasSize,
        ToolbarCommand::Play,        ToolbarCommand::Pause,        ToolbarCommand::AutoFocus,
        ToolbarCommand::Brightness,  ToolbarCommand::ZoomOut,      ToolbarCommand::ZoomIn,
        ToolbarCommand::Seek,        ToolbarCommand::Volume,
    };
    for (WORD code : forwarded) {
        Journal().clear();
        // 3 and 777 are mere markers: values other than zero show that both arguments survive the
        // forwarding, unlike the font command, which loses its high word.
        EXPECT_EQ(0, SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(code, 3), 777));
        EXPECT_EQ(Lines{Line("preview", code, 3, 777)}, Journal()) << "code " << code;
    }

    // The snapshot is posted: it runs after the click has been handled.
    Journal().clear();
    SendMessageW(Main(), WM_COMMAND, ToolbarCommand::Snapshot, 0);
    // Still empty although SendMessageW has returned: the router has only queued the command. A
    // direct call would already have left its line here.
    EXPECT_TRUE(Journal().empty());
    // A posted message is delivered only when this thread fetches it, so the test has to run a
    // message loop. The loop ends with the first journal line or after 2000 ms.
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([] { return !Journal().empty(); }, 2000));
    EXPECT_EQ(Lines{Line("preview", ToolbarCommand::Snapshot, 0, 0)}, Journal());
}

// Engine events share one command code and carry the event number in the high word. The bar that
// gets one receives the same code, event and lParam, and no other child may hear it.
TEST_F(ApplicationTest, EngineEventsReachTheOneBarThatShowsThem) {
    struct Case {
        WORD event;
        const char* receiver; // null: nobody
    } cases[] = {
        {EngineNotification::UndoAvailable, "left"},     {EngineNotification::RedoAvailable, "left"},
        {EngineNotification::CreateAvailable, "right"},  {EngineNotification::CutAvailable, "right"},
        {EngineNotification::BrightnessValue, "bottom"}, {5, nullptr},
        {EngineNotification::ShowTip, "top"},            {EngineNotification::PlaybackDuration, "bottom"},
        {EngineNotification::PlaybackElapsed, "bottom"}, {EngineNotification::PlaybackPosition, "bottom"},
        {EngineNotification::PlaybackOpened, "bottom"},  {EngineNotification::PlaybackEnded, "bottom"},
        {EngineNotification::PlaybackClosed, "bottom"},  {EngineNotification::RecordTime, "bottom"},
        {EngineNotification::RecordStarted, "bottom"},   {EngineNotification::RecordStopped, "bottom"},
        {EngineNotification::CameraOpened, "bottom"},    {EngineNotification::FreezeState, "left"},
        {EngineNotification::VideoResolution, "bottom"}, {EngineNotification::WhiteBalanceClosed, "left"},
        {20, nullptr}, {27, nullptr}, {31, nullptr}, {32, nullptr}, {40, nullptr},
    };
    for (const Case& c : cases) {
        Journal().clear();
        const WPARAM wParam = MAKEWPARAM(ToolbarCommand::EngineNotification, c.event);
        // The result is 0 for events without a receiver as well, so a sender cannot tell from it
        // whether a bar was reached.
        EXPECT_EQ(0, SendMessageW(Main(), WM_COMMAND, wParam, 1));
        // Stays empty for a null receiver, which turns the comparison below into a check that the
        // event was dropped.
        Lines expected;
        if (c.receiver)
            expected.push_back(Line(c.receiver, ToolbarCommand::EngineNotification, c.event, 1));
        EXPECT_EQ(expected, Journal()) << "event " << c.event;
    }
}

namespace {

// The text of the tooltip tool that covers `window`.
std::wstring ToolTipText(HWND window) {
    // Tooltips are top-level windows of this thread; the one holding the window's tool answers.
    struct Search {
        // Carries the question into the enumeration callback and the answer back out. The callback
        // has to be a lambda without captures to convert to a function pointer, so it reaches this
        // only through its LPARAM.
        HWND window;
        std::wstring text;
        bool found;
    } search = {window, L"", false};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND candidate, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(candidate, name, 64);
            // Window class names are compared without regard to case, as Windows itself does.
            if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0)
                return TRUE;
            TOOLINFOW info = {};
            // The size without the structure's last, reserved member. Common controls older than
            // version 6 reject the full size, and the query would then fail as if the tool did not
            // exist.
            info.cbSize = TTTOOLINFOW_V2_SIZE;
            // Window and id together name a tool. They must match the values it was registered
            // with, here the covered window itself and id 0.
            info.hwnd = s->window;
            info.uId = 0;
            // Fails when this tooltip does not hold the tool. Returning TRUE then goes on to the
            // thread's next window, as there may be several tooltips.
            if (!SendMessageW(candidate, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)))
                return TRUE;
            wchar_t text[256] = {};
            // Set only now: with a null text pointer the query above asks for the tool's data
            // without its text.
            info.lpszText = text;
            SendMessageW(candidate, TTM_GETTEXTW, ARRAYSIZE(text), reinterpret_cast<LPARAM>(&info));
            s->text = text;
            s->found = true;
            // Ends the enumeration. EnumThreadWindows then returns FALSE too, so success is read
            // from `found` and not from its result.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    // A missing tool gives a text of its own, because an empty string is a valid answer: the tests
    // expect it from a tool that has nothing to show.
    return search.found ? search.text : L"<no tooltip>";
}

} // namespace

TEST_F(ApplicationTest, CanvasTipEventsSetAndClearThePreviewTooltip) {
    HWND preview = Child(AreaPreview);
    // The tool exists from the start with an empty text; without it the answer would be "<no
    // tooltip>".
    EXPECT_EQ(L"", ToolTipText(preview));

    const wchar_t tip[] = L"Drag to move the picture";
    // Declared outside the calls so that it is still alive while each message made from it is
    // handled.
    EngineNotification::PostedText text;
    text.Set(tip);
    SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(ToolbarCommand::EngineNotification, EngineNotification::CanvasTip),
                 EngineNotification::Pack<EngineNotification::CanvasTip>(text));
    EXPECT_EQ(std::wstring(tip), ToolTipText(preview));
    // Setting a tip concerns the tooltip alone. The clearing event below differs: it also goes on
    // to the left bar.
    EXPECT_TRUE(Journal().empty());

    text.Set(L"");
    // Kept in a variable because the left bar's journal line must show this same lParam.
    const LPARAM emptyParam = EngineNotification::Pack<EngineNotification::CanvasTipClear>(text);
    SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(ToolbarCommand::EngineNotification, EngineNotification::CanvasTipClear),
                 emptyParam);
    EXPECT_EQ(L"", ToolTipText(preview));
    EXPECT_EQ(Lines{Line("left", ToolbarCommand::EngineNotification, EngineNotification::CanvasTipClear, emptyParam)},
              Journal());
}

// From the work area's hover over its full-view button to the preview window's tooltip: the
// renderer posts its events to its window, which passes them on unchanged to the main window, as
// the preview window does.
TEST_F(ApplicationTest, HoverOverTheFullViewButtonShowsItsTextInThePreviewTooltip) {
    // Success includes S_FALSE, when COM was already started on this thread; that needs its own
    // CoUninitialize too. A failed call must not be balanced.
    const bool comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    {
        // The inner block ends the device and its window before CoUninitialize runs. The device is
        // declared second and so goes first, while its window still exists.
        TestSupport::PixelWindow workArea(400, 300);
        DrawDevice device;
        ASSERT_EQ(S_OK, device.CreateDevice(workArea.Handle()));
        const HWND preview = Child(AreaPreview);
        // Plays the preview window's part: handles what is waiting for the work area, then sends
        // the commands it collected to the main window with both parameters unchanged.
        auto passOn = [&] {
            workArea.Pump(0);
            for (const MSG& msg : workArea.TakeCommands())
                SendMessageW(Main(), WM_COMMAND, msg.wParam, msg.lParam);
        };

        // The button: 290 < x < 340, 60 < y < 110 in a 400 wide window.
        ASSERT_TRUE(device.TrackOverlayPointer(300, 80, false));
        passOn();
        const std::wstring expected = GetLocalizedString(L"UeF-S7-l41.ibShadowedToolTip");
        // An empty tooltip is also the idle state, so an empty expected text would let the next
        // check pass without any hover.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected, ToolTipText(preview));

        // 350 lies right of the button's edge at 340. Leaving the button must post the event that
        // empties the tooltip again.
        ASSERT_FALSE(device.TrackOverlayPointer(350, 90, false));
        passOn();
        EXPECT_EQ(L"", ToolTipText(preview));
    }
    if (comStarted)
        CoUninitialize();
}

TEST_F(ApplicationTest, FullViewMovesTheBarsOffAndBackAndResizingKeepsIt) {
    const int bars[] = {AreaTopBar, AreaBottomBar, AreaBottomRightBar, AreaLeftBar, AreaRightBar};
    // Reads the client size on every call, so the same check serves before and after a resize.
    auto expectFullView = [&](const char* when) {
        const SIZE client = ClientSize();
        const RECT area = {0, 0, client.cx, client.cy};
        for (int bar : bars) {
            Box box = BoxInParent(Child(bar));
            RECT rect = {box.x, box.y, box.x + box.width, box.y + box.height}, overlap;
            // The right and bottom edges of a RECT are exclusive, so a bar that only touches the
            // client area does not intersect it: a left bar from -50 to 0 counts as gone.
            EXPECT_FALSE(IntersectRect(&overlap, &rect, &area)) << kWindowAreaTable[bar].name << " " << when << " at "
                                                                << box;
        }
        EXPECT_EQ((Box{0, 0, client.cx, client.cy}), BoxInParent(Child(AreaPreview))) << when;
        // The full-view bar stays in sight: its button is the way back.
        Box back = BoxInParent(Child(AreaFullScreen));
        RECT rect = {back.x, back.y, back.x + back.width, back.y + back.height}, inside;
        // The overlap with the client area equals the bar itself only if no part of it sticks out.
        EXPECT_TRUE(IntersectRect(&inside, &rect, &area) && EqualRect(&inside, &rect)) << when << " at " << back;
        EXPECT_TRUE(IsWindowVisible(Child(AreaFullScreen))) << when;
    };
    auto expectLaidOut = [&](const char* when) {
        for (int area = 0; area < AreaCount; ++area)
            EXPECT_EQ(LaidOut(area), BoxInParent(Child(area))) << kWindowAreaTable[area].name << " " << when;
    };

    // The full-view button: the preview window hears of it first.
    SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(ToolbarCommand::FullView, 0), 0);
    EXPECT_EQ(Lines{Line("preview", ToolbarCommand::FullView, 0, 0)}, Journal());
    expectFullView("after the button");
    // Resizing runs the layout again, which must not bring the bars back while the full view is
    // on.
    SetClientSize(1300, 850);
    expectFullView("after a resize");
    // The bars just outside the client area: each one's inner edge on the client's border.
    EXPECT_EQ(0, BoxInParent(Child(AreaLeftBar)).x + BoxInParent(Child(AreaLeftBar)).width);
    // The new client height: the bottom bar starts exactly where the client area ends.
    EXPECT_EQ(850, BoxInParent(Child(AreaBottomBar)).y);

    // The high word is the state being left or entered: 0 turns the full view on, 1 returns to the
    // normal layout.
    SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(ToolbarCommand::FullView, 1), 0);
    expectLaidOut("after the button again");
    // A second resize shows that the full view was really given up and not just covered by one
    // normal layout.
    SetClientSize(1200, 800);
    expectLaidOut("after the next resize");

    // A toggled flag other than 0 or 1 moves nothing.
    SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(ToolbarCommand::FullView, 2), 0);
    expectLaidOut("after flag 2");

    // The renderer's own full-view event does the same without the preview window hearing it.
    Journal().clear();
    // Here the event number takes the high word, so the 0 or 1 flag moves to the lParam.
    SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(ToolbarCommand::EngineNotification, EngineNotification::FullView), 0);
    expectFullView("after event 28 with 0");
    SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(ToolbarCommand::EngineNotification, EngineNotification::FullView), 1);
    expectLaidOut("after event 28 with 1");
    EXPECT_TRUE(Journal().empty());
}
