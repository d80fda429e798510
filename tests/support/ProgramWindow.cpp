/*
 * Finds a process's main window by testing each top-level window for owner, class name and
 * visibility, stopping at the first match.
 */
#include "tests/support/ProgramWindow.h"

namespace TestSupport {

HWND FindProgramMainWindow(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found;
    } search = {processId, nullptr};
    // The lambda captures nothing, as a Windows callback must, so the search state travels through
    // LPARAM.
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (owner == s->processId && lstrcmpW(name, L"VeskoWindowClass") == 0 && IsWindowVisible(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace TestSupport
