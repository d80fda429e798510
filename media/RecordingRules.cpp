/*
 * Arithmetic and text formatting for a recording: picture size, bit rate, frame timing in
 * 100-nanosecond units, and names. Nothing here keeps state, so the recorder's threads can call it
 * without a lock. For each frame, VideoFrameTime picks the timestamp and TooSoonAfter then decides
 * whether it is dropped.
 */
#include "media/RecordingRules.h"

#include <algorithm>
#include <cwchar>

namespace Recording {

uint32_t QualityWidthCap(int quality) {
    switch (quality) {
    case 0:
        return 1920;
    case 1:
        return 1280;
    case 2:
        return 640;
    default:
        return 0;
    }
}

FrameSize CappedOutputSize(FrameSize frame, int quality) {
    const uint32_t cap = QualityWidthCap(quality);
    // Never enlarges; a zero width also leaves here, before the division.
    if (cap == 0 || frame.width < cap)
        return frame;
    // Multiplied in 64 bits before dividing: 2560x1440 at quality 1 gives 1280x720.
    return {cap, static_cast<uint32_t>(static_cast<uint64_t>(frame.height) * cap / frame.width)};
}

uint32_t AverageBitRate(FrameSize output, bool h264) {
    return output.width * output.height * (h264 ? 8u : 4u);
}

FrameSize StepDownOutputSize(FrameSize size) {
    struct Step {
        uint32_t above;
        uint32_t upTo;
        uint32_t width;
    };
    static const Step steps[] = {
        {1280, 1920, 1280}, {1024, 1280, 1024}, {960, 1024, 960}, {720, 960, 720}, {640, 720, 640},
    };
    for (const Step& step : steps) {
        // The upper bound is inclusive, so a step's own result falls into the next one: 1280x720
        // becomes 1024x576, then 960x540.
        if (size.width > step.above && size.width <= step.upTo)
            return {step.width, static_cast<uint32_t>(static_cast<uint64_t>(size.height) * step.width / size.width)};
    }
    // Widths above 1920 or up to 640 are halved; repeated calls reach zero, so the caller needs a
    // stopping point.
    return {size.width >> 1, size.height >> 1};
}

uint32_t FrameRateOfInterval(int64_t averageTimePerFrame, uint32_t previous) {
    if (averageTimePerFrame <= 0)
        return previous;
    const int64_t rate = kUnitsPerSecond / averageTimePerFrame;
    // An interval longer than a second divides to 0 and is raised to 1.
    return static_cast<uint32_t>(std::clamp<int64_t>(rate, 1, kMaximumFrameRate));
}

uint32_t FramePeriod(uint32_t numerator, uint32_t denominator) {
    const uint64_t period = static_cast<uint64_t>(denominator) * kUnitsPerSecond / std::max<uint32_t>(numerator, 1);
    return static_cast<uint32_t>(std::clamp<uint64_t>(period, 1, UINT32_MAX));
}

int64_t VideoFrameTime(int64_t videoTime, int64_t audioTime, bool withSound) {
    return withSound ? std::min(videoTime, audioTime) : videoTime;
}

bool TooSoonAfter(int64_t time, int64_t lastWritten) {
    // Starting `lastWritten` at minus the spacing lets a frame at time 0 through.
    return time < lastWritten + kMinimumFrameSpacing;
}

int64_t TicksToUnits(int64_t ticks, int64_t frequency) {
    if (frequency <= 0)
        return 0;
    // Whole seconds and remainder are converted separately so large counter values don't overflow:
    // 4,500,000 ticks at 3,000,000 per second give 10,000,000 + 5,000,000.
    return ticks / frequency * kUnitsPerSecond + ticks % frequency * kUnitsPerSecond / frequency;
}

std::wstring RecordTimeText(int64_t seconds) {
    wchar_t text[32];
    swprintf(text, 32, L"%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
             static_cast<int>(seconds % 60));
    return text;
}

std::wstring RecordFileStem(int year, int month, int day, int hour, int minute, int second) {
    wchar_t stem[64];
    swprintf(stem, 64, L"%d-%02d-%02d-%02d%02d%02d", year, month, day, hour, minute, second);
    return stem;
}

std::wstring DriveOfFolder(const std::wstring& folder) {
    const size_t colon = folder.find(L':');
    // "D:\Videos" gives "D:"; a path without a colon, such as a network share, stays whole.
    return colon == std::wstring::npos ? folder : folder.substr(0, colon + 1);
}

bool TooLittleFreeSpace(uint64_t freeBytes) {
    return freeBytes / (1024 * 1024) < kMinimumFreeMiB;
}

} // namespace Recording
