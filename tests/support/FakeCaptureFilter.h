#pragma once
// A capture filter made of plain data for tests of the camera model's format rules: pins with
// a pin category, IAMStreamConfig capabilities, IAMVideoControl frame-rate lists and the
// property bag of its device. Wrap it in a pointer moniker (CreatePointerMoniker): both
// BindToObject and BindToStorage then reach this object. It never streams.

#include <windows.h>

#include <dshow.h>

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

struct FakeFormat {
    GUID subtype;
    GUID formatType; // FORMAT_VideoInfo or FORMAT_VideoInfo2
    LONG width;
    LONG height;
    std::vector<LONGLONG> intervals; // empty: GetFrameRateList fails
};

struct FakeCaptureConfig {
    std::wstring friendlyName = L"Fake Camera";
    std::wstring devicePath = L"\\\\?\\usb#vid_1234&pid_5678#fake#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
    bool withPreviewPinFirst = true; // a preview pin before the capture pin
    bool withCapturePin = true;
    bool withVideoControl = true;
    std::vector<FakeFormat> formats;
    // Counts the reads of the capability list (GetNumberOfCapabilities), across copies.
    std::shared_ptr<LONG> capabilityReads = std::make_shared<LONG>(0);
    DWORD readDelayMs = 0; // time each read takes, to widen races
};

// Creates the filter (IBaseFilter, IPropertyBag, IAMVideoControl) and a pointer moniker on it.
HRESULT CreateFakeCaptureMoniker(const FakeCaptureConfig& config, IMoniker** moniker);

} // namespace TestSupport
