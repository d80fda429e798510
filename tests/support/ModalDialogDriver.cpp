/*
 * A helper thread polls the constructing thread for a visible dialog, runs the caller's action on
 * it and then posts IDCANCEL until it is gone. The driver must be built on the thread that will
 * block, before the blocking call, because the constructor captures that thread's id.
 */
#include "tests/support/ModalDialogDriver.h"

#include <vector>

namespace TestSupport {

namespace {

// Stores the match through param and returns FALSE to end the enumeration, so the first match is
// kept.
BOOL CALLBACK FindDialogProc(HWND window, LPARAM param) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, ARRAYSIZE(className));
    if (wcscmp(className, L"#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND FindThreadDialog(DWORD threadId) {
    HWND found = nullptr;
    EnumThreadWindows(threadId, FindDialogProc, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool PressButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button))
        return false;
    // What a click on the button tells its dialog.
    return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != FALSE;
}

std::wstring WindowText(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    GetWindowTextW(window, buffer.data(), length + 1);
    return buffer.data();
}

ModalDialogDriver::ModalDialogDriver(std::function<void(HWND)> action, DWORD timeoutMs)
    : m_threadId(GetCurrentThreadId()) {
    // The thread starts last, since Run reads m_threadId.
    m_thread = std::thread(&ModalDialogDriver::Run, this, std::move(action), timeoutMs);
}

ModalDialogDriver::~ModalDialogDriver() {
    // Destroying a std::thread that is still joinable would terminate the process.
    Join();
}

void ModalDialogDriver::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

void ModalDialogDriver::Run(std::function<void(HWND)> action, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    HWND dialog = nullptr;
    while (!(dialog = FindThreadDialog(m_threadId))) {
        // Unsigned subtraction survives a tick wrap: 0x10 - 0xFFFFFFF0 is 32 ms.
        if (GetTickCount() - start > timeoutMs)
            return;
        Sleep(20);
    }
    m_found = true;
    action(dialog);
    // Never leave the test's thread stuck in a modal loop.
    for (int i = 0; i < 100 && IsWindow(dialog) && IsWindowVisible(dialog); ++i) {
        // Bounded at 100 rounds of 50 ms, about five seconds.
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        Sleep(50);
    }
}

} // namespace TestSupport
