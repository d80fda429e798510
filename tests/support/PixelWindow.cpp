#include "PixelWindow.h"

#include <cstdio>
#include <cstdlib>

namespace TestSupport {

namespace {

LRESULT CALLBACK PixelWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the renderer paints everything; GDI must not paint over it
    case WM_PAINT:
        ValidateRect(hwnd, nullptr);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

const wchar_t* RegisterPixelWindowClass() {
    static const wchar_t* name = L"PellatixTestPixelWindow";
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PixelWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = name;
        wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        RegisterClassW(&wc);
        registered = true;
    }
    return name;
}

} // namespace

// Destroying a mapped window costs Wine about two seconds on a display without a window
// manager, so finished windows are parked and handed to the next test.
static std::vector<HWND>& ParkedWindows() {
    static std::vector<HWND> parked;
    return parked;
}

PixelWindow::PixelWindow(int width, int height, int left, int top) {
    std::vector<HWND>& parked = ParkedWindows();
    while (!parked.empty() && !m_hwnd) {
        HWND candidate = parked.back();
        parked.pop_back();
        if (IsWindow(candidate))
            m_hwnd = candidate;
    }
    if (m_hwnd) {
        SetWindowPos(m_hwnd, HWND_TOPMOST, left, top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else {
        m_hwnd = CreateWindowExW(WS_EX_TOPMOST, RegisterPixelWindowClass(), L"renderer test", WS_POPUP | WS_VISIBLE,
                                 left, top, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Let the window be mapped and exposed before anything draws into it.
    Pump(250);
}

PixelWindow::~PixelWindow() {
    // Left where it is (moving a window away costs as much as destroying it); the next
    // window is raised above it.
    if (m_hwnd)
        ParkedWindows().push_back(m_hwnd);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

unsigned PixelWindow::ReadPixel(int x, int y) {
    HDC dc = GetDC(m_hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(m_hwnd, dc);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

bool PixelWindow::WaitForColors(const std::vector<PixelProbe>& probes, std::string* report, DWORD timeoutMs,
                                int tolerance) {
    const DWORD start = GetTickCount();
    for (;;) {
        bool all = true;
        std::string text;
        for (const PixelProbe& probe : probes) {
            unsigned seen = ReadPixel(probe.x, probe.y);
            bool match = true;
            for (int shift = 0; shift <= 16; shift += 8) {
                int a = static_cast<int>((seen >> shift) & 0xFF), b = static_cast<int>((probe.rgb >> shift) & 0xFF);
                if (std::abs(a - b) > tolerance)
                    match = false;
            }
            char line[96];
            snprintf(line, sizeof line, "(%d,%d) want %06X saw %06X%s\n", probe.x, probe.y, probe.rgb, seen,
                     match ? "" : "  <--");
            text += line;
            all = all && match;
        }
        if (report)
            *report = text;
        if (all)
            return true;
        if (GetTickCount() - start > timeoutMs)
            return false;
        Pump(15);
    }
}

void PixelWindow::Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        // Bounded by time as well: a timer that is due again after every tick never lets the
        // queue run empty.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_COMMAND && msg.hwnd == m_hwnd) {
                m_commands.push_back(msg);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (GetTickCount() - start >= ms)
                break;
        }
        if (ms)
            Sleep(5);
    } while (GetTickCount() - start < ms);
}

bool PixelWindow::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Pump(15);
    }
    return true;
}

std::vector<MSG> PixelWindow::TakeCommands() {
    Pump(0);
    std::vector<MSG> taken;
    taken.swap(m_commands);
    return taken;
}

} // namespace TestSupport
