#pragma once
// The test-only virtual camera: a live DirectShow source filter that looks to the program like
// a USB camera. A capture pin (and optionally a preview pin) reporting its pin category,
// IAMStreamConfig with several MJPG sizes, a duplicate and a YUY2 type, IAMVideoControl
// frame-rate lists, IAMVideoProcAmp, IAMCameraControl and IKsControl whose calls are kept in
// a record the tests read, and MJPG frames taken from the committed JPEG fixtures
// tests/fixtures/camera/<pattern>-<width>x<height>.jpg. Never shipped.

#include <windows.h>

#include <dshow.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CritSec.h"

namespace TestSupport {

// {608D7958-0EB8-4AAE-810F-B940619DB082}: the virtual camera's class.
extern const CLSID CLSID_VirtualCamera;

struct VirtualCameraFormat {
    GUID subtype;
    LONG width;
    LONG height;
    std::vector<LONGLONG> intervals; // frame durations of IAMVideoControl's list
};

// What the instances of one virtual camera did, for the tests to read back. Thread-safe.
class VirtualCameraRecord {
public:
    void InstanceCreated() { InterlockedIncrement(&m_instances); }
    void InstanceDestroyed() { InterlockedDecrement(&m_instances); }
    LONG LiveInstances() const { return InterlockedCompareExchange(const_cast<LONG*>(&m_instances), 0, 0); }
    // How many times a graph ran a camera instance.
    void Ran() { InterlockedIncrement(&m_runs); }
    LONG Runs() const { return InterlockedCompareExchange(const_cast<LONG*>(&m_runs), 0, 0); }

    void FormatSet(const AM_MEDIA_TYPE& type);
    // Subtype, width and height of every SetFormat the camera accepted, in order.
    struct FormatCall {
        GUID subtype;
        LONG width;
        LONG height;
    };
    std::vector<FormatCall> FormatCalls();

    // Values set through IAMVideoProcAmp (kind 0) and IAMCameraControl (kind 1).
    void SetControl(int kind, long property, long value, long flags);
    bool GetControl(int kind, long property, long* value, long* flags);

    // The data of the last IKsControl property set for each (set, id).
    void KsPropertySet(const GUID& set, ULONG id, const BYTE* data, ULONG size);
    bool KsPropertyGet(const GUID& set, ULONG id, std::vector<BYTE>* data);

private:
    LONG m_instances = 0;
    LONG m_runs = 0;
    CCritSec m_lock;
    std::vector<FormatCall> m_formatCalls;                                  // guarded by m_lock
    std::map<std::pair<int, long>, std::pair<long, long>> m_controls;       // guarded by m_lock
    std::map<std::pair<std::wstring, ULONG>, std::vector<BYTE>> m_ksValues; // guarded by m_lock
};

struct VirtualCameraConfig {
    std::wstring pattern = L"quadrants"; // fixture name: <pattern>-<w>x<h>.jpg
    std::wstring fixtureDirectory;       // empty: tests/fixtures/camera of the source tree
    bool previewPin = true;
    bool acceptsMjpegSwitch = true; // false: SetFormat refuses MJPG types
    // The capabilities, in the order IAMStreamConfig lists them.
    std::vector<VirtualCameraFormat> formats = {
        {MEDIASUBTYPE_MJPG, 640, 480, {333333, 666666}},
        {MEDIASUBTYPE_YUY2, 640, 480, {333333}},
        {MEDIASUBTYPE_MJPG, 1280, 720, {333333, 666666, 1000000}},
        {MEDIASUBTYPE_MJPG, 1280, 720, {333333}},
        {MEDIASUBTYPE_MJPG, 320, 240, {333333}},
    };
    size_t initialFormat = 0; // the pin's current format before any SetFormat
    // The range every amplifier and camera-control property reports, and the values it takes.
    long controlMinimum = -100, controlMaximum = 100;
    std::shared_ptr<VirtualCameraRecord> record = std::make_shared<VirtualCameraRecord>();
};

// Creates one virtual camera filter (IUnknown of a new object with one reference).
HRESULT CreateVirtualCamera(const VirtualCameraConfig& config, REFCLSID clsid, REFIID iid, void** out);

} // namespace TestSupport
