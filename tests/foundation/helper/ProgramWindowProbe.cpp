// Finds the program's main window from outside the program, for the screenshot check.
//
//   ProgramWindowProbe find <seconds>   waits until the window is visible and prints its client
//                                       area in screen pixels: "left top width height"
//   ProgramWindowProbe close            posts WM_CLOSE to it, as the close button would
// Exit codes: 0 done, 2 no such window.

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

HWND FindProgramWindow() {
    return FindWindowW(L"VeskoWindowClass", L"Pellatix Pro");
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wcscmp(argv[1], L"find") == 0) {
        int seconds = argc >= 3 ? _wtoi(argv[2]) : 30;
        for (int waited = 0; waited <= seconds * 10; ++waited) {
            HWND hwnd = FindProgramWindow();
            if (hwnd && IsWindowVisible(hwnd)) {
                RECT client;
                GetClientRect(hwnd, &client);
                POINT origin = {0, 0};
                ClientToScreen(hwnd, &origin);
                std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
                return 0;
            }
            Sleep(100);
        }
        return 2;
    }
    if (argc >= 2 && std::wcscmp(argv[1], L"close") == 0) {
        HWND hwnd = FindProgramWindow();
        if (!hwnd)
            return 2;
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    std::fprintf(stderr, "usage: ProgramWindowProbe find <seconds> | close\n");
    return 1;
}
