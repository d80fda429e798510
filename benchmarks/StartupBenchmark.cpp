// From launch to the live picture: starts the real program several times and watches, from
// outside, what the user sees and when.
//
//     StartupBenchmark.exe <PellatixPro.exe> [runs]
//
// Each run starts the program (in its own folder, as a shortcut does), reads the screen every
// few milliseconds and stamps, counted from the launch:
//   - the main window on the screen;
//   - the first live frame drawn in the work area: the virtual camera's four quadrants (red,
//     green, blue, white; a 16:9 picture letterboxed in the work area) at their places;
//   - each bar with every widget drawn with its picture (its icon, not only its face, as
//     tools/screen-check.py has it), the bar's widgets all there;
//   - every line the program adds to its log, as it arrives.
// Once all is seen the window is closed as its close button does, and the program must end.
// Prints each run, then the median and the spread (lowest to highest) of each figure over the
// runs, and the log of the median run with the times its lines came, to show what the start
// spends its time on. Exits 1 when a run did not reach everything.
//
// The test filters' virtual camera must be registered in the prefix (tools/bench-startup.sh
// does so). Run under Wine by tools/bench-startup.sh; not a test.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"

#include "tests/support/ProgramWindow.h"
#include "tests/support/ScreenCapture.h"

namespace {

constexpr DWORD kRunTimeoutMs = 120000;
// Once everything is seen, the screen is watched this much longer, so that a bar whose widgets
// were still being added is not taken for finished.
constexpr double kSettleMs = 1500.0;

LARGE_INTEGER g_frequency;

double MillisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(g_frequency.QuadPart);
}

// A visible child window's rectangle in its top-level parent's client coordinates.
struct Placed {
    HWND hwnd;
    RECT rect;
};

std::vector<Placed> VisibleChildren(HWND parent, HWND main) {
    std::vector<Placed> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        RECT rect;
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&rect), 2);
        if (rect.right > rect.left && rect.bottom > rect.top)
            children.push_back({child, rect});
    }
    return children;
}

// The name of a bar by where it lies in the main window's client area (w x h).
std::string BarName(const RECT& r, LONG w, LONG h) {
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    if (r.top <= 2 && width > height)
        return "top";
    if (r.left <= 2 && height > width)
        return "left";
    if (r.right >= w - 2 && height > width)
        return "right";
    if (r.bottom >= h - 2 && width > height)
        return r.right >= w - 2 ? "bottom-right" : "bottom";
    return "full-view";
}

// A widget drawn: its window shows more than black and the windows' class background
// (235, 235, 235), which is all a widget window shows until the widget draws its face.
bool Drawn(const TestSupport::ScreenCapture& shot, const RECT& r) {
    for (LONG y = std::max(0L, r.top); y < std::min<LONG>(shot.Height(), r.bottom); ++y) {
        for (LONG x = std::max(0L, r.left); x < std::min<LONG>(shot.Width(), r.right); ++x) {
            const COLORREF c = shot.At(x, y);
            if (c != RGB(235, 235, 235) && c != RGB(0, 0, 0))
                return true;
        }
    }
    return false;
}

// The program's log, read from where the run began.
class LogTail {
public:
    LogTail() {
        wchar_t folder[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, folder);
        m_path = std::wstring(folder) + L"MorvaneSoftLog.txt";
        m_offset = Size();
    }
    // The whole lines added since the last call.
    std::vector<std::string> NewLines() {
        std::vector<std::string> lines;
        UniqueFileHandle file(CreateFileW(m_path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return lines;
        LARGE_INTEGER at;
        at.QuadPart = m_offset;
        SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN);
        char buffer[8192];
        DWORD got = 0;
        while (ReadFile(file.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0)
            m_pending.append(buffer, got);
        size_t end;
        while ((end = m_pending.find('\n')) != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_offset += static_cast<LONGLONG>(end + 1);
            m_pending.erase(0, end + 1);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

private:
    LONGLONG Size() const {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (!GetFileAttributesExW(m_path.c_str(), GetFileExInfoStandard, &data))
            return 0;
        return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    std::wstring m_path;
    LONGLONG m_offset = 0;
    std::string m_pending; // read, not yet a whole line
};

// Stamps the log's new lines as they come, every few milliseconds, on a thread of its own (a
// look at the screen takes longer).
class LogWatch {
public:
    explicit LogWatch(const LARGE_INTEGER& launch) : m_launch(launch) {
        m_thread.Reset(CreateThread(nullptr, 0, &LogWatch::Main, this, 0, nullptr));
    }
    ~LogWatch() { Stop(); }
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    // Stops watching, after one last read; the lines with their times.
    std::vector<std::pair<double, std::string>> Stop() {
        if (m_thread) {
            InterlockedExchange(&m_stop, 1);
            WaitForSingleObject(m_thread.Get(), INFINITE);
            m_thread.Reset();
        }
        CritSecGuard guard(m_lock);
        return m_lines;
    }

private:
    static DWORD WINAPI Main(void* parameter) {
        auto* self = static_cast<LogWatch*>(parameter);
        for (;;) {
            const bool last = InterlockedCompareExchange(&self->m_stop, 0, 0) != 0;
            for (std::string& line : self->m_tail.NewLines()) {
                const double at = MillisecondsSince(self->m_launch);
                CritSecGuard guard(self->m_lock);
                self->m_lines.emplace_back(at, std::move(line));
            }
            if (last)
                return 0;
            Sleep(5);
        }
    }

    LARGE_INTEGER m_launch;
    LogTail m_tail; // the watching thread's
    CCritSec m_lock;
    std::vector<std::pair<double, std::string>> m_lines; // guarded by m_lock
    volatile LONG m_stop = 0;
    UniqueKernelHandle m_thread;
};

struct Run {
    double mainWindow = -1;
    double liveFrame = -1;
    std::map<std::string, double> bars; // each bar: all its widgets drawn, final count reached
    double allBars = -1;
    std::vector<std::pair<double, std::string>> log;
    std::map<std::string, int> widgetCounts;
    int exitCode = -1;
    bool complete = false;
};

// What one look at the screen found for one bar.
struct BarLook {
    int widgets = 0;
    bool allDrawn = false;
};

Run StartOnce(const std::wstring& program) {
    Run run;
    std::wstring folder = program.substr(0, program.find_last_of(L"\\/"));
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    LARGE_INTEGER launch;
    QueryPerformanceCounter(&launch);
    LogWatch log(launch);
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        std::printf("the program could not be started: %lu\n", GetLastError());
        return run;
    }
    // Held for the whole run, and closed on every way out.
    const UniqueKernelHandle thread(process.hThread), processHandle(process.hProcess);

    // Every look at a bar, by time: a bar counts as finished at the first look from which on its
    // widgets were all drawn and as many as at the end.
    std::map<std::string, std::vector<std::pair<double, BarLook>>> looks;
    double everythingSeen = -1;
    HWND main = nullptr;
    TestSupport::ScreenCapture shot;
    for (;;) {
        const double now = MillisecondsSince(launch);
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            std::printf("the program ended by itself during its start\n");
            break;
        }
        if (now > kRunTimeoutMs) {
            std::printf("not everything was seen within %lu s\n", kRunTimeoutMs / 1000);
            break;
        }
        if (!main && (main = TestSupport::FindProgramMainWindow(process.dwProcessId)) != nullptr)
            run.mainWindow = now;
        if (!main || !shot.Take(main)) {
            Sleep(2);
            continue;
        }
        const double seenAt = MillisecondsSince(launch);
        RECT client = {};
        GetClientRect(main, &client);
        std::vector<Placed> children = VisibleChildren(main, main);
        auto area = std::max_element(children.begin(), children.end(), [](const Placed& a, const Placed& b) {
            return (a.rect.right - a.rect.left) * (a.rect.bottom - a.rect.top) <
                   (b.rect.right - b.rect.left) * (b.rect.bottom - b.rect.top);
        });
        if (area == children.end()) {
            Sleep(2);
            continue;
        }
        if (run.liveFrame < 0 && TestSupport::CameraPictureShown(shot, area->rect))
            run.liveFrame = seenAt;
        bool barsDone = true;
        for (auto child = children.begin(); child != children.end(); ++child) {
            if (child == area)
                continue;
            BarLook look;
            look.allDrawn = true;
            // As tools/screen-check.py has it: every widget shows its picture, but the top bar's
            // tip label (its fourth widget from the left), which may show its bare face.
            const std::string bar = BarName(child->rect, client.right, client.bottom);
            std::vector<Placed> widgets = VisibleChildren(child->hwnd, main);
            std::sort(widgets.begin(), widgets.end(), [](const Placed& a, const Placed& b) {
                return a.rect.left != b.rect.left ? a.rect.left < b.rect.left : a.rect.top < b.rect.top;
            });
            for (const Placed& widget : widgets) {
                const bool tipLabel = bar == "top" && look.widgets == 3;
                ++look.widgets;
                look.allDrawn = look.allDrawn && (tipLabel ? Drawn(shot, widget.rect) : shot.ShowsPicture(widget.rect));
            }
            barsDone = barsDone && look.widgets > 0 && look.allDrawn;
            looks[bar].emplace_back(seenAt, look);
        }
        if (run.liveFrame >= 0 && barsDone) {
            if (everythingSeen < 0)
                everythingSeen = seenAt;
            if (seenAt - everythingSeen >= kSettleMs) {
                run.complete = true;
                break;
            }
        } else {
            everythingSeen = -1;
        }
        Sleep(2);
    }

    for (const auto& [name, history] : looks) {
        const int finalCount = history.back().second.widgets;
        run.widgetCounts[name] = finalCount;
        double since = -1;
        for (const auto& [at, look] : history) {
            if (look.allDrawn && look.widgets == finalCount && look.widgets > 0) {
                if (since < 0)
                    since = at;
            } else {
                since = -1;
            }
        }
        run.bars[name] = since;
    }
    run.allBars = run.bars.empty() ? -1 : 0;
    for (const auto& entry : run.bars)
        run.allBars = (entry.second < 0 || run.allBars < 0) ? -1 : std::max(run.allBars, entry.second);
    if (run.allBars < 0)
        run.complete = false;

    // Closed as its close button does; the program must end on its own.
    if (main)
        PostMessageW(main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        std::printf("the program did not end within 20 s of WM_CLOSE\n");
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
        run.complete = false;
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    run.exitCode = static_cast<int>(code);
    run.log = log.Stop();
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void PrintFigure(const char* name, const std::vector<double>& values) {
    if (values.empty())
        return;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-28s median %7.0f ms   spread %7.0f .. %7.0f ms\n", name, Median(values), *low, *high);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: StartupBenchmark <PellatixPro.exe> [runs]\n");
        return 2;
    }
    QueryPerformanceFrequency(&g_frequency);
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(argv[1], MAX_PATH, full, nullptr);
    const int runs = argc >= 3 ? std::max(1, _wtoi(argv[2])) : 5;

    std::vector<Run> results;
    bool allComplete = true;
    for (int i = 0; i < runs; ++i) {
        Run run = StartOnce(full);
        std::printf("run %d: main window %.0f ms, first live frame %.0f ms, every bar drawn %.0f ms (", i + 1,
                    run.mainWindow, run.liveFrame, run.allBars);
        bool first = true;
        for (const auto& [name, at] : run.bars) {
            std::printf("%s%s %.0f ms, %d widgets", first ? "" : "; ", name.c_str(), at, run.widgetCounts[name]);
            first = false;
        }
        std::printf("), exit code %d%s\n", run.exitCode, run.complete ? "" : ", INCOMPLETE");
        std::fflush(stdout);
        allComplete = allComplete && run.complete && run.exitCode == 0;
        results.push_back(std::move(run));
    }

    std::vector<double> mainWindow, liveFrame, allBars;
    std::map<std::string, std::vector<double>> bars;
    for (const Run& run : results) {
        if (!run.complete)
            continue;
        mainWindow.push_back(run.mainWindow);
        liveFrame.push_back(run.liveFrame);
        allBars.push_back(run.allBars);
        for (const auto& [name, at] : run.bars)
            bars[name].push_back(at);
    }
    std::printf("\nover %zu complete runs of %d, from launch:\n", liveFrame.size(), runs);
    PrintFigure("main window", mainWindow);
    PrintFigure("first live frame", liveFrame);
    for (const auto& [name, values] : bars)
        PrintFigure((name + " bar drawn").c_str(), values);
    PrintFigure("every bar drawn", allBars);

    // The log of the run whose first live frame is the median one, with when each line came.
    if (!liveFrame.empty()) {
        const double median = Median(liveFrame);
        const Run* chosen = nullptr;
        for (const Run& run : results)
            if (run.complete && (!chosen || std::abs(run.liveFrame - median) < std::abs(chosen->liveFrame - median)))
                chosen = &run;
        std::printf("\nthe start of the median run, as its log tells it (ms from launch; the screen's milestones "
                    "marked ==):\n");
        std::vector<std::pair<double, std::string>> trace = chosen->log;
        trace.emplace_back(chosen->mainWindow, "== main window on the screen");
        trace.emplace_back(chosen->liveFrame, "== first live frame drawn in the work area");
        for (const auto& [name, at] : chosen->bars)
            trace.emplace_back(at, "== " + name + " bar: every widget drawn");
        std::stable_sort(trace.begin(), trace.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, line] : trace) {
            // The line's own date and time are left out: the arrival time says more.
            const size_t close = line.rfind("] ", 40);
            std::printf("%7.0f  %s\n", at,
                        (line.rfind("[", 0) == 0 && close != std::string::npos) ? line.c_str() + close + 2
                                                                                : line.c_str());
        }
    }
    return allComplete ? 0 : 1;
}
