/*
 * Swaps the recorder's system calls for functions that answer from state held at namespace level,
 * since plain function pointers carry no object. The constructor resets that state before
 * installing the fakes, and the destructor puts the earlier table back. Single values are atomics,
 * while the time, directory and box list share one lock, so recorder threads may call in while a
 * test changes them. Two objects alive together would share the same state.
 */
#include "tests/support/FakeRecorderPlatform.h"

#include <atomic>

#include "foundation/CritSec.h"
#include "foundation/MessageBoxDialog.h"
#include "tests/support/FakeSinkWriter.h"

namespace TestSupport {

namespace {

std::atomic<LONGLONG> g_clock{0};
std::atomic<bool> g_realClock{false};
std::atomic<ULONGLONG> g_freeBytes{0};
std::atomic<bool> g_failFreeSpace{false};
std::atomic<bool> g_windows8{true};

struct Shared {
    CCritSec lock;
    SYSTEMTIME localTime = {};                                // guarded by lock
    std::wstring lastFreeSpaceDirectory;                      // guarded by lock
    std::vector<FakeRecorderPlatform::MessageBoxShown> boxes; // guarded by lock
};

Shared& State() {
    static Shared* shared = new Shared(); // lives to process exit: box threads may outlive a test
    return *shared;
}

BOOL WINAPI FakeCounter(LARGE_INTEGER* value) {
    if (g_realClock.load())
        return QueryPerformanceCounter(value);
    value->QuadPart = g_clock.load();
    return TRUE;
}

BOOL WINAPI FakeFrequency(LARGE_INTEGER* value) {
    if (g_realClock.load())
        return QueryPerformanceFrequency(value);
    // Ten million counts a second make one count 100 ns, so AdvanceClock(5000000) moves the clock
    // half a second.
    value->QuadPart = 10000000;
    return TRUE;
}

BOOL WINAPI FakeFreeSpace(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                          PULARGE_INTEGER totalFree) {
    {
        // Recorded before the failure check, so a failed query also leaves its directory to
        // inspect.
        CritSecGuard guard(State().lock);
        State().lastFreeSpaceDirectory = directory ? directory : L"";
    }
    if (g_failFreeSpace.load()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const ULONGLONG bytes = g_freeBytes.load();
    if (freeToCaller)
        freeToCaller->QuadPart = bytes;
    // Twice the free bytes, so the drive looks half full: the default 10 GiB free gives 20 GiB in
    // total.
    if (total)
        total->QuadPart = bytes * 2;
    if (totalFree)
        totalFree->QuadPart = bytes;
    return TRUE;
}

void WINAPI FakeLocalTime(LPSYSTEMTIME time) {
    CritSecGuard guard(State().lock);
    *time = State().localTime;
}

bool FakeWindows8() {
    return g_windows8.load();
}

// Runs on the thread that asks for the box, which is how its id gets recorded, and returns IDOK at
// once so that no thread waits for a click.
int RecordMessageBox(HWND parent, const wchar_t* text, int) {
    CritSecGuard guard(State().lock);
    State().boxes.push_back({text ? text : L"", GetCurrentThreadId(), parent});
    return IDOK;
}

} // namespace

FakeRecorderPlatform::FakeRecorderPlatform() {
    FakeSinkWriterFactory::Instance().Reset();
    g_clock = 0;
    g_realClock = false;
    g_freeBytes = 10ull * 1024 * 1024 * 1024;
    g_failFreeSpace = false;
    g_windows8 = true;
    {
        CritSecGuard guard(State().lock);
        // SYSTEMTIME puts the day of the week before the day: 4 is Thursday, 17 the date.
        State().localTime = SYSTEMTIME{2026, 12, 4, 17, 9, 5, 3, 0};
        State().lastFreeSpaceDirectory.clear();
        State().boxes.clear();
    }
    RecorderPlatform fake = {};
    fake.createSinkWriter = FakeSinkWriterFactory::Create;
    fake.queryCounter = FakeCounter;
    fake.queryFrequency = FakeFrequency;
    fake.queryFreeSpace = FakeFreeSpace;
    fake.queryLocalTime = FakeLocalTime;
    fake.isWindows8OrLater = FakeWindows8;
    // The table returned here is the one the destructor reinstalls, so nested objects must be
    // destroyed in reverse order.
    m_previous = SetRecorderPlatform(fake);
    SetMessageBoxPresenter(RecordMessageBox);
}

FakeRecorderPlatform::~FakeRecorderPlatform() {
    SetRecorderPlatform(m_previous);
    SetMessageBoxPresenter(nullptr);
}

void FakeRecorderPlatform::AdvanceClock(LONGLONG units) {
    g_clock += units;
}

void FakeRecorderPlatform::UseRealClock(bool real) {
    g_realClock = real;
}

void FakeRecorderPlatform::SetFreeBytes(ULONGLONG bytes) {
    g_freeBytes = bytes;
}

void FakeRecorderPlatform::FailFreeSpaceQuery(bool fail) {
    g_failFreeSpace = fail;
}

std::wstring FakeRecorderPlatform::LastFreeSpaceDirectory() {
    CritSecGuard guard(State().lock);
    return State().lastFreeSpaceDirectory;
}

void FakeRecorderPlatform::SetLocalTime(const SYSTEMTIME& time) {
    CritSecGuard guard(State().lock);
    State().localTime = time;
}

void FakeRecorderPlatform::SetWindows8OrLater(bool later) {
    g_windows8 = later;
}

// Returns a copy made under the lock, so the caller can read it while other threads add boxes.
std::vector<FakeRecorderPlatform::MessageBoxShown> FakeRecorderPlatform::MessageBoxes() {
    CritSecGuard guard(State().lock);
    return State().boxes;
}

bool FakeRecorderPlatform::WaitForMessageBoxes(size_t count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (MessageBoxes().size() >= count)
            return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms. The boxes are checked first, so a count already reached succeeds even with a
        // timeout of 0.
        if (GetTickCount() - start > timeoutMs)
            return false;
        // The lock is free during the sleep, so the awaited threads can record their boxes.
        Sleep(5);
    }
}

} // namespace TestSupport
