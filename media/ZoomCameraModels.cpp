// The camera models that zoom through their UVC extension unit rather than digitally. Each entry
// is the text a device path of that model contains for its USB vendor and product identifiers,
// in upper case. The table is configuration: the identifiers of the models to support go here.
// Those below are placeholders (vendor FFFF is no real vendor) and the last one is the virtual
// camera of the tests.

#include <cwctype>
#include <string>

#include "media/CPreview.h"

namespace {

const wchar_t* const kZoomCameraModels[9] = {
    L"VID_FFFF&PID_0A01", L"VID_FFFF&PID_0A02", L"VID_FFFF&PID_0A03", L"VID_FFFF&PID_0A04", L"VID_FFFF&PID_0A05",
    L"VID_FFFF&PID_0A06", L"VID_FFFF&PID_0A07", L"VID_FFFF&PID_0A08", L"VID_5043&PID_200F",
};

} // namespace

bool IsZoomCameraModelPath(const wchar_t* devicePath) {
    if (!devicePath)
        return false;
    std::wstring upper(devicePath);
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    for (const wchar_t* model : kZoomCameraModels) {
        if (upper.find(model) != std::wstring::npos)
            return true;
    }
    return false;
}

void IsZoomCameraModel(CPreview* engine, const wchar_t* devicePath) {
    if (!engine || !devicePath)
        return;
    // Decided afresh for every camera opened: a camera opened after one of these models zooms
    // digitally unless it is one of them too.
    engine->m_hardwareZoom = IsZoomCameraModelPath(devicePath);
}
