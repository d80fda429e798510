// The live engine's microphone: an asynchronous source reader that reads one sample after the
// other for as long as the microphone is open, whether or not a recording runs.
//
// The reader is swapped in and out under m_critsec and called outside it from the camera and
// user-interface threads; the work-queue thread asks for the next sample under m_critsec, so a
// reader taken out is never asked again. A reader taken out is flushed, and let go only once
// the flush has completed (or a bounded wait has passed), so no read of it is still pending.

#include "media/DShowPreview.h"

#include <mfapi.h>

#include "foundation/Log.h"
#include "media/AudioEnumerator.h"

namespace {

constexpr DWORD kFlushWaitMs = 2000;

} // namespace

HRESULT DShowPreview::OpenAudioDevice(int index, int mode) {
    CritSecGuard switching(m_audioSwitchLock);
    AudioEnumerator* microphones = AudioEnumerator::GetInstance();
    const int count = microphones->GetDeviceCount();
    int current = -1;
    {
        CritSecGuard guard(m_critsec);
        current = m_audioIndex;
    }
    if (index != current || mode == 2)
        CloseAudioDevice();
    if (count == 0)
        return S_OK;

    {
        CritSecGuard guard(m_critsec);
        m_audioIndex = index;
    }
    const int opened = (index >= 0 && index < count) ? index : 0;
    ComPointer<AudioDevice> device;
    ComPointer<IMFMediaSource> source;
    ComPointer<IMFSourceReader> reader;
    HRESULT hr = microphones->GetDevice(opened, device.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = device->CreateMediaSource(source.ReleaseAndGetAddressOf());
    bool reopened = false;
    if (SUCCEEDED(hr)) {
        // The reader open before (same microphone, opened again) is finished first. A
        // recording's sound goes on from the new reader, on the recording's own time line.
        ComPointer<IMFSourceReader> previous;
        {
            CritSecGuard guard(m_critsec);
            previous = m_pAudioReader;
            m_pAudioReader = nullptr;
            m_audioRunning = FALSE;
        }
        reopened = previous && m_recording;
        if (reopened)
            m_recorder.OnMicrophoneReopening();
        if (previous)
            FlushAndRelease(previous);
        hr = OpenAudioSource(source, reader.ReleaseAndGetAddressOf(), m_readerCallback);
    }
    WriteLog("CPreview::OpenAudioSource hr = 0x%x", static_cast<unsigned>(hr));
    if (reopened)
        m_recorder.OnMicrophoneReopened(SUCCEEDED(hr) ? reader.Get() : nullptr);
    if (SUCCEEDED(hr) && reader) {
        CritSecGuard guard(m_critsec);
        m_pAudioReader = reader;
        m_videoReady = FALSE;
        m_audioRunning = TRUE;
        m_pAudioReader->ReadSample(MF_SOURCE_READER_FIRST_AUDIO_STREAM, 0, nullptr, nullptr, nullptr, nullptr);
    }
    return S_OK;
}

HRESULT DShowPreview::CloseAudioDevice() {
    CritSecGuard switching(m_audioSwitchLock);
    HRESULT hr = S_OK;
    // A recording goes on without sound when its microphone goes away.
    if (m_recording)
        m_recorder.OnMicrophoneClosed();
    ComPointer<IMFSourceReader> reader;
    {
        CritSecGuard guard(m_critsec);
        reader = m_pAudioReader;
        m_pAudioReader = nullptr;
        m_audioRunning = FALSE;
    }
    if (reader)
        FlushAndRelease(reader);
    return hr;
}

void DShowPreview::FlushAndRelease(ComPointer<IMFSourceReader>& reader) {
    ResetEvent(m_flushDone.Get());
    HRESULT hr = reader->Flush(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
    if (SUCCEEDED(hr) && WaitForSingleObject(m_flushDone.Get(), kFlushWaitMs) != WAIT_OBJECT_0)
        LOG_AT_HERE("microphone reader flush did not complete in %u ms", static_cast<unsigned>(kFlushWaitMs));
    reader = nullptr;
}

HRESULT DShowPreview::OnFlush(DWORD, void*) {
    SetEvent(m_flushDone.Get());
    return S_OK;
}

HRESULT DShowPreview::OnReadSample(HRESULT status, DWORD, DWORD streamFlags, LONGLONG timestamp, IMFSample* sample,
                                   void*) {
    // A sound the recording cannot take ends that recording's sound only: the microphone reads on.
    if (m_recording)
        RecordAudioSample(status, streamFlags, timestamp, sample);
    CritSecGuard guard(m_critsec);
    if (!m_pAudioReader || !m_audioRunning)
        return S_OK;
    // A microphone that failed or ended would answer every new request at once with the same:
    // reading stops until the microphone is opened again.
    if (FAILED(status) || (streamFlags & (MF_SOURCE_READERF_ERROR | MF_SOURCE_READERF_ENDOFSTREAM))) {
        LOG_AT_HERE("microphone reading stopped, status = 0x%X, flags = 0x%X", static_cast<unsigned>(status),
                    static_cast<unsigned>(streamFlags));
        m_audioRunning = FALSE;
        return S_OK;
    }
    return m_pAudioReader->ReadSample(MF_SOURCE_READER_FIRST_AUDIO_STREAM, 0, nullptr, nullptr, nullptr, nullptr);
}
