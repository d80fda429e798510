// Recording of the live picture with the microphone's sound: what the engine hands its
// Recorder (the camera's format, the microphone's reader, whether the system lists any
// microphone) and the frames and sound it passes on. The recording itself (the sink writer,
// the clock, the record thread, the sound) is the Recorder's.

#include "media/AudioEnumerator.h"
#include "media/DShowPreview.h"

HRESULT DShowPreview::StartRecord(std::wstring folder, int quality) {
    Recorder::Sources sources;
    VIDEOINFOHEADER format = {};
    {
        CritSecGuard guard(m_formatLock);
        if (m_videoFormat) {
            format = *m_videoFormat;
            sources.videoFormat = &format;
        }
    }
    ComPointer<IMFSourceReader> reader;
    {
        CritSecGuard guard(m_critsec);
        if (m_audioRunning)
            reader = m_pAudioReader;
    }
    sources.audioReader = reader;
    AudioEnumerator* microphones = AudioEnumerator::GetInstance();
    sources.microphoneListed = microphones && microphones->GetDeviceCount() > 0;

    const HRESULT hr = m_recorder.Start(folder, quality, sources);
    m_recording = SUCCEEDED(hr);
    return hr;
}

HRESULT DShowPreview::StopRecord() {
    const bool wasRecording = m_recording;
    m_recording = false;
    // A recording the recorder ended itself (its file did not grow) was reported then.
    if (wasRecording && !m_recorder.IsRecording())
        return S_OK;
    return m_recorder.Stop();
}

void DShowPreview::RecordClockStep() {
    m_recorder.OnCameraFrame();
}

void DShowPreview::RecordAudioSample(HRESULT status, DWORD flags, LONGLONG timestamp, IMFSample* sample) {
    m_recorder.OnMicrophoneSample(status, flags, timestamp, sample);
}
