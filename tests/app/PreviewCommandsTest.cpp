// The preview window's commands and operations, each checked by the calls it makes into the
// three engines.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/CommandCodes.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "foundation/MessageBoxDialog.h"
#include "foundation/Settings.h"
#include "tests/app/PreviewFixture.h"

namespace TC = ToolbarCommand;
using Calls = std::vector<std::string>;

namespace {

// The folder the tests expect in the engines' logged calls. GetTempPathW ends its path with a
// backslash, so the name is simply appended.
std::string RecordPath() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return Narrow(std::wstring(temp) + L"PellatixPreviewTests");
}

} // namespace

// Checks the whole order of calls at start-up. The flicker setting is written before Start, and
// its value 2 is expected back in live.SetPowerLineFrequency(2). The wait lets the camera worker
// finish, so that its calls are in the log when it is taken.
TEST_F(PreviewWindowTest, StartUpMakesTheEnginesAndOpensTheSelectedCameraInTheLiveMode) {
    WriteSettingDword(L"VideoFlicker", 2);
    Start();
    m_preview.object->WaitForCameraWorker(5000);
    Calls calls = m_engines->log.Take();
    // The window system may paint the work area again at any time during start-up, and a paint
    // redraws the active engine: only the redraw of the mode's start is part of the sequence.
    const auto firstRedraw = std::find(calls.begin(), calls.end(), "live.Redraw()");
    // Only redraws after the first are removed: Redraw, OpenCamera, Redraw becomes Redraw,
    // OpenCamera. Without any redraw there is no position after the first to start from, and the
    // comparison below fails as it should.
    if (firstRedraw != calls.end())
        calls.erase(std::remove(firstRedraw + 1, calls.end(), "live.Redraw()"), calls.end());
    // The live engine first, shown, with its camera; then the other two.
    const Calls expected = {
        "live.SetActive(1,0.00,0.00,0.00,1.00,0)", "live.Redraw()",
        // No camera model entry is needed for the fake: index 0, no microphone chosen yet.
        "live.OpenCamera(0,0)", "live.SetPowerLineFrequency(2)", "drawing.SetActive(0,null,0)",
        "drawing.SetCanvasBackground(0.53,0.53,0.53,1.00)", "playback.SetActive(0,null,0)"};
    EXPECT_EQ(expected, calls);
    EXPECT_EQ(WindowPreview::ModeLive, m_preview.object->GetMode());
}

// Sends each command to a window in the live mode and compares the engine calls it causes. Drawing
// commands reach the live engine, Play, Pause, Seek and Volume reach the playback engine although
// it is not active, and FullView reaches all three.
TEST_F(PreviewWindowTest, ForwardedCommandsReachTheirEngine) {
    Start();
    // Drops the calls of the start-up, so the first case sees only its own.
    m_engines->log.Take();
    const std::string snapshot = "live.Snapshot(" + RecordPath() + ",0)";
    // An empty list means that no engine may be called. The argument and lParam carry the values:
    // Volume reads 35 from lParam, and Seek uses both. CanvasSize knows 0 and 1 and ignores 2. For
    // the two zoom commands 3 is passed on as 1 and 2 as 0, while ZoomOut with 1 calls nothing.
    // Cutting and creating from a selection set their tool before they act.
    struct Case {
        WORD code;
        WORD argument;
        LPARAM lParam;
        Calls calls;
    } cases[] = {
        {TC::FullView, 1, 0, {"live.SetFullScreen(1)", "playback.SetFullScreen(1)", "drawing.SetFullScreen(1)"}},
        {TC::Undo, 0, 0, {"live.Undo()"}},
        {TC::Redo, 0, 0, {"live.Redo()"}},
        {TC::Snapshot, 0, 0, {snapshot}},
        {TC::FlipHorizontal, 1, 0, {"live.FlipHorizontal(1)"}},
        {TC::FlipVertical, 0, 0, {"live.FlipVertical(0)"}},
        {TC::WhiteBalance, 1, 0, {"live.ShowWhiteBalancePanel(1)"}},
        {TC::ToolPencil, 0, 0, {"live.SetTool(1)"}},
        {TC::ToolArrow, 0, 0, {"live.SetTool(2)"}},
        {TC::ToolEraser, 0, 0, {"live.SetTool(3)"}},
        {TC::EraseAll, 0, 0, {"live.EraseAll()"}},
        {TC::ToolLine, 0, 0, {"live.SetTool(5)"}},
        {TC::ToolRectangle, 0, 0, {"live.SetTool(6)"}},
        {TC::ToolEllipse, 0, 0, {"live.SetTool(7)"}},
        {TC::ToolText, 0, 0, {"live.SetTool(8)"}},
        {TC::ToolSelection, 0, 0, {"live.SetTool(9)"}},
        {TC::CutSelection, 0, 0, {"live.SetTool(10)", "live.CutSelection()"}},
        {TC::CreateFromSelection, 0, 0, {"live.SetTool(11)", "live.CopySelection()"}},
        {TC::ToolNone, 0, 0, {"live.SetTool(0)"}},
        {TC::PageWhite, 0, 0, {"live.SetHoverBorderColor(1.00,1.00,1.00,1.00)"}},
        {TC::PageBlack, 0, 0, {"live.SetHoverBorderColor(0.00,0.00,0.00,1.00)"}},
        {TC::CanvasSize, 0, 0, {"live.SetVideoSize(1920,1080)"}},
        {TC::CanvasSize, 1, 0, {"live.SetVideoSize(1920,1440)"}},
        {TC::CanvasSize, 2, 0, {}},
        {TC::Play, 0, 0, {"playback.Play()"}},
        {TC::Pause, 0, 0, {"playback.Pause()"}},
        {TC::AutoFocus, 0, 0, {"live.SetAutoFocus(1)"}},
        {TC::Brightness, 730, 0, {"live.SetBrightness(730)"}},
        {TC::ZoomOut, 3, 0, {"live.ZoomOut(1)"}},
        {TC::ZoomOut, 2, 0, {"live.ZoomOut(0)"}},
        {TC::ZoomOut, 1, 0, {}},
        {TC::ZoomIn, 3, 0, {"live.ZoomIn(1)"}},
        {TC::ZoomIn, 2, 0, {"live.ZoomIn(0)"}},
        {TC::Seek, 1, 640, {"playback.Seek(1,640)"}},
        {TC::Volume, 0, 35, {"playback.SetVolume(35)"}},
        {TC::ReopenAudio, 0, 2, {"live.OpenAudioDevice(0,2)"}},
        {TC::TextCopy, 0, 0, {"live.OnTextMenuCommand(32771)"}},
        {TC::TextPaste, 0, 0, {"live.OnTextMenuCommand(32772)"}},
        {TC::TextCut, 0, 0, {"live.OnTextMenuCommand(32773)"}},
        {TC::Freeze, 4, 0, {}}, // the router's own
        {999, 0, 0, {}},
    };
    // The cases share one window and run in order, so what one command leaves behind is there for
    // the next.
    for (const Case& c : cases) {
        Command(c.code, c.argument, c.lParam);
        EXPECT_EQ(c.calls, TakeUiCalls()) << "command " << c.code << " argument " << c.argument;
    }
}

// The cases build on each other. The ellipse sets tool 7, and the cut and create commands after it
// must leave 7 in place, although they send tools 10 and 11 to the engine. ToolNone is remembered
// like any other choice, as 0.
TEST_F(PreviewWindowTest, ToolChoiceIsRememberedExceptForCutAndCreate) {
    Start();
    struct Case {
        WORD code;
        int tool;
    } cases[] = {{TC::ToolEllipse, 7}, {TC::CutSelection, 7}, {TC::CreateFromSelection, 7},
                 {TC::ToolText, 8},    {TC::ToolNone, 0},     {TC::ToolSelection, 9}};
    for (const Case& c : cases) {
        Command(c.code);
        EXPECT_EQ(c.tool, m_preview.object->GetCurrentTool()) << "command " << c.code;
    }
}

TEST_F(PreviewWindowTest, EngineNotificationsGoOnUnchangedToTheMainWindow) {
    Start();
    // Forgets what the start-up sent to the parent, so that exactly one command is counted below.
    m_parent->Clear();
    Command(TC::EngineNotification, EngineNotification::RecordTime, 0x1234);
    // An assertion, because the next lines read the first element.
    ASSERT_EQ(1u, m_parent->Commands().size());
    // The command code is in the low word and the kind of notification in the high word; both must
    // arrive as they were sent, with lParam untouched.
    EXPECT_EQ(MAKEWPARAM(TC::EngineNotification, EngineNotification::RecordTime), m_parent->Commands()[0].wParam);
    EXPECT_EQ(0x1234, m_parent->Commands()[0].lParam);
}

// Calls the preview's methods directly rather than through commands. Colours and stroke width go
// to all three engines, so that they hold in whichever mode comes next; rotation, zoom, freeze and
// recording concern the live engine alone.
TEST_F(PreviewWindowTest, ApplicationOperationsAddressTheirEngines) {
    Start();
    m_engines->log.Take();
    WindowPreview* preview = m_preview.object;
    const D2D1_COLOR_F red = {1.0f, 0.0f, 0.0f, 0.5f};
    // SetFreeze looks at the low byte only: 0x101 has 1 there and freezes, while 0x100 has 0 there
    // and unfreezes, although the whole value is not zero. StopRecording reaches the engine even
    // when no recording runs.
    struct Case {
        const char* name;
        std::function<HRESULT()> call;
        Calls calls;
    } cases[] = {
        {"SetRotation", [&] { return preview->SetRotation(-90); }, {"live.Rotate(-90)"}},
        {"SetZoom", [&] { return preview->SetZoom(2.5f); }, {"live.SetZoom(2.5)"}},
        {"SetFillColor",
         [&] { return preview->SetFillColor(&red); },
         {"live.SetFillColor(1.00,0.00,0.00,0.50)", "playback.SetFillColor(1.00,0.00,0.00,0.50)",
          "drawing.SetFillColor(1.00,0.00,0.00,0.50)"}},
        {"SetLineColor",
         [&] { return preview->SetLineColor(&red); },
         {"live.SetLineColor(1.00,0.00,0.00,0.50)", "playback.SetLineColor(1.00,0.00,0.00,0.50)",
          "drawing.SetLineColor(1.00,0.00,0.00,0.50)"}},
        {"SetStrokeWidth",
         [&] { return preview->SetStrokeWidth(12.0f); },
         {"live.SetStrokeWidth(12)", "playback.SetStrokeWidth(12)", "drawing.SetStrokeWidth(12)"}},
        {"SetFreeze low byte set", [&] { return preview->SetFreeze(0x101); }, {"live.Freeze(1)"}},
        {"SetFreeze low byte clear", [&] { return preview->SetFreeze(0x100); }, {"live.Freeze(0)"}},
        {"OnMainWindowMoved", [&] { return preview->OnMainWindowMoved(); }, {"live.EmptyRequest()"}},
        {"StopRecording", [&] { return preview->StopRecording(); }, {"live.StopRecord()"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S_OK, c.call()) << c.name;
        EXPECT_EQ(c.calls, TakeUiCalls()) << c.name;
    }
}

// S_FALSE passes a SUCCEEDED test, yet it means here that nothing was started. Only S_OK may set
// the recording state; the other results go back to the caller unchanged and add the notification
// to the expected calls.
TEST_F(PreviewWindowTest, RecordingCountsOnlyWhenTheEngineReallyStartedOne) {
    struct Case {
        HRESULT engineResult;
        bool recording;
        Calls calls;
    } cases[] = {
        {S_OK, true, {"live.StartRecord(" + RecordPath() + ",1)"}},
        // Refused for want of disk space, or no writer: no recording, and the bars are told so
        // that the settings stay reachable.
        {S_FALSE, false, {"live.StartRecord(" + RecordPath() + ",1)", "live.Notify(15,1)"}},
        {E_FAIL, false, {"live.StartRecord(" + RecordPath() + ",1)", "live.Notify(15,1)"}},
    };
    // Written before Start; the 1 is expected as the last argument of live.StartRecord.
    WriteSettingDword(L"VideoQuality", 1);
    Start();
    for (const Case& c : cases) {
        m_engines->live->startRecordResult = c.engineResult;
        // Also drops the calls made by StopRecording at the end of the previous case.
        m_engines->log.Take();
        EXPECT_EQ(c.engineResult, m_preview.object->StartRecording());
        EXPECT_EQ(c.recording, m_preview.object->IsRecording()) << std::hex << c.engineResult;
        EXPECT_EQ(c.calls, TakeUiCalls());
        // Ends the recording of the successful case, so that the failing ones after it start
        // without one.
        m_preview.object->StopRecording();
    }
}

namespace {

// The OK-only boxes the program shows, answered at once.
struct ShownMessages {
    std::vector<std::wstring> texts;
    HWND owner = nullptr;
} g_shown;

// Installed with SetMessageBoxPresenter, it records the box and returns at once; a real one would
// hold up the test until somebody clicked. The text is copied, so it outlives the caller's buffer.
int KeepMessage(HWND owner, const wchar_t* text, int okOnly) {
    EXPECT_EQ(1, okOnly) << "a notice, not a question";
    g_shown.texts.push_back(text);
    g_shown.owner = owner;
    return IDOK;
}

// A path where a folder cannot be made: below a file.
std::wstring FolderBelowAFile(const std::wstring& folder) {
    const std::wstring file = folder + L"\\not-a-folder";
    // CREATE_ALWAYS accepts a file left from an earlier call.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, handle);
    // Only the existence of the file matters. It was opened without sharing, so an open handle
    // would also keep the test from deleting it.
    CloseHandle(handle);
    return file + L"\\inside";
}

} // namespace

// Three folders that cannot be used must all end alike: a failed result, no recording, no
// StartRecord call, and one box owned by the preview window that names the folder.
TEST_F(PreviewWindowTest, RecordingIntoAnUnusableFolderSaysSoAndGivesTheSettingsBack) {
    Start();
    MessageBoxPresenter previous = SetMessageBoxPresenter(KeepMessage);
    const std::wstring message =
        GetLocalizedString(L"Cannot record into this folder. Please choose another folder in Settings.");
    // A removed stick or deleted folder that cannot be made again, an empty folder setting, a
    // folder relative to wherever the program was started.
    const std::wstring folders[] = {FolderBelowAFile(m_folder), L"", L"Lessons\\Recordings"};
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(Narrow(folder));
        // Set directly in the preview, so the folder takes effect without going through the
        // settings.
        m_preview.object->m_recordPath = folder;
        // Clears texts and owner, so that each folder is judged by its own box.
        g_shown = {};
        m_engines->log.Take();
        EXPECT_TRUE(FAILED(m_preview.object->StartRecording()));
        EXPECT_FALSE(m_preview.object->IsRecording());
        // No recording was asked of the engine; the bars hear that none runs, which gives the
        // settings back.
        EXPECT_EQ(Calls({"live.Notify(15,1)"}), TakeUiCalls());
        ASSERT_EQ(1u, g_shown.texts.size());
        // The folder follows on a line of its own; for the empty setting the text ends with the
        // line break.
        EXPECT_EQ(message + L"\n" + folder, g_shown.texts[0]);
        EXPECT_EQ(PreviewHandle(), g_shown.owner);
    }
    DeleteFileW((m_folder + L"\\not-a-folder").c_str());
    // The earlier presenter goes back, so that KeepMessage does not answer the boxes of later
    // tests.
    SetMessageBoxPresenter(previous);
}

// The engine's RecordStopped notification must clear the recording state by itself, without a call
// to StopRecording.
TEST_F(PreviewWindowTest, ARecordingThatEndedByItselfIsNotAskedAboutWhenLeavingTheLiveMode) {
    Start();
    WindowPreview* preview = m_preview.object;
    MessageBoxPresenter previous = SetMessageBoxPresenter(KeepMessage);
    ASSERT_EQ(S_OK, preview->StartRecording());
    ASSERT_TRUE(preview->IsRecording());
    // The recorder stopped (its file did not grow, its writer was lost): the engine says so.
    Command(TC::EngineNotification, EngineNotification::RecordStopped, 1);
    EXPECT_FALSE(preview->IsRecording());
    g_shown = {};
    // Zero lets the mode change. A question would be caught twice: by the recorded text, and by
    // KeepMessage, which expects an OK-only box.
    EXPECT_EQ(0, preview->ConfirmLeaveMode(1));
    EXPECT_TRUE(g_shown.texts.empty()) << "asked about a recording that had already ended";
    SetMessageBoxPresenter(previous);
}

// A snapshot can fail because its folder cannot be made or because the engine cannot write the
// file, and each has its own text followed by the folder. With the bars shown the text goes out as
// a tip through the live engine; in full view it comes in a message box. The last case follows the
// one in full view and checks that the tip is used again once the bars are back.
TEST_F(PreviewWindowTest, ASnapshotThatIsNotSavedIsToldOnTheTipOrInABoxInFullView) {
    Start();
    WindowPreview* preview = m_preview.object;
    MessageBoxPresenter previous = SetMessageBoxPresenter(KeepMessage);
    const std::wstring blocked = FolderBelowAFile(m_folder);
    const std::wstring folderText = GetLocalizedString(L"Snapshot not saved: the folder cannot be made");
    const std::wstring fileText = GetLocalizedString(L"Snapshot not saved: the file cannot be written");
    struct Case {
        const char* name;
        std::wstring folder;
        HRESULT engineResult;
        bool barsShown;
        std::wstring told; // empty: nothing told
        bool onTip;
    } cases[] = {
        {"saved", m_folder, S_OK, true, L"", false},
        {"folder cannot be made", blocked, S_OK, true, folderText + L"\n" + blocked, true},
        {"file cannot be written", m_folder, E_ACCESSDENIED, true, fileText + L"\n" + m_folder, true},
        {"in full view", blocked, S_OK, false, folderText + L"\n" + blocked, false},
        {"bars back", m_folder, HRESULT_FROM_WIN32(ERROR_DISK_FULL), true, fileText + L"\n" + m_folder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preview->m_recordPath = c.folder;
        m_engines->live->snapshotResult = c.engineResult;
        // Argument 1 goes with the bars shown, 0 with full view.
        Command(TC::FullView, c.barsShown ? 1 : 0);
        // Without this a tip from an earlier case could pass for the present one.
        m_engines->live->lastTip.reset();
        g_shown = {};
        // Taken after the FullView command, so that its calls are not mixed with those of the
        // snapshot.
        m_engines->log.Take();
        const HRESULT hr = preview->TakeSnapshot();
        // Something is told exactly when the snapshot fails.
        EXPECT_EQ(c.told.empty(), SUCCEEDED(hr));
        const Calls calls = TakeUiCalls();
        // The log has the word address where the tip is passed, so this shows only that a tip was
        // sent; its text and icon are checked through lastTip.
        const bool tipSent = std::find(calls.begin(), calls.end(), "live.Notify(6,address)") != calls.end();
        EXPECT_EQ(c.onTip, tipSent);
        if (c.onTip) {
            ASSERT_TRUE(m_engines->live->lastTip);
            EXPECT_EQ(c.told, m_engines->live->lastTip->text);
            // Looks for the file name anywhere in the path, so the folder of the icons does not
            // matter.
            EXPECT_NE(std::wstring::npos, m_engines->live->lastTip->iconPath.find(L"button_snapshoot.png"));
        }
        // One box is due only when there is something to tell and it did not go on the tip: the
        // folder failure in full view gives 1, and the other four cases give 0.
        EXPECT_EQ(!c.told.empty() && !c.onTip ? 1u : 0u, g_shown.texts.size());
        if (!g_shown.texts.empty()) {
            EXPECT_EQ(c.told, g_shown.texts[0]);
        }
    }
    DeleteFileW((m_folder + L"\\not-a-folder").c_str());
    SetMessageBoxPresenter(previous);
}

namespace {

// Assigning an empty value sets the count to 0 and the answer to IDOK, so each case starts afresh.
struct AskedQuestion {
    int asked = 0;
    std::wstring text;
    int answer = IDOK;
} g_question;

// Counts the questions and returns the prepared answer. Zero for okOnly marks a box that offers a
// choice, unlike the notices KeepMessage takes.
int AnswerQuestion(HWND, const wchar_t* text, int okOnly) {
    ++g_question.asked;
    g_question.text = text;
    EXPECT_EQ(0, okOnly);
    return g_question.answer;
}

} // namespace

// Covers the recording, the timer state and the answer together. A recording comes first: when the
// timer runs too, only the recording is asked about. An idle or paused timer raises no question.
// Only IDOK leads to 0, which allows the change; IDCANCEL and the -1 of a failed box both give 1
// and keep the mode.
TEST_F(PreviewWindowTest, LeavingTheLiveModeAsksWhileRecordingOrWhileTheIntervalTimerRuns) {
    Start();
    MessageBoxPresenter previous = SetMessageBoxPresenter(AnswerQuestion);
    struct Case {
        bool recording;
        int intervalState;
        int answer;
        HRESULT result;
        const wchar_t* question; // null: nothing asked
    } cases[] = {
        {false, WindowPreview::IntervalIdle, IDOK, 0, nullptr},
        {false, WindowPreview::IntervalPaused, IDOK, 0, nullptr},
        {true, WindowPreview::IntervalIdle, IDOK, 0, L"Will you stop recording ?"},
        {true, WindowPreview::IntervalIdle, IDCANCEL, 1, L"Will you stop recording ?"},
        {true, WindowPreview::IntervalRunning, IDCANCEL, 1, L"Will you stop recording ?"},
        {false, WindowPreview::IntervalRunning, IDOK, 0, L"Will Stop Self Timer ?"},
        {false, WindowPreview::IntervalRunning, IDCANCEL, 1, L"Will Stop Self Timer ?"},
        {false, WindowPreview::IntervalRunning, -1, 1, L"Will Stop Self Timer ?"}, // the box failed
    };
    for (const Case& c : cases) {
        WindowPreview* preview = m_preview.object;
        // A case answered with cancel leaves its recording running, so each round begins by
        // stopping it.
        preview->StopRecording();
        if (c.recording) {
            ASSERT_EQ(S_OK, preview->StartRecording());
        }
        // The state is set directly, so no real timer has to run.
        preview->m_intervalState = c.intervalState;
        // A plain window, never shown, takes the place of the timer's dialog; the test needs only
        // a valid handle to see whether the preview keeps or drops it.
        HWND dialog = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        preview->m_intervalDialog = dialog;
        g_question = {};
        g_question.answer = c.answer;

        EXPECT_EQ(c.result, preview->ConfirmLeaveMode(1));
        const std::wstring label = std::wstring(L"recording ") + (c.recording ? L"1" : L"0") + L", timer " +
                                   std::to_wstring(c.intervalState) + L", answer " + std::to_wstring(c.answer);
        EXPECT_EQ(c.question ? 1 : 0, g_question.asked) << Narrow(label);
        if (c.question) {
            EXPECT_EQ(GetLocalizedString(c.question), g_question.text) << Narrow(label);
        }
        // Leaving clears everything, even where nothing was asked: a paused timer also becomes
        // idle and loses its dialog.
        if (c.result == 0) {
            EXPECT_FALSE(preview->IsRecording()) << Narrow(label);
            EXPECT_EQ(WindowPreview::IntervalIdle, preview->m_intervalState) << Narrow(label);
            EXPECT_EQ(nullptr, preview->m_intervalDialog) << Narrow(label);
        } else {
            // Staying keeps the recording, the timer and its dialog.
            EXPECT_EQ(c.recording, preview->IsRecording()) << Narrow(label);
            EXPECT_EQ(c.intervalState, preview->m_intervalState) << Narrow(label);
            EXPECT_EQ(dialog, preview->m_intervalDialog) << Narrow(label);
        }
        // The preview must not keep the handle of a window that is about to be destroyed.
        preview->m_intervalDialog = nullptr;
        DestroyWindow(dialog);
    }
    SetMessageBoxPresenter(previous);
}

// Goes from live to drawing, on to playback and back to live. Each change exports the annotation
// from the engine being left, deactivates that engine, activates and redraws the new one, and only
// then imports the annotation there.
TEST_F(PreviewWindowTest, SwitchingModesCarriesTheAnnotationAndMovesTheCamera) {
    // White shows up in drawing.SetActive as 1.00 four times, while the live and playback engines
    // are expected to get black.
    WriteSettingDword(L"HorverBorderColor", PackSettingColor(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f)));
    Start();
    WindowPreview* preview = m_preview.object;
    // The worker must be done with the start-up, or its calls could fall into the log taken below.
    ASSERT_TRUE(preview->WaitForCameraWorker(5000));
    Command(TC::ToolLine);
    // What the live engine will export. The import is logged as (3,5,,5,1280x720): three points,
    // kind 5, and the size of the source. The other 5 is the line tool chosen above; it is still
    // there in the later imports, whose point count and kind are 0.
    m_engines->live->exported.points = {{1, 2}, {3, 4}, {5, 6}};
    m_engines->live->exported.kind = 5;
    m_engines->live->exported.sourceWidth = 1280;
    m_engines->live->exported.sourceHeight = 720;
    m_engines->log.Take();

    EXPECT_EQ(S_OK, preview->SwitchMode(WindowPreview::ModeDrawing));
    EXPECT_EQ(Calls({"live.ExportDrawingState()", "live.SetActive(0,null,0)", "drawing.SetActive(1,1.00,1.00,1.00,1.00,0)",
                     "drawing.Redraw()", "drawing.ImportDrawingState(3,5,,5,1280x720)"}),
              TakeUiCalls());
    EXPECT_EQ(WindowPreview::ModeDrawing, preview->GetMode());
    ASSERT_TRUE(preview->WaitForCameraWorker(5000));
    // The camera is closed on the worker, not within SwitchMode, so this call is looked for only
    // after the wait.
    EXPECT_EQ(Calls({"live.Close()"}), m_engines->log.Take());

    // Into playback, then back to the live mode: the worker opens the camera again.
    preview->SwitchMode(WindowPreview::ModePlayback);
    EXPECT_EQ(Calls({"drawing.ExportDrawingState()", "drawing.SetActive(0,null,0)",
                     "playback.SetActive(1,0.00,0.00,0.00,1.00,0)", "playback.Redraw()",
                     "playback.ImportDrawingState(0,0,,5,0x0)"}),
              TakeUiCalls());
    // The last argument of live.SetActive is 1 on this return, whereas it was 0 at start-up.
    preview->SwitchMode(WindowPreview::ModeLive);
    EXPECT_EQ(Calls({"playback.ExportDrawingState()", "playback.SetActive(0,null,0)",
                     "live.SetActive(1,0.00,0.00,0.00,1.00,1)", "live.Redraw()",
                     "live.ImportDrawingState(0,0,,5,0x0)"}),
              TakeUiCalls());
    ASSERT_TRUE(preview->WaitForCameraWorker(5000));
    const Calls worker = m_engines->log.Take();
    ASSERT_FALSE(worker.empty());
    // Setting the power line frequency must be the worker's last call; the camera may be opened at
    // any point before it.
    EXPECT_EQ("live.SetPowerLineFrequency(0)", worker.back());
    EXPECT_NE(worker.end(), std::find(worker.begin(), worker.end(), "live.OpenCamera(0,0)"));

    // An unknown mode activates nothing and keeps the engine.
    preview->SwitchMode(7);
    // Undo shows which engine is still the active one. Only the last call is compared, since the
    // switch itself may have logged others.
    Command(TC::Undo);
    EXPECT_EQ("live.Undo()", TakeUiCalls().back());
}

// Sends window messages to the preview in the live mode and expects the decoded values at the live
// engine.
TEST_F(PreviewWindowTest, InputGoesToTheActiveEngine) {
    Start();
    m_engines->log.Take();
    HWND hwnd = PreviewHandle();
    // The context menu case has a negative x: -5 is stored as 0xFFFB in the low word and must come
    // back as -5, not 65531. The key and character arrive as numbers, 46 for VK_DELETE and 120 for
    // x. F10 comes as a system key and must reach no engine.
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        Calls calls;
    } cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 50), {"live.OnLButtonDown(100,50)"}},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 60), {"live.OnMouseMove(120,60)"}},
        {WM_LBUTTONUP, 0, MAKELPARAM(130, 70), {"live.OnLButtonUp(130,70)"}},
        {WM_KEYDOWN, VK_DELETE, 0, {"live.OnKeyDown(46)"}},
        {WM_CHAR, L'x', 1, {"live.OnChar(120,1)"}},
        {WM_CONTEXTMENU, 0, MAKELPARAM(-5, 300), {"live.OnContextMenu(-5,300)"}},
        {WM_SYSKEYDOWN, VK_F10, 0, {}},
    };
    for (const Case& c : cases) {
        // A sent message is handled before the call returns, so the engine's calls can be read
        // right away.
        SendMessageW(hwnd, c.message, c.wParam, c.lParam);
        Calls calls = TakeUiCalls();
        // The button handlers may bring mouse tracking with them; only the engine's calls count.
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const std::string& l) { return l.find("OnMouseEnter") != std::string::npos; }),
                    calls.end());
        EXPECT_EQ(c.calls, calls) << "message 0x" << std::hex << c.message;
    }
}

// Guards against a deadlock between two threads. The worker holds the camera lock while it sends a
// message to the window, and that send returns only when this thread handles it; if this thread
// simply blocked on the lock, neither could go on.
TEST_F(PreviewWindowTest, TheCameraLockWaitsForAWorkerThatSendsThisWindowAMessage) {
    Start();
    WindowPreview* preview = m_preview.object;
    ASSERT_TRUE(preview->WaitForCameraWorker(5000));
    // A manual-reset event, at first not signalled; the live engine gets it as closeStarted.
    HANDLE closeStarted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_engines->live->closeStarted = closeStarted;
    // Makes Close send its notification to the preview window, whose messages this thread handles.
    m_engines->live->closeSendsTo = PreviewHandle();
    m_parent->Clear();

    // The worker closes the camera under the camera lock and sends this window the end of a
    // recording; meanwhile this thread wants the same lock.
    preview->SwitchMode(WindowPreview::ModePlayback);
    // Only once the worker is inside Close does this thread ask for the lock, so that the two
    // really meet.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(closeStarted, 5000));
    {
        // Getting past this line is the test: the wait for the lock has to let sent messages
        // through. The block gives the lock back at once.
        WindowPreview::CameraLockFromUiThread lock(preview);
    }
    ASSERT_TRUE(preview->WaitForCameraWorker(5000));
    // The sent notification went on to the main window.
    ASSERT_FALSE(m_parent->Commands().empty());
    // The last command at the parent must be the one sent from within Close, which shows that it
    // was handled and passed on.
    EXPECT_EQ(MAKEWPARAM(TC::EngineNotification, EngineNotification::RecordStopped), m_parent->Commands().back().wParam);

    // The same at teardown: the worker is told to end and joined, then the engines closed.
    m_engines->live->closeStarted = nullptr;
    m_engines->log.Take();
    // Close still sends to the preview window here, so the wait for the worker has to let messages
    // through as well.
    EXPECT_EQ(S_OK, preview->ReleaseOwner());
    // The order counts: the camera and the audio device close before the reader callbacks are
    // released, and playback stops before it closes.
    EXPECT_EQ(Calls({"live.Close()", "live.CloseAudioDevice()", "live.ReleaseReaderCallbacks()", "playback.Stop()",
                     "playback.Close()", "drawing.Close()"}),
              m_engines->log.Take());
    // The event is closed last, when the live engine no longer has its handle.
    CloseHandle(closeStarted);
}
