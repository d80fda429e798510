// The interval-timer dialog on a preview window: its values and limits, a run of snapshots into
// recording engines, a run on the drawing board's real engine read back from the files it writes,
// and closing the dialog while it runs.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <strsafe.h>
#include <wincodec.h>

#include <algorithm>
#include <cwchar>

#include "app/CommandCodes.h"
#include "app/IntervalTimerDialog.h"
#include "foundation/ComPointer.h"
#include "foundation/Localization.h"
#include "foundation/MessageBoxDialog.h"
#include "foundation/Settings.h"
#include "tests/app/PreviewFixture.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

namespace {

std::wstring Text(HWND dialog, int id) {
    wchar_t text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

void Type(HWND dialog, int id, const wchar_t* text) {
    SetDlgItemTextW(dialog, id, text); // the edit reports EN_CHANGE as typing does
}

void Spin(HWND dialog, int id, int request) {
    SendMessageW(dialog, WM_VSCROLL, MAKEWPARAM(request, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Click(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

using TestSupport::DecodedPicture;
using TestSupport::FilesIn;

// Whole seconds of a local time, for comparing snapshot names with the clock.
long long Seconds(const SYSTEMTIME& time) {
    FILETIME file = {};
    if (!SystemTimeToFileTime(&time, &file))
        return -1;
    return ((static_cast<long long>(file.dwHighDateTime) << 32) | file.dwLowDateTime) / 10000000;
}

long long LocalSecondsNow() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return Seconds(now);
}

// The local time a snapshot's name gives ("2026-12-17-093005.jpg": the year, month, day, hour,
// minute and second), or -1 when the name is not exactly of that form.
long long SnapshotNameSeconds(const std::wstring& name) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (swscanf(name.c_str(), L"%d-%d-%d-%2d%2d%2d", &year, &month, &day, &hour, &minute, &second) != 6)
        return -1;
    wchar_t again[64];
    StringCchPrintfW(again, 64, L"%d-%02d-%02d-%02d%02d%02d.jpg", year, month, day, hour, minute, second);
    if (name != again)
        return -1;
    SYSTEMTIME time = {};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    return Seconds(time);
}

int g_answer = IDOK;
int g_questions = 0;
int Answer(HWND, const wchar_t*, int) {
    ++g_questions;
    return g_answer;
}

class IntervalTimerDialogTest : public PreviewWindowTest {
protected:
    void SetUp() override {
        PreviewWindowTest::SetUp();
        SelectLanguage(0); // the dialog's texts
    }
    HWND Open() {
        POINT position = {100, 120};
        Command(ToolbarCommand::IntervalTimer, 1, reinterpret_cast<LPARAM>(&position));
        return m_preview.object->m_intervalDialog;
    }
    size_t Snapshots() {
        for (const std::string& call : TakeUiCalls())
            if (call.find(".Snapshot(") != std::string::npos)
                m_snapshots.push_back(call);
        return m_snapshots.size();
    }
    // Opens the dialog and runs a series of three snapshots, one every two seconds, whose ticks
    // the test sends itself.
    HWND RunThreeAtTwoSecondsByHand() {
        HWND dialog = Open();
        EXPECT_TRUE(IsWindow(dialog));
        Type(dialog, IntervalTimerDialog::SecondsEdit, L"2");
        Type(dialog, IntervalTimerDialog::CountEdit, L"3");
        Click(dialog, IntervalTimerDialog::RunButton);
        KillTimer(dialog, 0);
        return dialog;
    }
    std::vector<std::string> m_snapshots;
};

// The same preview window with the program's own drawing-board engine, which writes real
// snapshot files, and "RecordPath" set to a folder of the test's own that does not exist yet.
class IntervalTimerSnapshotFilesTest : public IntervalTimerDialogTest {
protected:
    void SetUp() override {
        IntervalTimerDialogTest::SetUp();
        m_scratch = TestSupport::MakeScratchDirectory(L"IntervalSnapshots");
        m_pictures = m_scratch + L"Pictures";
        WriteSettingString(L"RecordPath", m_pictures);
        PreviewEngineFactory engines = CurrentPreviewEngineFactory();
        engines.createDrawing = DefaultPreviewEngineFactory().createDrawing;
        m_recordingFactory = ReplacePreviewEngineFactory(engines);
    }
    void TearDown() override {
        // The fixture's recording factory again, which the fixture itself then takes back.
        ReplacePreviewEngineFactory(m_recordingFactory);
        IntervalTimerDialogTest::TearDown();
        TestSupport::RemoveTree(m_scratch);
    }
    std::wstring m_scratch;
    std::wstring m_pictures;
    PreviewEngineFactory m_recordingFactory = {};
};

} // namespace

TEST_F(IntervalTimerDialogTest, ValuesAreShownLimitedAndCountedWithoutOverflow) {
    Start();
    HWND dialog = Open();
    ASSERT_TRUE(IsWindow(dialog));
    EXPECT_EQ(dialog, Open()) << "a second click opens no second dialog";

    // The start values: 6 seconds, 10 snapshots.
    EXPECT_EQ(L"00", Text(dialog, IntervalTimerDialog::HoursEdit));
    EXPECT_EQ(L"06", Text(dialog, IntervalTimerDialog::SecondsEdit));
    EXPECT_EQ(L"0010", Text(dialog, IntervalTimerDialog::CountEdit));
    EXPECT_EQ(L"0/10", Text(dialog, IntervalTimerDialog::DoneLabel));
    EXPECT_EQ(L"0 hours 1 minutes 0 seconds", Text(dialog, IntervalTimerDialog::RequiredLabel));
    EXPECT_EQ(L"-00:01:00", Text(dialog, IntervalTimerDialog::LeftLabel));
    HWND run = GetDlgItem(dialog, IntervalTimerDialog::RunButton);
    EXPECT_TRUE(IsWindowEnabled(run));

    struct Step {
        const char* name;
        int control;
        const wchar_t* typed; // null: a spin
        int spin;
        const wchar_t* shown;
        bool runEnabled;
    } steps[] = {
        {"a 1 second period", IntervalTimerDialog::SecondsEdit, L"1", 0, L"1", false},
        {"a 2 second period", IntervalTimerDialog::SecondsEdit, L"2", 0, L"2", true},
        {"minutes above 60", IntervalTimerDialog::MinutesEdit, L"75", 0, L"60", true},
        {"minutes 60 up", IntervalTimerDialog::MinutesSpin, nullptr, SB_LINEUP, L"01", true},
        {"seconds 2 down", IntervalTimerDialog::SecondsSpin, nullptr, SB_LINEDOWN, L"01", true},
        {"seconds 59 up", IntervalTimerDialog::SecondsEdit, L"59", 0, L"59", true},
        {"", IntervalTimerDialog::SecondsSpin, nullptr, SB_LINEUP, L"00", true},
        {"seconds 0 down", IntervalTimerDialog::SecondsSpin, nullptr, SB_LINEDOWN, L"60", true},
        {"hours 0 down", IntervalTimerDialog::HoursSpin, nullptr, SB_LINEDOWN, L"00", true},
        {"count 0", IntervalTimerDialog::CountEdit, L"0", 0, L"0", false},
        {"count 0 down", IntervalTimerDialog::CountSpin, nullptr, SB_LINEDOWN, L"9999", true},
        {"count above 9999", IntervalTimerDialog::CountEdit, L"123456", 0, L"9999", true},
    };
    for (const Step& step : steps) {
        if (step.typed)
            Type(dialog, step.control, step.typed);
        else
            Spin(dialog, step.control, step.spin);
        const int edit = step.typed                                         ? step.control
                         : step.control == IntervalTimerDialog::HoursSpin   ? IntervalTimerDialog::HoursEdit
                         : step.control == IntervalTimerDialog::MinutesSpin ? IntervalTimerDialog::MinutesEdit
                         : step.control == IntervalTimerDialog::SecondsSpin ? IntervalTimerDialog::SecondsEdit
                                                                            : IntervalTimerDialog::CountEdit;
        EXPECT_EQ(std::wstring(step.shown), Text(dialog, edit)) << step.name;
        EXPECT_EQ(step.runEnabled, IsWindowEnabled(run) != FALSE) << step.name;
    }

    // The largest series, 99:60:60 x 9999, is over 3.6 billion seconds: shown, not wrapped.
    Type(dialog, IntervalTimerDialog::HoursEdit, L"99");
    Type(dialog, IntervalTimerDialog::MinutesEdit, L"60");
    Type(dialog, IntervalTimerDialog::SecondsEdit, L"60");
    Type(dialog, IntervalTimerDialog::CountEdit, L"9999");
    EXPECT_EQ(L"1000066 hours 39 minutes 0 seconds", Text(dialog, IntervalTimerDialog::RequiredLabel));
    EXPECT_EQ(L"-1000066:39:00", Text(dialog, IntervalTimerDialog::LeftLabel));
    EXPECT_EQ(L"0/9999", Text(dialog, IntervalTimerDialog::DoneLabel));
}

TEST_F(IntervalTimerDialogTest, ThreeSnapshotsAtTwoSecondsThenTheRunEndsByItself) {
    Start();
    HWND dialog = Open();
    ASSERT_TRUE(IsWindow(dialog));
    Type(dialog, IntervalTimerDialog::SecondsEdit, L"2");
    Type(dialog, IntervalTimerDialog::CountEdit, L"3");
    TakeUiCalls();

    Click(dialog, IntervalTimerDialog::RunButton);
    EXPECT_EQ(WindowPreview::IntervalRunning, m_preview.object->m_intervalState);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IntervalTimerDialog::SecondsEdit)));
    EXPECT_EQ(L"Pause", Text(dialog, IntervalTimerDialog::RunButton));

    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [&] { return Snapshots() >= 3 && m_preview.object->m_intervalState == WindowPreview::IntervalIdle; }, 15000))
        << Snapshots() << " snapshots";
    // No fourth one: a marker timer with the dialog's one-second period, set after the last
    // tick, ticks after any tick the dialog's timer still had to give.
    ASSERT_TRUE(TestSupport::PumpUntilMarkerTimerTicks(1000)) << "the marker timer did not tick";
    ASSERT_EQ(3u, Snapshots());
    EXPECT_EQ(WindowPreview::IntervalIdle, m_preview.object->m_intervalState);
    for (const std::string& call : m_snapshots)
        EXPECT_NE(std::string::npos, call.find("PellatixPreviewTests,0)")) << call; // into the record folder
    EXPECT_EQ(L"3/3", Text(dialog, IntervalTimerDialog::DoneLabel));
    EXPECT_EQ(100, SendDlgItemMessageW(dialog, IntervalTimerDialog::Progress, PBM_GETPOS, 0, 0));
    EXPECT_EQ(L"Run", Text(dialog, IntervalTimerDialog::RunButton));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IntervalTimerDialog::SecondsEdit)));
    EXPECT_EQ(0, m_preview.object->m_intervalElapsed);

    // The count of the series just ended stays on show as the edits' focus comes and goes; a
    // value typed starts a new series.
    for (WORD notification : {EN_SETFOCUS, EN_KILLFOCUS, EN_UPDATE}) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IntervalTimerDialog::SecondsEdit, notification),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IntervalTimerDialog::SecondsEdit)));
        EXPECT_EQ(L"3/3", Text(dialog, IntervalTimerDialog::DoneLabel)) << "after notification " << notification;
    }
    Type(dialog, IntervalTimerDialog::CountEdit, L"4");
    EXPECT_EQ(L"0/4", Text(dialog, IntervalTimerDialog::DoneLabel));
}

TEST_F(IntervalTimerSnapshotFilesTest, ThreeSnapshotsAtTwoSecondsOnTheDrawingBoardWriteThreeJpegsNamedByTheirSecond) {
    Start();
    ASSERT_EQ(S_OK, m_preview.object->SwitchMode(WindowPreview::ModeDrawing));
    HWND dialog = Open();
    ASSERT_TRUE(IsWindow(dialog));
    Type(dialog, IntervalTimerDialog::SecondsEdit, L"2");
    Type(dialog, IntervalTimerDialog::CountEdit, L"3");

    const long long started = LocalSecondsNow();
    Click(dialog, IntervalTimerDialog::RunButton);
    ASSERT_EQ(WindowPreview::IntervalRunning, m_preview.object->m_intervalState);
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [&] { return m_preview.object->m_intervalState == WindowPreview::IntervalIdle; }, 20000))
        << FilesIn(m_pictures).size() << " files; the run did not end by itself";
    const long long ended = LocalSecondsNow();

    // Each snapshot is written before its tick ends, the last one before the run ends.
    const std::vector<std::wstring> files = FilesIn(m_pictures);
    ASSERT_EQ(3u, files.size()) << "one file per snapshot, in the record folder that the first one made";
    long long previous = -1;
    UINT width = 0, height = 0;
    for (const std::wstring& name : files) {
        SCOPED_TRACE(testing::Message() << "file " << std::string(name.begin(), name.end()));
        const long long taken = SnapshotNameSeconds(name);
        ASSERT_NE(-1, taken) << "named year-month-day-hhmmss.jpg";
        EXPECT_LE(started, taken) << "named after the local time it was taken";
        EXPECT_GE(ended, taken) << "named after the local time it was taken";
        EXPECT_LT(previous, taken) << "a second of its own, later than the one before";
        previous = taken;

        const DecodedPicture picture = TestSupport::DecodePictureFile(m_pictures + L"\\" + name);
        ASSERT_EQ(S_OK, picture.hr);
        EXPECT_TRUE(IsEqualGUID(GUID_ContainerFormatJpeg, picture.container));
        EXPECT_LT(0u, picture.width);
        EXPECT_LT(0u, picture.height);
        if (width == 0) {
            width = picture.width;
            height = picture.height;
        }
        EXPECT_EQ(width, picture.width) << "every snapshot of the same board has the same size";
        EXPECT_EQ(height, picture.height);
        // The board's page, black while no page colour is stored, at the centre.
        const size_t centre = (static_cast<size_t>(picture.height / 2) * picture.width + picture.width / 2) * 4;
        ASSERT_LT(centre + 2, picture.bgra.size());
        EXPECT_GT(24, picture.bgra[centre] + picture.bgra[centre + 1] + picture.bgra[centre + 2]);
    }

    EXPECT_EQ(L"3/3", Text(dialog, IntervalTimerDialog::DoneLabel));
    EXPECT_EQ(100, SendDlgItemMessageW(dialog, IntervalTimerDialog::Progress, PBM_GETPOS, 0, 0));
    EXPECT_EQ(L"Run", Text(dialog, IntervalTimerDialog::RunButton));
    EXPECT_EQ(0, m_preview.object->m_intervalElapsed);
}

TEST_F(IntervalTimerDialogTest, ClosingWhileRunningAsksAndDestroysTheDialog) {
    Start();
    MessageBoxPresenter previous = SetMessageBoxPresenter(Answer);
    HWND dialog = Open();
    ASSERT_TRUE(IsWindow(dialog));
    Click(dialog, IntervalTimerDialog::RunButton);

    g_questions = 0;
    g_answer = IDCANCEL; // "No": the dialog and the run stay
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(1, g_questions);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(WindowPreview::IntervalRunning, m_preview.object->m_intervalState);

    g_answer = IDOK;
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(dialog)) << "the dialog is destroyed, not hidden";
    EXPECT_EQ(nullptr, m_preview.object->m_intervalDialog);
    EXPECT_EQ(WindowPreview::IntervalIdle, m_preview.object->m_intervalState);

    // Leaving the live mode while a run goes on asks the same and ends the dialog too.
    dialog = Open();
    ASSERT_TRUE(IsWindow(dialog));
    Click(dialog, IntervalTimerDialog::RunButton);
    g_questions = 0;
    EXPECT_EQ(0, m_preview.object->ConfirmLeaveMode(1));
    EXPECT_EQ(1, g_questions);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(nullptr, m_preview.object->m_intervalDialog);
    SetMessageBoxPresenter(previous);
}

namespace {

// A tick of the dialog's one-second timer, sent when the test says (the timer itself is killed).
void Tick(HWND dialog) {
    SendMessageW(dialog, WM_TIMER, 0, 0);
}

std::vector<std::wstring> g_told;
int KeepNotice(HWND, const wchar_t* text, int okOnly) {
    EXPECT_EQ(1, okOnly);
    g_told.push_back(text);
    return IDOK;
}

// The series has stopped, with `done` saved, and the user was told once why: `why` and the folder.
void ExpectStoppedSaying(HWND dialog, const WindowPreview& p, const wchar_t* done, const wchar_t* why,
                         const std::wstring& folder) {
    EXPECT_EQ(WindowPreview::IntervalIdle, p.m_intervalState);
    EXPECT_EQ(std::wstring(done), Text(dialog, IntervalTimerDialog::DoneLabel)) << "only saved snapshots count";
    EXPECT_EQ(L"Run", Text(dialog, IntervalTimerDialog::RunButton));
    ASSERT_EQ(1u, g_told.size());
    EXPECT_EQ(GetLocalizedString(L"The interval snapshots have stopped.") + L"\n" + GetLocalizedString(why) + L"\n" +
                  folder,
              g_told[0]);
}

} // namespace

TEST_F(IntervalTimerDialogTest, PauseKeepsTheCountAndAChangeWhilePausedEndsTheSeries) {
    Start();
    HWND dialog = RunThreeAtTwoSecondsByHand();
    TakeUiCalls();
    WindowPreview* p = m_preview.object;
    enum Action { TickOnce, ClickRun, TypeThreeSeconds, SpinSecondsDown };
    struct Step {
        Action action;
        int state;
        int elapsed;
        size_t snapshots;
        const wchar_t* done;
        const wchar_t* run;
        int progress; // -1: not checked
    } steps[] = {
        {TickOnce, WindowPreview::IntervalRunning, 1, 0, L"0/3", L"Pause", 16},
        {TickOnce, WindowPreview::IntervalRunning, 2, 1, L"1/3", L"Pause", 33},
        {ClickRun, WindowPreview::IntervalPaused, 2, 1, L"1/3", L"Run", -1},
        {TickOnce, WindowPreview::IntervalPaused, 2, 1, L"1/3", L"Run", 33}, // paused: nothing counts
        {TickOnce, WindowPreview::IntervalPaused, 2, 1, L"1/3", L"Run", 33},
        {ClickRun, WindowPreview::IntervalRunning, 2, 1, L"1/3", L"Pause", 0}, // shows 0 until the next tick
        {TickOnce, WindowPreview::IntervalRunning, 3, 1, L"1/3", L"Pause", 50},
        {TickOnce, WindowPreview::IntervalRunning, 4, 2, L"2/3", L"Pause", 66},
        {ClickRun, WindowPreview::IntervalPaused, 4, 2, L"2/3", L"Run", -1},
        // A change while paused ends the series at the next tick.
        {TypeThreeSeconds, WindowPreview::IntervalIdle, 4, 2, L"0/3", L"Run", -1},
        {TickOnce, WindowPreview::IntervalIdle, 0, 2, L"2/3", L"Run", -1},
        // Run starts a new series from the beginning, with the new period.
        {ClickRun, WindowPreview::IntervalRunning, 0, 2, L"0/3", L"Pause", 0},
        {TickOnce, WindowPreview::IntervalRunning, 1, 2, L"0/3", L"Pause", -1},
        {TickOnce, WindowPreview::IntervalRunning, 2, 2, L"0/3", L"Pause", -1},
        {TickOnce, WindowPreview::IntervalRunning, 3, 3, L"1/3", L"Pause", 33},
        // Run at once after a change while paused, before the timer ticks again: the new series
        // still starts from zero and runs to its end.
        {ClickRun, WindowPreview::IntervalPaused, 3, 3, L"1/3", L"Run", -1},
        {SpinSecondsDown, WindowPreview::IntervalIdle, 3, 3, L"0/3", L"Run", -1},
        {ClickRun, WindowPreview::IntervalRunning, 0, 3, L"0/3", L"Pause", 0},
        {TickOnce, WindowPreview::IntervalRunning, 1, 3, L"0/3", L"Pause", 16},
        {TickOnce, WindowPreview::IntervalRunning, 2, 4, L"1/3", L"Pause", 33},
        {TickOnce, WindowPreview::IntervalRunning, 3, 4, L"1/3", L"Pause", 50},
        {TickOnce, WindowPreview::IntervalRunning, 4, 5, L"2/3", L"Pause", 66},
        {TickOnce, WindowPreview::IntervalRunning, 5, 5, L"2/3", L"Pause", 83},
        {TickOnce, WindowPreview::IntervalIdle, 0, 6, L"3/3", L"Run", 100},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++);
        switch (step.action) {
        case TickOnce:
            Tick(dialog);
            break;
        case ClickRun: {
            const bool fromIdle = p->m_intervalState == WindowPreview::IntervalIdle;
            Click(dialog, IntervalTimerDialog::RunButton);
            if (fromIdle)
                KillTimer(dialog, 0); // the test ticks by hand
            break;
        }
        case TypeThreeSeconds:
            Type(dialog, IntervalTimerDialog::SecondsEdit, L"3");
            break;
        case SpinSecondsDown:
            Spin(dialog, IntervalTimerDialog::SecondsSpin, SB_LINEDOWN);
            break;
        }
        EXPECT_EQ(step.state, p->m_intervalState);
        EXPECT_EQ(step.elapsed, p->m_intervalElapsed);
        EXPECT_EQ(step.snapshots, Snapshots());
        EXPECT_EQ(std::wstring(step.done), Text(dialog, IntervalTimerDialog::DoneLabel));
        EXPECT_EQ(std::wstring(step.run), Text(dialog, IntervalTimerDialog::RunButton));
        // The values can be changed only while the series does not run.
        EXPECT_EQ(step.state != WindowPreview::IntervalRunning,
                  IsWindowEnabled(GetDlgItem(dialog, IntervalTimerDialog::SecondsEdit)) != FALSE);
        if (step.progress >= 0) {
            EXPECT_EQ(step.progress, SendDlgItemMessageW(dialog, IntervalTimerDialog::Progress, PBM_GETPOS, 0, 0));
        }
    }
}

TEST_F(IntervalTimerDialogTest, ASeriesCountsOnlySavedSnapshotsAndStopsSayingWhyWhenOneFails) {
    Start();
    MessageBoxPresenter previous = SetMessageBoxPresenter(KeepNotice);
    HWND dialog = RunThreeAtTwoSecondsByHand();
    g_told.clear();
    Tick(dialog);
    Tick(dialog);
    EXPECT_EQ(L"1/3", Text(dialog, IntervalTimerDialog::DoneLabel));

    // The disk fills up: the next snapshot is not written.
    m_engines->live->snapshotResult = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    Tick(dialog);
    Tick(dialog);
    ExpectStoppedSaying(dialog, *m_preview.object, L"1/3", L"Snapshot not saved: the file cannot be written", m_folder);
    SetMessageBoxPresenter(previous);
}

TEST_F(IntervalTimerSnapshotFilesTest, ASeriesIntoAFolderThatCannotBeMadeStopsAtItsFirstSnapshot) {
    // A file where the record folder should be: the drawing board's snapshots cannot be saved.
    ASSERT_TRUE(TestSupport::WriteFileBytes(m_pictures, "not a folder"));
    Start();
    ASSERT_EQ(S_OK, m_preview.object->SwitchMode(WindowPreview::ModeDrawing));
    MessageBoxPresenter previous = SetMessageBoxPresenter(KeepNotice);
    HWND dialog = RunThreeAtTwoSecondsByHand();
    g_told.clear();
    Tick(dialog);
    Tick(dialog);
    ExpectStoppedSaying(dialog, *m_preview.object, L"0/3", L"Snapshot not saved: the folder cannot be made",
                        m_pictures);
    Tick(dialog);
    EXPECT_EQ(1u, g_told.size()) << "told once";
    SetMessageBoxPresenter(previous);
}

TEST_F(IntervalTimerSnapshotFilesTest, WithNoPictureToTakeASnapshotIsToldAndASeriesStopsAtItsFirst) {
    // The program's playback engine before a recording is opened: no frame and no picture.
    PreviewEngineFactory engines = CurrentPreviewEngineFactory();
    engines.createPlayback = DefaultPreviewEngineFactory().createPlayback;
    ReplacePreviewEngineFactory(engines);
    Start();
    ASSERT_EQ(S_OK, m_preview.object->SwitchMode(WindowPreview::ModePlayback));
    MessageBoxPresenter previous = SetMessageBoxPresenter(KeepNotice);
    const std::wstring told = GetLocalizedString(L"Snapshot not saved: there is no picture yet") + L"\n" + m_pictures;

    // A press in full view, where the bars are hidden, is told in a box.
    g_told.clear();
    Command(ToolbarCommand::FullView, 0);
    Command(ToolbarCommand::Snapshot);
    ASSERT_EQ(1u, g_told.size()) << "a snapshot press that saved nothing said nothing";
    EXPECT_EQ(told, g_told[0]);
    Command(ToolbarCommand::FullView, 1);

    g_told.clear();
    HWND dialog = RunThreeAtTwoSecondsByHand();
    Tick(dialog);
    Tick(dialog);
    ExpectStoppedSaying(dialog, *m_preview.object, L"0/3", L"Snapshot not saved: there is no picture yet", m_pictures);
    EXPECT_TRUE(FilesIn(m_pictures).empty());
    SetMessageBoxPresenter(previous);
}
