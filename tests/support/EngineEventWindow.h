#pragma once
// A message-only window that stands in for the preview window as an engine's notify window:
// it keeps every engine notification (command 144) sent or posted to it, in the order it
// handled them, with a copy of the tip or text each one points to.

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

class EngineEventWindow {
public:
    struct Event {
        WORD code;
        LPARAM lParam;
        std::wstring text; // the tip's text (ShowTip) or the wide text (RecordTime, ...); else empty
        std::wstring icon; // the tip's icon path
        int iconNumber;
        bool sent; // delivered by SendMessage rather than posted to the queue
    };

    EngineEventWindow();
    ~EngineEventWindow();
    EngineEventWindow(const EngineEventWindow&) = delete;
    EngineEventWindow& operator=(const EngineEventWindow&) = delete;

    HWND Handle() const { return m_hwnd; }
    // Handles the posted messages waiting for this window, then returns every event so far. A
    // text an event points to is copied when the event is handled: call this often while the
    // sender keeps changing it.
    std::vector<Event> Events();
    std::vector<WORD> Codes();
    void Clear();
    // Handles messages until an event with `code` arrived (up to timeoutMs).
    bool WaitForEvent(WORD code, DWORD timeoutMs);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Pump();

    HWND m_hwnd = nullptr;
    std::vector<Event> m_events;
    bool m_dispatching = false; // a posted message is being handled
};

} // namespace TestSupport
