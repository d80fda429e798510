/*
 * Runs a modeless dialog that collects a period and a count, then saves one snapshot per period
 * until the count is reached. Typed text and spin clicks write straight into the WindowPreview's
 * fields, and the labels are computed again from those fields. The Run button moves the state
 * between idle, running and paused, while a one-second timer counts the seconds, takes the
 * snapshots and ends the series. Changing a value makes the state idle, so the next run starts a
 * new series. The dialog reaches its WindowPreview through a pointer stored at WM_INITDIALOG, so
 * the preview must outlive the window.
 */
#include "app/IntervalTimerDialog.h"

#include <commctrl.h>
#include <strsafe.h>

#include "app/DialogText.h"
#include "app/WindowPreview.h"
#include "foundation/Localization.h"
#include "foundation/MessageBoxDialog.h"
#include "foundation/StringsFileReader.h"

namespace {

// Starting with the same id on the same window replaces a timer that is still ticking, so a new
// series never has two timers counting for it.
constexpr UINT_PTR kTickTimer = 0;
constexpr int kEditControls[] = {IntervalTimerDialog::HoursEdit,   IntervalTimerDialog::HoursSpin,
                                 IntervalTimerDialog::MinutesEdit, IntervalTimerDialog::MinutesSpin,
                                 IntervalTimerDialog::SecondsEdit, IntervalTimerDialog::SecondsSpin,
                                 IntervalTimerDialog::CountEdit,   IntervalTimerDialog::CountSpin};

// Formats into 64 characters, terminator included. Longer output is cut but still terminated, so
// this suits only short labels and numbers.
std::wstring Format(const wchar_t* format, ...) {
    wchar_t buffer[64] = {};
    va_list args;
    va_start(args, format);
    StringCchVPrintfW(buffer, 64, format, args);
    va_end(args);
    return buffer;
}

// Null until OnInitDialog has stored the pointer; DialogProc relies on that to ignore the messages
// that arrive earlier.
WindowPreview* PreviewOf(HWND dialog) {
    return reinterpret_cast<WindowPreview*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

long long Period(const WindowPreview& p) {
    return IntervalTimerDialog::PeriodSeconds(p.m_intervalHours, p.m_intervalMinutes, p.m_intervalSeconds);
}

long long Required(const WindowPreview& p) {
    return IntervalTimerDialog::RequiredSeconds(p.m_intervalHours, p.m_intervalMinutes, p.m_intervalSeconds,
                                                p.m_intervalCount);
}

// Locks the edits and spins during a run, so the period and count cannot change under a series
// that is counting.
void EnableValues(HWND dialog, bool enable) {
    for (int id : kEditControls)
        EnableWindow(GetDlgItem(dialog, id), enable);
}

void SetRunText(HWND dialog, bool running) {
    FitTextToControl(GetDlgItem(dialog, IntervalTimerDialog::RunButton),
                     GetLocalizedString(running ? L"8dT-Sj-gZQ.alternateTitle" : L"8dT-Sj-gZQ.title"), 9, false);
}

// The labels after a change of the values.
void Refresh(HWND dialog, const WindowPreview& p) {
    // The shortest period that can be run is two seconds: 0:00:01 leaves the button disabled, as
    // does a count of 0.
    EnableWindow(GetDlgItem(dialog, IntervalTimerDialog::RunButton), Period(p) >= 2 && p.m_intervalCount >= 1);
    const long long required = Required(p);
    SetDlgItemTextW(dialog, IntervalTimerDialog::RequiredLabel, IntervalTimerDialog::RequiredText(required).c_str());
    SetDlgItemTextW(dialog, IntervalTimerDialog::LeftLabel, IntervalTimerDialog::TimeLeftText(required).c_str());
    // Both the time left and the done count go back to their starting values here, so this is
    // called after a value changes and not on a tick.
    SetDlgItemTextW(dialog, IntervalTimerDialog::DoneLabel, Format(L"0/%d", p.m_intervalCount).c_str());
}

void OnInitDialog(HWND dialog, WindowPreview* p) {
    // Must come first: a single-line edit sends EN_CHANGE also for text set by the program, so
    // filling the edits below already leads back into DialogProc, which needs this pointer.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(p));
    SetWindowTextW(dialog, GetLocalizedString(L"vAh-k0-CfV.title").c_str());
    const struct {
        int id;
        const wchar_t* key;
    } labels[] = {{1046, L"gUh-Ij-Wa5.title"}, {1047, L"jRD-MR-XuB.title"}, {1048, L"k9W-bp-SKk.title"},
                  {1049, L"cjg-xj-usJ.title"}, {1050, L"dV1-uc-Wh9.title"}, {1051, L"pfg-mb-dAq.title"},
                  {1052, L"N1r-Cf-mRY.title"}};
    for (const auto& label : labels)
        FitTextToControl(GetDlgItem(dialog, label.id), GetLocalizedString(label.key), 9, false);
    SetRunText(dialog, false);

    p->m_intervalElapsed = 0;
    p->m_intervalState = WindowPreview::IntervalIdle;
    SetWindowPos(dialog, nullptr, p->m_intervalDialogPos.x, p->m_intervalDialogPos.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    SetDlgItemTextW(dialog, IntervalTimerDialog::HoursEdit, Format(L"%02d", p->m_intervalHours).c_str());
    SetDlgItemTextW(dialog, IntervalTimerDialog::MinutesEdit, Format(L"%02d", p->m_intervalMinutes).c_str());
    SetDlgItemTextW(dialog, IntervalTimerDialog::SecondsEdit, Format(L"%02d", p->m_intervalSeconds).c_str());
    SetDlgItemTextW(dialog, IntervalTimerDialog::CountEdit, Format(L"%04d", p->m_intervalCount).c_str());
    // The bar works in percent; OnTick scales the elapsed seconds to 0..100.
    SendDlgItemMessageW(dialog, IntervalTimerDialog::Progress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    Refresh(dialog, *p);
}

// Reads the edit's text back into its field, lowering a value above the limit and showing the
// lowered one. An id that is not one of the four edits changes nothing.
void OnEditChange(HWND dialog, WindowPreview* p, int id) {
    struct Field {
        int id;
        int* value;
        int limit;
    } fields[] = {{IntervalTimerDialog::HoursEdit, &p->m_intervalHours, 99},
                  {IntervalTimerDialog::MinutesEdit, &p->m_intervalMinutes, 60},
                  {IntervalTimerDialog::SecondsEdit, &p->m_intervalSeconds, 60},
                  {IntervalTimerDialog::CountEdit, &p->m_intervalCount, 9999}};
    for (const Field& field : fields) {
        if (field.id != id)
            continue;
        // The leading digits; 0 when there are none. Never more than the limit, so no overflow.
        const std::wstring text = DialogItemText(dialog, id, 15);
        // "12a" gives 12 and an empty edit gives 0. In the hours edit "1205" is read as 1, 12, 120
        // and stops there, since 120 is above 99.
        long long value = 0;
        for (wchar_t c : text) {
            if (c < L'0' || c > L'9')
                break;
            value = value * 10 + (c - L'0');
            if (value > field.limit)
                break;
        }
        if (value > field.limit) {
            *field.value = field.limit;
            // This text brings another EN_CHANGE and so a nested call, which reads exactly the
            // limit, finds it allowed and goes no deeper.
            SetDlgItemTextW(dialog, id, Format(L"%d", field.limit).c_str());
        } else {
            *field.value = static_cast<int>(value);
        }
        // Ends a paused series. Its timer is still ticking, and the next tick finds the idle state
        // and cleans up, unless Run is pressed first.
        p->m_intervalState = WindowPreview::IntervalIdle;
    }
}

void OnSpin(HWND dialog, WindowPreview* p, int id, int request) {
    // Only single steps count; other scroll requests, such as the end of scrolling, leave the
    // value alone.
    if (request != SB_LINEUP && request != SB_LINEDOWN)
        return;
    const bool up = request == SB_LINEUP;
    int* value = nullptr;
    int edit = 0;
    const wchar_t* format = L"%02d";
    switch (id) {
    case IntervalTimerDialog::HoursSpin:
        value = &p->m_intervalHours;
        edit = IntervalTimerDialog::HoursEdit;
        *value = up ? (*value + 1) % 100 : (*value > 0 ? *value - 1 : 0);
        break;
    case IntervalTimerDialog::MinutesSpin:
    case IntervalTimerDialog::SecondsSpin:
        value = id == IntervalTimerDialog::MinutesSpin ? &p->m_intervalMinutes : &p->m_intervalSeconds;
        edit = id == IntervalTimerDialog::MinutesSpin ? IntervalTimerDialog::MinutesEdit
                                                      : IntervalTimerDialog::SecondsEdit;
        *value = up ? (*value + 1) % 60 : (*value < 1 ? 60 : *value - 1);
        break;
    // The count wraps both ways: up from 9999 gives 0 and down from 0 gives 9999. At 0 the Run
    // button is disabled by the Refresh that follows.
    case IntervalTimerDialog::CountSpin:
        value = &p->m_intervalCount;
        edit = IntervalTimerDialog::CountEdit;
        format = L"%04d";
        *value = up ? (*value + 1) % 10000 : (*value < 1 ? 9999 : *value - 1);
        break;
    default:
        return;
    }
    SetDlgItemTextW(dialog, edit, Format(format, *value).c_str());
    p->m_intervalState = WindowPreview::IntervalIdle;
}

// Run, pause and resume share this one button. Resuming keeps the elapsed seconds, the saved count
// and the timer; only a start from idle resets them.
void OnRun(HWND dialog, WindowPreview* p) {
    if (p->m_intervalState != WindowPreview::IntervalRunning) {
        SetRunText(dialog, true);
        SendDlgItemMessageW(dialog, IntervalTimerDialog::Progress, PBM_SETPOS, 0, 0);
        EnableValues(dialog, false);
        if (p->m_intervalState == WindowPreview::IntervalIdle) {
            // A new series starts from zero, also when a change while paused has just ended the
            // old one and its timer has not yet ticked to clear the old seconds.
            SetTimer(dialog, kTickTimer, 1000, nullptr);
            p->m_intervalElapsed = 0;
            p->m_intervalSaved = 0;
            SetDlgItemTextW(dialog, IntervalTimerDialog::DoneLabel, Format(L"0/%d", p->m_intervalCount).c_str());
        }
        p->m_intervalState = WindowPreview::IntervalRunning;
    } else {
        // The timer is left running, so resuming needs no new one. The edits open up again, and
        // changing one of them gives up the paused series.
        p->m_intervalState = WindowPreview::IntervalPaused;
        SetRunText(dialog, false);
        EnableValues(dialog, true);
    }
}

void OnTick(HWND dialog, WindowPreview* p, UINT_PTR timer) {
    const long long period = Period(*p);
    const long long required = Required(*p);
    std::wstring failure; // why the series stopped
    if (p->m_intervalState == WindowPreview::IntervalRunning) {
        // Elapsed time is a count of ticks, not a clock reading. It rises by exactly one, so no
        // multiple of the period is jumped over, even when the thread was busy and ticks came
        // late.
        p->m_intervalElapsed += 1;
        const long long elapsed = p->m_intervalElapsed;
        // With a period of 5 and a count of 3, snapshots fall at seconds 5, 10 and 15.
        if (period != 0 && elapsed % period == 0 && elapsed / period <= p->m_intervalCount) {
            // Only a saved snapshot counts; one that could not be saved ends the series,
            // since the next ones would meet the same folder, or the same want of a picture.
            const HRESULT hr = p->TakeSnapshot(&failure);
            // A success code other than S_OK is neither counted nor treated as a failure: the
            // series goes on.
            if (hr == S_OK)
                ++p->m_intervalSaved;
            else if (FAILED(hr))
                p->m_intervalState = WindowPreview::IntervalIdle;
        }
        // The end depends on time, not on the number saved: period 5 and count 3 finish at second
        // 15, in the same tick as the last snapshot.
        if (period != 0 && elapsed / period >= p->m_intervalCount)
            p->m_intervalState = WindowPreview::IntervalIdle;
    }
    // Taken before the idle branch below clears the field, so the final tick can still show 100
    // percent and no time left.
    const long long elapsed = p->m_intervalElapsed;
    SendDlgItemMessageW(dialog, IntervalTimerDialog::Progress, PBM_SETPOS,
                        required ? static_cast<WPARAM>(elapsed * 100 / required) : 0, 0);
    SetDlgItemTextW(dialog, IntervalTimerDialog::DoneLabel,
                    Format(L"%d/%d", p->m_intervalSaved, p->m_intervalCount).c_str());
    SetDlgItemTextW(dialog, IntervalTimerDialog::LeftLabel,
                    IntervalTimerDialog::TimeLeftText(required - elapsed).c_str());
    // Reached when the series is complete, when a snapshot failed, or when a value was changed
    // during a pause. The saved count is kept, so the done label still shows the result.
    if (p->m_intervalState == WindowPreview::IntervalIdle) {
        p->m_intervalElapsed = 0;
        SetRunText(dialog, false);
        EnableValues(dialog, true);
        KillTimer(dialog, timer);
    }
    // Told once the timer is gone, so the box's own message loop brings no further tick.
    if (!failure.empty()) {
        const std::wstring text = GetLocalizedString(L"The interval snapshots have stopped.") + L"\n" + failure;
        ShowMessageBox(dialog, text.c_str(), 1);
    }
}

// True when the dialog may close.
bool OnCloseRequest(HWND dialog, WindowPreview* p) {
    // Only a running series asks; an idle or paused one closes at once.
    if (p->m_intervalState == WindowPreview::IntervalRunning &&
        ShowMessageBox(dialog, GetLocalizedString(L"Will Stop Self Timer ?").c_str(), 0) != IDOK)
        return false;
    return true;
}

} // namespace

long long IntervalTimerDialog::PeriodSeconds(int hours, int minutes, int seconds) {
    return static_cast<long long>(hours) * 3600 + static_cast<long long>(minutes) * 60 + seconds;
}

// The product needs 64 bits: 360060 seconds x 9999 is 3600239940, above the largest 32-bit int.
long long IntervalTimerDialog::RequiredSeconds(int hours, int minutes, int seconds, int count) {
    return PeriodSeconds(hours, minutes, seconds) * count;
}

// 3725 seconds give "-01:02:05". Hours take more than two digits when they need them.
std::wstring IntervalTimerDialog::TimeLeftText(long long seconds) {
    return Format(L"-%02lld:%02lld:%02lld", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

std::wstring IntervalTimerDialog::RequiredText(long long seconds) {
    // The localised format takes ints; hours stay far below their limit (99:60:60 x 9999 is
    // about a million hours).
    // A translation is a format: one that would not take exactly three ints is not used.
    std::wstring format = GetLocalizedString(L"%d hours %d minutes %d seconds");
    // The check takes UTF-16 text; wchar_t is a UTF-16 unit on Windows, so copying unit by unit
    // loses nothing.
    if (!IsThreeIntegerFormat(std::u16string(format.begin(), format.end())))
        format = L"%d hours %d minutes %d seconds";
    return Format(format.c_str(), static_cast<int>(seconds / 3600), static_cast<int>((seconds % 3600) / 60),
                  static_cast<int>(seconds % 60));
}

HRESULT IntervalTimerDialog::Open(WindowPreview* preview, HWND parent) {
    if (!preview)
        return E_POINTER;
    // IsWindow is asked as well, so a handle whose window is already gone does not block opening a
    // new dialog.
    if (preview->m_intervalDialog && IsWindow(preview->m_intervalDialog))
        return S_FALSE;
    // The progress bar's window class must be registered before the template is loaded, or
    // creating the dialog would fail.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // WM_INITDIALOG is handled inside this call, so m_intervalDialog is not yet set while
    // OnInitDialog runs.
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kTemplateId), parent, DialogProc,
                                     reinterpret_cast<LPARAM>(preview));
    if (!dialog)
        return HRESULT_FROM_WIN32(GetLastError());
    preview->m_intervalDialog = dialog;
    return S_OK;
}

void IntervalTimerDialog::Close(WindowPreview* preview) {
    if (!preview)
        return;
    HWND dialog = preview->m_intervalDialog;
    // Cleared before the window is destroyed, so a nested call during destruction finds no dialog
    // to close. The window's timer goes with it.
    preview->m_intervalDialog = nullptr;
    preview->m_intervalElapsed = 0;
    preview->m_intervalState = WindowPreview::IntervalIdle;
    // A modeless dialog is destroyed, not ended: EndDialog would only hide it.
    if (dialog && IsWindow(dialog))
        DestroyWindow(dialog);
}

INT_PTR CALLBACK IntervalTimerDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        OnInitDialog(dialog, reinterpret_cast<WindowPreview*>(lParam));
        // FALSE tells the system that the focus was handled here, so it does not set the default
        // one.
        return FALSE;
    }
    WindowPreview* p = PreviewOf(dialog);
    if (!p)
        return FALSE;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == RunButton) {
            OnRun(dialog, p);
            return TRUE;
        }
        if (id == IDCANCEL) { // Escape
            // Goes through WM_CLOSE so that Escape asks the same question about a running series
            // as the close button.
            SendMessageW(dialog, WM_CLOSE, 0, 0);
            return TRUE;
        }
        // A value typed makes a new series: its labels start again. The edits' other
        // notifications (focus coming and going as they are enabled again after a series) leave
        // the count of the series just ended on show.
        if (HIWORD(wParam) == EN_CHANGE) {
            OnEditChange(dialog, p, id);
            Refresh(dialog, *p);
        }
        return FALSE;
    }
    case WM_VSCROLL:
        // For a control's scroll message lParam is the control's window, and its id tells which
        // value to step.
        OnSpin(dialog, p, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), LOWORD(wParam));
        Refresh(dialog, *p);
        return FALSE;
    case WM_TIMER:
        OnTick(dialog, p, wParam);
        return FALSE;
    case WM_CLOSE:
        if (OnCloseRequest(dialog, p))
            Close(p);
        // Handled also when the user chooses to stay, so the default dialog processing does not
        // act on the request.
        return TRUE;
    default:
        return FALSE;
    }
}
