#pragma once
// The arithmetic of a recording, kept apart from the threads and the sink writer that use it:
// the output size and bit rate of each quality, the smaller sizes tried when an encoder
// refuses one, the frame rate and period, the spacing of written frames, the recording-time
// text and the file name. No Windows API: built and tested natively too.

#include <cstdint>
#include <string>

namespace Recording {

// Times are 64-bit counts of 100-nanosecond units.
constexpr int64_t kUnitsPerSecond = 10000000;
// A frame is written at least this long after the previous one (25 ms).
constexpr int64_t kMinimumFrameSpacing = 250000;
// The recording runs at no more frames per second than this.
constexpr uint32_t kMaximumFrameRate = 30;
// Less free space than this (in whole MiB) and no recording starts.
constexpr uint64_t kMinimumFreeMiB = 500;
// A file still below this many KiB in the recording's fourth second was not being written.
constexpr uint64_t kMinimumKiBAfterThreeSeconds = 100;
// The encoder is not asked for frames narrower than this.
constexpr uint32_t kSmallestStepDownWidth = 64;

struct FrameSize {
    uint32_t width;
    uint32_t height;
};

// The widest output of a quality: 0 → 1920, 1 → 1280, 2 → 640; 0 (no cap) for any other.
uint32_t QualityWidthCap(int quality);

// The output size of a frame at a quality: a frame at least as wide as the cap is scaled down
// to the cap's width with its aspect ratio; a narrower frame, or an unknown quality, keeps
// its own size.
FrameSize CappedOutputSize(FrameSize frame, int quality);

// Bits per second of the encoded video: width × height × 8 for H.264, × 4 for WMV
// (32-bit unsigned arithmetic).
uint32_t AverageBitRate(FrameSize output, bool h264);

// The next smaller size after an encoder refused `size`: the widths 1280, 1024, 960, 720 and
// 640 in turn (the height keeping the aspect ratio), else both sides halved.
FrameSize StepDownOutputSize(FrameSize size);

// Frames per second of a camera format with this frame duration: 10 000 000 / duration,
// at most 30 and at least 1; `previous` when the duration is not positive.
uint32_t FrameRateOfInterval(int64_t averageTimePerFrame, uint32_t previous);

// One frame period of numerator / denominator frames per second, in 100 ns units; never 0
// (a zero numerator counts as 1 frame per second).
uint32_t FramePeriod(uint32_t numerator, uint32_t denominator);

// The time stamp a video frame takes: its own time, or the microphone's when the recording
// has sound and the microphone is behind, so that the two streams stay together.
int64_t VideoFrameTime(int64_t videoTime, int64_t audioTime, bool withSound);

// Whether a frame at `time` is too close to the last one written (at `lastWritten`).
bool TooSoonAfter(int64_t time, int64_t lastWritten);

// Counter ticks since the start as 100 ns units, without overflowing for long recordings.
int64_t TicksToUnits(int64_t ticks, int64_t frequency);

// "hh:mm:ss" of a whole number of seconds.
std::wstring RecordTimeText(int64_t seconds);

// "2026-12-17-090512" of a local time.
std::wstring RecordFileStem(int year, int month, int day, int hour, int minute, int second);

// The drive of a folder for the free-space query: the text up to and including its first
// colon, or the folder itself when it has none (a network path).
std::wstring DriveOfFolder(const std::wstring& folder);

// Whether `freeBytes` is too little room for a recording.
bool TooLittleFreeSpace(uint64_t freeBytes);

// `folder` + "\" + `stem` + `extension`, or, when `exists` says that file is there, the first
// free name with " (2)", " (3)", ... before the extension. Never a name that exists.
template <class Exists>
std::wstring FreeRecordPath(const std::wstring& folder, const std::wstring& stem, const std::wstring& extension,
                            Exists exists) {
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\' && base.back() != L'/')
        base += L'\\';
    std::wstring path = base + stem + extension;
    for (int n = 2; exists(path); ++n)
        path = base + stem + L" (" + std::to_wstring(n) + L")" + extension;
    return path;
}

} // namespace Recording
