#pragma once
// A plain visible window for renderer tests: a Direct2D window target draws into it and the
// test reads the shown pixels back through GDI, waiting for the asynchronous present. Posted
// command messages addressed to it are collected rather than dispatched. A finished window is
// parked and reused by the next one (destroying windows is slow under Wine).

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// One probe: a client point and the colour expected there (0xRRGGBB).
struct PixelProbe {
    int x;
    int y;
    unsigned rgb;
};

class PixelWindow {
public:
    // A popup window of this client size at (left, top) of the screen.
    PixelWindow(int width, int height, int left = 0, int top = 0);
    ~PixelWindow();
    PixelWindow(const PixelWindow&) = delete;
    PixelWindow& operator=(const PixelWindow&) = delete;

    HWND Handle() const { return m_hwnd; }

    // Waits (up to timeoutMs) until every probe shows its colour within `tolerance` per
    // channel. Returns true when they all do; `report` describes the last colours seen.
    bool WaitForColors(const std::vector<PixelProbe>& probes, std::string* report, DWORD timeoutMs = 2000,
                       int tolerance = 24);
    unsigned ReadPixel(int x, int y);

    // Runs the thread's messages (timers included) for about `ms` milliseconds, keeping the
    // WM_COMMAND messages posted to this window.
    void Pump(DWORD ms);
    // Runs them the same way until `done` holds; false when `timeoutMs` passed first.
    bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
    // The command messages kept so far (and those now in the queue); the list is emptied.
    std::vector<MSG> TakeCommands();

private:
    HWND m_hwnd = nullptr;
    std::vector<MSG> m_commands;
};

} // namespace TestSupport
