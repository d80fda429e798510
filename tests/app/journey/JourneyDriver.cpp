// Drives Pellatix Pro from outside as a user does: it finds the program's windows on the
// screen and moves the mouse and presses keys with SendInput. It never calls into the program.
//
//   JourneyDriver find <seconds>            waits for the main window; prints its client area
//   JourneyDriver locate <bar> <n>          prints the screen centre of the n-th visible widget
//                                           of a bar (left and right bars top to bottom, top,
//                                           bottom and bottomright bars left to right), or of
//                                           the work area ("preview"; n ignored)
//   JourneyDriver count <bar>               prints how many widgets the bar shows
//   JourneyDriver widgets                   prints every visible widget of each of the five
//                                           bars, one per line: "widget <bar>-bar left top
//                                           width height", and "missing <bar>-bar" for a bar
//                                           it cannot find (tools/screen-check.py's checks)
//   JourneyDriver area <bar>                prints a bar's (or "preview"'s) screen rectangle:
//                                           "left top width height"
//   JourneyDriver windows                   lists the main window's visible children:
//                                           "left top width height widgets"
//   JourneyDriver repaint                   asks the main window and all its children to paint
//                                           again (RedrawWindow), as an uncovered window is
//   JourneyDriver click <x> <y>             a left click at a screen point
//   JourneyDriver drag <x1> <y1> <x2> <y2>  presses at the first point, moves to the second in
//                                           steps and releases there
//   JourneyDriver openfile <seconds> <path> waits for the program's file dialog, types the path
//                                           into its file-name box and presses Enter
//   JourneyDriver dialog <seconds> <id>     waits for the program's dialog (a message box, the
//                                           settings), prints its caption and each label's
//                                           text, one a line, and clicks its button <id>
//   JourneyDriver firstsnapshot <seconds> <folder>
//                                           as a teacher at the start: waits for the main window,
//                                           then for the virtual camera's picture in the work
//                                           area, presses the snapshot button (the left bar's
//                                           fourth widget) once and waits for the JPEG file it
//                                           saves in <folder>; prints the main window's client
//                                           area and the milliseconds from the main window found
//                                           to the picture seen and to the file saved:
//                                           "left top width height picture-ms snapshot-ms".
//                                           Not there: no window or picture within <seconds>,
//                                           or no file within 10 s of the press (said on stderr)
//   JourneyDriver close                     posts WM_CLOSE to the main window, as its close
//                                           button does
//   JourneyDriver makeavi <jpeg> <width> <height> <frames> <out.avi>
//                                           writes an MJPG AVI at 10 frames a second whose
//                                           every frame is the JPEG file, for the playback step
//   JourneyDriver cycle <cycles> <every> <snapshot-every> <dwell-ms> <mode>...
//                                           switches the modes (the top bar's n-th button) in
//                                           turn, <cycles> times, staying <dwell-ms> in each; a
//                                           snapshot at the end of every <snapshot-every>-th cycle
//                                           (0: none); prints "cycle <n>" before the first and
//                                           after every <every>-th, when tools/mode-cycle-memory.sh
//                                           reads the program's memory, and "switch <mode> <ms>"
//                                           after every switch: the milliseconds from the press
//                                           (60 of them the driver's own pauses after press and
//                                           release) to the new mode's bottom bar, with the main
//                                           window done with what the switch posted
// Exit codes: 0 done; 10 not there (yet): what it looks or waits for is not on the screen, which
// the scripts may ask again; 1 usage, or a failure of its own, said on stderr. Any other code is
// an error too: a crash under Wine ends with the low byte of its exception code (5 for an access
// violation, 3 for abort).

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/support/AviWriter.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/TempFolderOverride.h"

namespace {

constexpr int kNotThere = 10;

std::wstring WindowTextOf(HWND window) {
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

HWND FindProgramWindow() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (std::wcscmp(name, L"VeskoWindowClass") != 0 || !IsWindowVisible(hwnd) || GetParent(hwnd))
                return TRUE;
            *reinterpret_cast<HWND*>(param) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

struct Child {
    HWND hwnd;
    RECT rect; // screen
};

std::vector<Child> VisibleChildren(HWND parent) {
    std::vector<Child> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        RECT rect;
        GetWindowRect(child, &rect);
        if (rect.right > rect.left && rect.bottom > rect.top)
            children.push_back({child, rect});
    }
    return children;
}

long Width(const RECT& r) {
    return r.right - r.left;
}
long Height(const RECT& r) {
    return r.bottom - r.top;
}

// The main window's child that plays the named part, told by where it lies in the client area:
// the work area is the largest child; each bar lies along its own edge, and the bottom bar and
// the bottom-right bar share the bottom edge, one from the left edge and one to the right edge.
bool FindBar(HWND main, const std::wstring& bar, Child* out) {
    RECT client;
    GetClientRect(main, &client);
    POINT origin = {0, 0};
    ClientToScreen(main, &origin);
    const RECT area = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    const std::vector<Child> children = VisibleChildren(main);
    const Child* best = nullptr;
    auto better = [&](const Child& c, long score, long* bestScore) {
        if (!best || score > *bestScore) {
            best = &c;
            *bestScore = score;
        }
    };
    long bestScore = 0;
    for (const Child& c : children) {
        const RECT& r = c.rect;
        // The work area lies under the bars; no bar is more than half the window both ways.
        const bool workAreaSized = Width(r) * 2 > client.right && Height(r) * 2 > client.bottom;
        const bool wide = Width(r) > Height(r), tall = Height(r) > Width(r);
        const bool atLeft = r.left <= area.left + 2, atRight = r.right >= area.right - 2;
        if (bar == L"preview") {
            better(c, Width(r) * Height(r), &bestScore);
        } else if (workAreaSized) {
            continue;
        } else if (bar == L"top") {
            if (r.top <= area.top + 2 && wide && atLeft)
                better(c, Width(r), &bestScore);
        } else if (bar == L"bottom") {
            if (r.bottom >= area.bottom - 2 && wide && atLeft)
                better(c, Width(r), &bestScore);
        } else if (bar == L"bottomright") {
            if (r.bottom >= area.bottom - 2 && wide && atRight && !atLeft)
                better(c, Width(r), &bestScore);
        } else if (bar == L"left") {
            if (atLeft && tall)
                better(c, Height(r), &bestScore);
        } else if (bar == L"right") {
            if (atRight && tall)
                better(c, Height(r), &bestScore);
        }
    }
    if (!best)
        return false;
    *out = *best;
    return true;
}

// A bar's visible widgets in the order a user reads them: left and right bars top to bottom,
// top and bottom bars left to right.
bool BarWidgets(const std::wstring& bar, std::vector<Child>* widgets) {
    HWND main = FindProgramWindow();
    Child window;
    if (!main || !FindBar(main, bar, &window))
        return false;
    *widgets = VisibleChildren(window.hwnd);
    const bool vertical = bar == L"left" || bar == L"right";
    std::sort(widgets->begin(), widgets->end(), [vertical](const Child& a, const Child& b) {
        return vertical ? (a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left)
                        : (a.rect.left != b.rect.left ? a.rect.left < b.rect.left : a.rect.top < b.rect.top);
    });
    return true;
}

bool Locate(const std::wstring& bar, int index, POINT* centre) {
    RECT r;
    if (bar == L"preview") {
        HWND main = FindProgramWindow();
        Child window;
        if (!main || !FindBar(main, bar, &window))
            return false;
        r = window.rect;
    } else {
        std::vector<Child> widgets;
        if (!BarWidgets(bar, &widgets) || index < 0 || index >= static_cast<int>(widgets.size()))
            return false;
        r = widgets[index].rect;
    }
    centre->x = (r.left + r.right) / 2;
    centre->y = (r.top + r.bottom) / 2;
    return true;
}

// One mouse event at a screen point, in the absolute units SendInput takes.
void Mouse(int x, int y, DWORD flags) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = std::max(1, GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1);
    const int height = std::max(1, GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((x - left) * 65535LL / width);
    input.mi.dy = static_cast<LONG>((y - top) * 65535LL / height);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    SendInput(1, &input, sizeof(INPUT));
    Sleep(30);
}

void Click(int x, int y) {
    Mouse(x, y, 0);
    Mouse(x, y, MOUSEEVENTF_LEFTDOWN);
    Mouse(x, y, MOUSEEVENTF_LEFTUP);
}

void Drag(int x1, int y1, int x2, int y2) {
    Mouse(x1, y1, 0);
    Mouse(x1, y1, MOUSEEVENTF_LEFTDOWN);
    const int steps = 24;
    for (int i = 1; i <= steps; ++i)
        Mouse(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps, 0);
    Mouse(x2, y2, MOUSEEVENTF_LEFTUP);
}

void Key(WORD vk) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = vk;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
    Sleep(30);
}

void Type(const std::wstring& text) {
    for (wchar_t c : text) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wScan = input[1].ki.wScan = c;
        input[0].ki.dwFlags = KEYEVENTF_UNICODE;
        input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        Sleep(5);
    }
}

// The program's visible file dialog: a standard dialog window owned by its main window.
HWND FindFileDialog(HWND main) {
    struct Search {
        HWND main;
        HWND found;
    } search = {main, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            wchar_t name[16] = {};
            GetClassNameW(hwnd, name, 16);
            if (std::wcscmp(name, L"#32770") == 0 && IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == s->main) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits (`seconds` at most) for the program's dialog; null when none came.
HWND WaitForProgramDialog(int seconds) {
    HWND main = FindProgramWindow();
    HWND dialog = nullptr;
    for (int waited = 0; main && waited <= seconds * 10 && !dialog; ++waited) {
        dialog = FindFileDialog(main);
        if (!dialog)
            Sleep(100);
    }
    return dialog;
}

// Waits (10 s at most) for the dialog to close: 0 when it did, else kNotThere.
int WaitUntilClosed(HWND dialog) {
    for (int waited = 0; waited < 100 && IsWindow(dialog) && IsWindowVisible(dialog); ++waited)
        Sleep(100);
    return IsWindow(dialog) && IsWindowVisible(dialog) ? kNotThere : 0;
}

int OpenFile(int seconds, const std::wstring& path) {
    HWND dialog = WaitForProgramDialog(seconds);
    if (!dialog)
        return kNotThere;
    Sleep(500); // the dialog fills its lists once shown; typing goes to its file-name box
    SetForegroundWindow(dialog);
    Type(path);
    Key(VK_RETURN);
    return WaitUntilClosed(dialog);
}

// Waits for the program's dialog (a message box or the settings), prints its caption and the
// text of each of its labels, one a line, and clicks its button `id`.
int AnswerDialog(int seconds, int id) {
    HWND dialog = WaitForProgramDialog(seconds);
    if (!dialog)
        return kNotThere;
    Sleep(500); // shown: its texts are in place
    std::printf("%ls\n", WindowTextOf(dialog).c_str());
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (_wcsicmp(name, L"Static") == 0 && IsWindowVisible(child))
            std::printf("%ls\n", WindowTextOf(child).c_str());
    }
    std::fflush(stdout);
    HWND button = GetDlgItem(dialog, id);
    if (!button || !IsWindowVisible(button))
        return kNotThere;
    RECT rect;
    GetWindowRect(button, &rect);
    SetForegroundWindow(dialog);
    Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return WaitUntilClosed(dialog);
}

int MakeAvi(const std::wstring& jpeg, int width, int height, int frames, const std::wstring& out) {
    const std::string frame = TestSupport::ReadFileBytes(jpeg);
    if (frame.empty() || width <= 0 || height <= 0 || frames <= 0) {
        std::fprintf(stderr, "makeavi: no frame in %ls, or a size or count of nothing\n", jpeg.c_str());
        return 1;
    }
    TestSupport::MjpegAvi avi;
    avi.width = width;
    avi.height = height;
    avi.framesPerSecond = 10;
    avi.frames.assign(static_cast<size_t>(frames), frame);
    if (!TestSupport::WriteFileBytes(out, TestSupport::BuildMjpegAvi(avi))) {
        std::fprintf(stderr, "makeavi: %ls cannot be written\n", out.c_str());
        return 1;
    }
    return 0;
}

// ---- Mode cycles, for the memory measurement ----

// The visible widgets of a bar, or -1 when the bar is not there.
int WidgetCount(const std::wstring& bar) {
    std::vector<Child> widgets;
    return BarWidgets(bar, &widgets) ? static_cast<int>(widgets.size()) : -1;
}

// A line for the reader of the program's memory, at once.
void ReportCycle(int cycle) {
    std::printf("cycle %d\n", cycle);
    std::fflush(stdout);
}

// Presses the top bar's n-th mode button and waits until the bottom bar shows other widgets
// and the main window has handled what the switch posted. Prints how long that took, from the
// press on: "switch <mode> <ms>".
bool SwitchMode(HWND main, int mode) {
    const int before = WidgetCount(L"bottom");
    POINT centre;
    if (!Locate(L"top", mode, &centre))
        return false;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    Mouse(centre.x, centre.y, 0);
    QueryPerformanceCounter(&start);
    Mouse(centre.x, centre.y, MOUSEEVENTF_LEFTDOWN);
    Mouse(centre.x, centre.y, MOUSEEVENTF_LEFTUP);
    for (int waited = 0; waited < 3000 && WidgetCount(L"bottom") == before; ++waited)
        Sleep(10);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
    QueryPerformanceCounter(&end);
    const bool switched = WidgetCount(L"bottom") != before;
    if (switched) {
        std::printf("switch %d %.1f\n", mode,
                    static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                        static_cast<double>(frequency.QuadPart));
        std::fflush(stdout);
    }
    return switched;
}

int CycleModes(int cycles, int every, int snapshotEvery, int dwell, const std::vector<int>& modes) {
    HWND main = FindProgramWindow();
    if (!main || modes.empty() || every <= 0)
        return 1;
    ReportCycle(0);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        for (int mode : modes) {
            if (!SwitchMode(main, mode)) {
                std::fprintf(stderr, "cycle %d: the switch to mode %d did not show\n", cycle, mode);
                return kNotThere;
            }
            Sleep(static_cast<DWORD>(dwell));
        }
        POINT snapshot;
        if (snapshotEvery > 0 && cycle % snapshotEvery == 0 && Locate(L"left", 3, &snapshot)) {
            Click(snapshot.x, snapshot.y);
            Sleep(static_cast<DWORD>(dwell));
        }
        if (cycle % every == 0)
            ReportCycle(cycle);
    }
    return 0;
}

// How many JPEG files `folder` holds. A snapshot has its name only once it is written whole:
// the program writes it under a side name first.
size_t JpegCount(const std::wstring& folder) {
    const std::vector<std::wstring> names = TestSupport::FilesIn(folder);
    return static_cast<size_t>(std::count_if(names.begin(), names.end(), [](const std::wstring& name) {
        return name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".jpg") == 0;
    }));
}

int FirstSnapshot(int seconds, const std::wstring& folder) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    HWND main = nullptr;
    while (!(main = FindProgramWindow())) {
        if (GetTickCount64() >= deadline) {
            std::fprintf(stderr, "the main window did not show within %d s\n", seconds);
            return kNotThere;
        }
        Sleep(10);
    }
    const ULONGLONG found = GetTickCount64();
    POINT origin = {0, 0};
    TestSupport::ScreenCapture shot;
    for (;;) {
        Child area;
        origin = {0, 0};
        ClientToScreen(main, &origin);
        if (FindBar(main, L"preview", &area) && shot.Take(main)) {
            RECT inClient = area.rect;
            OffsetRect(&inClient, -origin.x, -origin.y);
            if (TestSupport::CameraPictureShown(shot, inClient))
                break;
        }
        if (GetTickCount64() >= deadline || !IsWindow(main)) {
            std::fprintf(stderr, "the live picture did not show in the main window within %d s\n", seconds);
            return kNotThere;
        }
        Sleep(10);
    }
    const ULONGLONG picture = GetTickCount64();
    POINT button;
    if (!Locate(L"left", 3, &button)) {
        std::fprintf(stderr, "the left bar has no snapshot button\n");
        return kNotThere;
    }
    const size_t before = JpegCount(folder);
    Click(button.x, button.y);
    const ULONGLONG pressDeadline = GetTickCount64() + 10000;
    while (JpegCount(folder) <= before) {
        if (GetTickCount64() >= pressDeadline) {
            std::fprintf(stderr, "the snapshot button pressed over the live picture saved no file in %ls\n",
                         folder.c_str());
            return kNotThere;
        }
        Sleep(10);
    }
    const ULONGLONG saved = GetTickCount64();
    RECT client = {};
    GetClientRect(main, &client);
    std::printf("%ld %ld %ld %ld %llu %llu\n", origin.x, origin.y, client.right, client.bottom, picture - found,
                saved - found);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc >= 2 ? argv[1] : L"";
    if (command == L"find") {
        int seconds = argc >= 3 ? _wtoi(argv[2]) : 30;
        for (int waited = 0; waited <= seconds * 10; ++waited) {
            HWND hwnd = FindProgramWindow();
            if (hwnd) {
                RECT client;
                GetClientRect(hwnd, &client);
                POINT origin = {0, 0};
                ClientToScreen(hwnd, &origin);
                std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
                return 0;
            }
            Sleep(100);
        }
        return kNotThere;
    }
    if (command == L"locate" && argc >= 3) {
        POINT centre;
        if (!Locate(argv[2], argc >= 4 ? _wtoi(argv[3]) : 0, &centre))
            return kNotThere;
        std::printf("%ld %ld\n", centre.x, centre.y);
        return 0;
    }
    if (command == L"windows") {
        // The main window's visible children and how many visible widgets each holds.
        HWND main = FindProgramWindow();
        if (!main)
            return kNotThere;
        for (const Child& c : VisibleChildren(main))
            std::printf("%ld %ld %ld %ld %zu\n", c.rect.left, c.rect.top, Width(c.rect), Height(c.rect),
                        VisibleChildren(c.hwnd).size());
        return 0;
    }
    if (command == L"count" && argc >= 3) {
        // How many widgets a bar shows now: it changes with the mode.
        HWND main = FindProgramWindow();
        Child window;
        if (!main || !FindBar(main, argv[2], &window))
            return kNotThere;
        std::printf("%zu\n", VisibleChildren(window.hwnd).size());
        return 0;
    }
    if (command == L"widgets") {
        // Every bar's widgets, for the screen checks; a bar that is not there is named.
        bool all = true;
        for (const wchar_t* bar : {L"top", L"left", L"right", L"bottom", L"bottomright"}) {
            std::vector<Child> widgets;
            if (!BarWidgets(bar, &widgets)) {
                std::printf("missing %ls-bar\n", bar);
                all = false;
                continue;
            }
            for (const Child& w : widgets)
                std::printf("widget %ls-bar %ld %ld %ld %ld\n", bar, w.rect.left, w.rect.top, Width(w.rect),
                            Height(w.rect));
        }
        return all ? 0 : kNotThere;
    }
    if (command == L"repaint") {
        HWND main = FindProgramWindow();
        if (!main)
            return kNotThere;
        if (!RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN)) {
            std::fprintf(stderr, "repaint: RedrawWindow failed (error %lu)\n", GetLastError());
            return 1;
        }
        return 0;
    }
    if (command == L"area" && argc >= 3) {
        HWND main = FindProgramWindow();
        Child window;
        if (!main || !FindBar(main, argv[2], &window))
            return kNotThere;
        std::printf("%ld %ld %ld %ld\n", window.rect.left, window.rect.top, Width(window.rect), Height(window.rect));
        return 0;
    }
    if (command == L"click" && argc >= 4) {
        Click(_wtoi(argv[2]), _wtoi(argv[3]));
        return 0;
    }
    if (command == L"drag" && argc >= 6) {
        Drag(_wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]));
        return 0;
    }
    if (command == L"openfile" && argc >= 4)
        return OpenFile(_wtoi(argv[2]), argv[3]);
    if (command == L"dialog" && argc >= 4)
        return AnswerDialog(_wtoi(argv[2]), _wtoi(argv[3]));
    if (command == L"firstsnapshot" && argc >= 4)
        return FirstSnapshot(_wtoi(argv[2]), argv[3]);
    if (command == L"close") {
        HWND hwnd = FindProgramWindow();
        if (!hwnd)
            return kNotThere;
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command == L"makeavi" && argc >= 7)
        return MakeAvi(argv[2], _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), argv[6]);
    if (command == L"cycle" && argc >= 7) {
        std::vector<int> modes;
        for (int i = 6; i < argc; ++i)
            modes.push_back(_wtoi(argv[i]));
        return CycleModes(_wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), modes);
    }
    std::fprintf(stderr, "usage: JourneyDriver find|locate|count|widgets|area|windows|repaint|click|drag|openfile|"
                         "dialog|firstsnapshot|close|makeavi|cycle ...\n");
    return 1;
}
