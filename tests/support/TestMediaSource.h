#pragma once
// TestMediaSource: a test-only stand-in for the outside splitter source that plays files other
// than AVI (the playback tests register it under its class identifier; the outside filters are
// absent under Wine). It loads, through IFileSourceFilter, a small file the tests write (below)
// and has up to two output pins as a splitter of a recording does: "Video" with RGB32 frames
// (bottom-up for a positive height, top-down for a negative one) or, to show a video that no
// decoder takes, a compressed subtype; and "Audio" with 16-bit PCM sound. Each pin streams on
// a thread of its own with sample times relative to the segment start, a new segment at every
// start and seek, and the end of stream; each offers IMediaSeeking (a seek through either pin
// seeks the whole file). The pictures are the quadrants red, green, blue and white (top left,
// top right, bottom left, bottom right, as seen), then solid magenta from a given frame.
//
// The outside video decoder's stand-in has no pins: the RGB32 frames need no decoding, and the
// graph connects the source to the Sample Grabber directly. Never shipped.

#include <windows.h>

#include <dshow.h>

#include <string>

namespace TestSupport {

struct TestMediaFile {
    LONG width = 320;
    LONG height = 240;     // negative: top-down frames
    DWORD videoFourcc = 0; // 0: RGB32; else frames of this compressed subtype, which no filter decodes
    int framesPerSecond = 10;
    int frames = 20;
    int magentaFrom = 1000;  // the first magenta frame
    DWORD soundRate = 44100; // samples per second of 16-bit stereo PCM; 0: no sound
};

// Writes the file the source loads; false when it could not be written.
bool WriteTestMediaFile(const std::wstring& path, const TestMediaFile& file);

// What the latest loaded source has done: frames and sound blocks taken by the filters
// downstream, and the volume of the audio renderer its sound pin feeds.
struct TestMediaSourceState {
    bool loaded = false;
    long framesDelivered = 0;
    long soundDelivered = 0;
    bool soundConnected = false;
    LONG rendererVolume = 1; // IBasicAudio volume (hundredths of a decibel), 1 when unknown
};
TestMediaSourceState ReadTestMediaSourceState();

// Create one source (reporting the outside splitter source's class) and one decoder stand-in.
HRESULT CreateTestMediaSource(REFIID iid, void** out);
HRESULT CreateTestVideoDecoder(REFIID iid, void** out);

} // namespace TestSupport
