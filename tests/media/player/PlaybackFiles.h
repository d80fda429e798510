#pragma once
// The recordings the playback tests play, written at run time from the committed camera
// frames, and the small wait those tests share.

#include <windows.h>

#include <string>

namespace PlaybackFiles {

// 320 x 240 at 10 frames per second.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFramesPerSecond = 10;

struct Files {
    std::wstring folder;
    std::wstring quadrants;      // 20 quadrant frames (2 s), Huffman tables in every frame
    std::wstring quadrantsUpper; // the same file named "....AVI"
    std::wstring longQuadrants;  // 600 quadrant frames (60 s): still playing however busy the PC is
    std::wstring noTables;       // 20 quadrant frames without Huffman tables, then 5 magenta ones
    std::wstring halves;         // 10 quadrant frames, then 10 magenta ones
    std::wstring oneFrame;       // 1 quadrant frame (0.1 s)
    std::wstring damaged;        // quadrants, a damaged frame, an oversized one, then magenta
    std::wstring cutShort;       // the quadrant file cut off in the middle of its frames
    std::wstring notAvi;         // a file of another type (".mp4") that no source reads
    std::wstring undecodable;    // 20 frames the JPEG decoder refuses (12-bit samples)
    // Files of the test media source (tests/support/TestMediaSource): 20 RGB32 frames, 10
    // quadrant ones then 10 magenta ones, with sound.
    std::wstring rgbBottomUp; // ".mp4", positive height
    std::wstring rgbTopDown;  // ".wmv", negative height
    std::wstring noDecoder;   // ".mp4" whose video no filter decodes
    std::wstring missing;     // an ".avi" path with no file
    std::string firstFrame;   // the bytes of the quadrant frame
};

// Written once per process into a scratch folder.
const Files& Get();

// Polls `done` (dispatching this thread's messages) until it is true or the time is up.
template <class Done> bool WaitFor(Done done, DWORD timeoutMs = 10000) {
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

} // namespace PlaybackFiles
