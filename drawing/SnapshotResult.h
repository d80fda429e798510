#pragma once
// The result of a snapshot that had nothing to take: in the live or playback mode before the
// first frame has come and with no picture opened. A snapshot's other failures are those of
// making and writing its file.

#include <windows.h>

constexpr HRESULT kSnapshotNoPicture = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_WIN32, ERROR_INVALID_STATE);
