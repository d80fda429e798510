#pragma once
// What a fake microphone delivers, shared by every fake of the microphone's platform (the
// endpoints' media sources, the source readers) and the tests that check what reaches the
// recording: its format, as a Media Foundation type, and its samples. By default it is what a
// shared-mode microphone delivers on Windows: 32-bit float stereo at 48 kHz; 16-bit PCM is the
// other case the tests cover.

#include <windows.h>

#include <mfapi.h>
#include <mfidl.h>

#include "foundation/ComPointer.h"

namespace TestSupport {

struct FakeMicrophoneFormat {
    GUID subtype = MFAudioFormat_Float;
    UINT32 samplesPerSecond = 48000;
    UINT32 channels = 2;
    UINT32 bitsPerSample = 32;

    static FakeMicrophoneFormat Float48kStereo() { return FakeMicrophoneFormat(); }
    static FakeMicrophoneFormat Pcm16(UINT32 rate, UINT32 channels) {
        FakeMicrophoneFormat format;
        format.subtype = MFAudioFormat_PCM;
        format.samplesPerSecond = rate;
        format.channels = channels;
        format.bitsPerSample = 16;
        return format;
    }
    UINT32 BlockAlign() const { return channels * bitsPerSample / 8; }
    // The bytes of `duration` (100 ns units) of sound, whole frames.
    DWORD BytesFor(LONGLONG duration) const {
        return static_cast<DWORD>(duration * samplesPerSecond / 10000000) * BlockAlign();
    }
};

// The complete audio type of the format: major type, subtype, rate, channels, bits, block
// alignment, bytes per second, every sample independent.
HRESULT MakeMicrophoneType(const FakeMicrophoneFormat& format, IMFMediaType** out);

// One sample of `duration` (100 ns units) of a quiet tone in the format, with that duration
// and no time (the reader reports the time beside it).
ComPointer<IMFSample> MakeMicrophoneSample(const FakeMicrophoneFormat& format, LONGLONG duration);

} // namespace TestSupport
