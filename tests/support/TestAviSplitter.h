#pragma once
// TestAviSplitter: a test-only AVI splitter that hands MJPG video frames on undecoded, as the
// system's AVI splitter does on Windows (Wine's decodes them, so no Sample Grabber set to MJPG
// can connect to it). The playback tests register it under the system splitter's class
// identifier. Its input pin reads the whole file from the source's IAsyncReader when it is
// connected; its one output pin "Stream 00" offers the video stream's MJPG type, streams the
// frames with their times on a thread of its own, and seeks (IMediaSeeking). Sound streams are
// not split out. A file cut short plays the frames that are whole. Never shipped.

#include <windows.h>

#include <dshow.h>

namespace TestSupport {

// Creates one splitter (reporting CLSID_AviSplitter as its class).
HRESULT CreateTestAviSplitter(REFIID iid, void** out);

} // namespace TestSupport
