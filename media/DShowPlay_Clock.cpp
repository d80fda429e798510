// The clock thread: the elapsed time and the position, once per second of media time.

#include "media/DShowPlay.h"

#include "drawing/EngineNotification.h"
#include "media/Player.h"

namespace {

constexpr LONGLONG kUnitsPerSecond = 10000000;
constexpr LONGLONG kUnitsPerMillisecond = 10000;
// While the slider is dragged the thread looks again this often instead of at once.
constexpr DWORD kSeekingRecheck = 100;

} // namespace

DWORD WINAPI DShowPlay::ClockThreadProc(void* parameter) {
    static_cast<DShowPlay*>(parameter)->ClockThread();
    return 0;
}

void DShowPlay::ClockThread() {
    DWORD timeout = 0;
    while (!m_ended) {
        WaitForSingleObject(m_clockEvent.Get(), timeout);
        if (m_ended)
            break;
        if (m_seeking) {
            if (timeout < kSeekingRecheck)
                timeout = kSeekingRecheck;
            continue;
        }
        const LONGLONG duration = m_duration / kUnitsPerSecond;
        LONGLONG position = 0;
        PlayerGetPosition(&position);
        // Wake 1 ms after the next whole second of the media position.
        const LONGLONG withinSecond = (position / kUnitsPerMillisecond) % 1000;
        timeout = static_cast<DWORD>(1001 - (withinSecond < 0 ? 0 : withinSecond));
        const LONGLONG seconds = position / kUnitsPerSecond;
        if (duration > 0)
            m_positionPermille = static_cast<LONG>(seconds * 1000 / duration);
        Notify<EngineNotification::PlaybackPosition>(m_positionPermille);
        wchar_t text[256];
        FormatTime(text, ARRAYSIZE(text), seconds);
        m_elapsedText.Set(text);
        Notify<EngineNotification::PlaybackElapsed>(m_elapsedText);
    }
}
