#pragma once
// The recorder's system functions under the test's control while an object of this class
// lives: the fake sink writer, a clock that moves only when told (or the real one), the free
// space of every drive, a fixed local time, the Windows version, and message boxes that are
// recorded and answered at once. Construction resets every fake; destruction puts the
// system's functions back.

#include <windows.h>

#include <string>
#include <vector>

#include "media/RecorderPlatform.h"

namespace TestSupport {

class FakeRecorderPlatform {
public:
    FakeRecorderPlatform();
    ~FakeRecorderPlatform();
    FakeRecorderPlatform(const FakeRecorderPlatform&) = delete;
    FakeRecorderPlatform& operator=(const FakeRecorderPlatform&) = delete;

    // The fake clock counts 100 ns units (frequency 10 000 000) from 0.
    static void AdvanceClock(LONGLONG units);
    // Real performance counter instead of the fake clock.
    static void UseRealClock(bool real);

    static void SetFreeBytes(ULONGLONG bytes); // default 10 GiB
    static void FailFreeSpaceQuery(bool fail);
    static std::wstring LastFreeSpaceDirectory();
    static void SetLocalTime(const SYSTEMTIME& time); // default 2026-12-17 09:05:03
    static void SetWindows8OrLater(bool later);       // default true

    struct MessageBoxShown {
        std::wstring text;
        DWORD thread;
        HWND parent;
    };
    static std::vector<MessageBoxShown> MessageBoxes();
    // Waits until at least `count` boxes were shown (up to timeoutMs).
    static bool WaitForMessageBoxes(size_t count, DWORD timeoutMs);

private:
    RecorderPlatform m_previous;
};

} // namespace TestSupport
