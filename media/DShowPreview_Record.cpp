// Recording of the live picture with the microphone's sound. Not available in this build: a
// recording cannot be started, so the engine never records.

#include "foundation/Log.h"
#include "media/DShowPreview.h"

HRESULT DShowPreview::StartRecord(std::wstring, int) {
    LOG_AT_HERE("recording is not available");
    return E_NOTIMPL;
}

HRESULT DShowPreview::StopRecord() {
    return S_OK;
}

void DShowPreview::RecordClockStep() {}

HRESULT DShowPreview::RecordAudioSample(LONGLONG, IMFSample*) {
    return S_OK;
}
