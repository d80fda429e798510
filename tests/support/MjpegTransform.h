#pragma once
// The test-only MJPG to RGB32 transform filter, built on the program's own JPEG decoder
// (Wine has no MJPEG decompressor). The test process registers it under the class identifier
// of the system's MJPEG decompressor, or of the vendor decoder "KVMJPGDec", so that the camera
// graph finds it where Windows would have its own. Never shipped.

#include <windows.h>

#include <dshow.h>

namespace TestSupport {

// Creates one transform filter reporting `clsid` as its class.
HRESULT CreateMjpegTransform(REFCLSID clsid, REFIID iid, void** out);

// Frames that could not be decoded, over all instances (they are dropped, not delivered).
LONG MjpegTransformDecodeFailures();

} // namespace TestSupport
