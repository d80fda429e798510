#pragma once
// Helpers of the engine tests: bounded waits that keep the thread's messages flowing, the
// engine notifications a window collected, and pixels of a picture file.

#include <windows.h>

#include <wincodec.h>

#include <string>
#include <utility>
#include <vector>

#include "app/CommandCodes.h"
#include "foundation/ComPointer.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/PixelWindow.h"

namespace EngineTests {

// Waits, dispatching the thread's messages, until `done` or the timeout; false on timeout.
template <class Done> bool WaitFor(Done done, DWORD timeoutMs = 5000) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() > end)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(5);
    }
    return true;
}

using Notification = std::pair<WORD, LPARAM>;

// The engine notifications (command 144) posted to `window` so far, in order.
inline std::vector<Notification> Notifications(TestSupport::PixelWindow& window) {
    std::vector<Notification> out;
    for (const MSG& msg : window.TakeCommands()) {
        if (LOWORD(msg.wParam) == ToolbarCommand::EngineNotification)
            out.emplace_back(HIWORD(msg.wParam), msg.lParam);
    }
    return out;
}

inline bool Has(const std::vector<Notification>& list, WORD code, LPARAM lParam) {
    for (const Notification& n : list) {
        if (n.first == code && n.second == lParam)
            return true;
    }
    return false;
}

inline bool HasCode(const std::vector<Notification>& list, WORD code) {
    for (const Notification& n : list) {
        if (n.first == code)
            return true;
    }
    return false;
}

// A picture file decoded to top-down BGRA.
struct Picture : TestSupport::DecodedPicture {
    // 0xRRGGBB at (x, y), or 0xFFFFFFFF outside.
    unsigned At(UINT x, UINT y) const {
        if (x >= width || y >= height)
            return 0xFFFFFFFFu;
        const BYTE* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
        return (static_cast<unsigned>(p[2]) << 16) | (static_cast<unsigned>(p[1]) << 8) | p[0];
    }
};

inline Picture DecodePicture(const std::wstring& path) {
    Picture d;
    static_cast<TestSupport::DecodedPicture&>(d) = TestSupport::DecodePictureFile(path);
    return d;
}

// True when every channel of the two 0xRRGGBB colours is within `tolerance`.
inline bool Near(unsigned a, unsigned b, int tolerance = 48) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (ca - cb > tolerance || cb - ca > tolerance)
            return false;
    }
    return true;
}

} // namespace EngineTests
