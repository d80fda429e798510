#pragma once
// IntervalTimerDialog: the modeless dialog (template 179) that takes a series of snapshots at a
// fixed period, for a chosen count, with its progress. The period, the count and the run state
// live in the WindowPreview it was opened for, so reopening shows the last values.
//
// A one-second window timer of the dialog drives the run: the first snapshot comes after one
// full period, the last after count periods. States: idle, running, paused (the timer keeps
// ticking and counts nothing). User-interface thread only.

#include <windows.h>

#include <string>

class WindowPreview;

class IntervalTimerDialog {
public:
    static constexpr UINT kTemplateId = 179;

    enum Control : int {
        HoursEdit = 1020,
        MinutesEdit = 1012,
        SecondsEdit = 1013,
        CountEdit = 1014,
        HoursSpin = 1015,
        MinutesSpin = 1016,
        SecondsSpin = 1017,
        CountSpin = 1018,
        Progress = 1019,
        DoneLabel = 1021,
        RequiredLabel = 1022,
        LeftLabel = 1023,
        RunButton = 1010,
    };

    // Opens the dialog for `preview` at its interval-timer position, with `parent` as parent;
    // nothing when it is open already.
    static HRESULT Open(WindowPreview* preview, HWND parent);
    // Closes the open dialog, if any, and leaves the timer idle.
    static void Close(WindowPreview* preview);

    // The period in seconds and the time a series takes (period x count), without overflow for
    // the largest values the dialog allows (99:60:60 x 9999).
    static long long PeriodSeconds(int hours, int minutes, int seconds);
    static long long RequiredSeconds(int hours, int minutes, int seconds, int count);
    // "-hh:mm:ss" and the localised "%d hours %d minutes %d seconds" of a number of seconds.
    static std::wstring TimeLeftText(long long seconds);
    static std::wstring RequiredText(long long seconds);

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
};
