// The running recording: the clock on the camera's streaming thread, the fourth-second size
// check, the record thread that writes the composed frames and the microphone's samples.

#include <mfapi.h>
#include <mferror.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "drawing/EngineNotification.h"
#include "drawing/DrawDevice.h"
#include "drawing/MediaBufferLock.h"
#include "foundation/Localization.h"
#include "foundation/Log.h"
#include "media/RecorderPlatform.h"
#include "media/Recorder.h"

namespace {

// The tip that tells the user the recording goes on without sound.
const wchar_t kSoundStoppedLabel[] = L"Sound Stopped";
const wchar_t kSoundStoppedText[] = L"The recording goes on without sound.";
constexpr int kSoundStoppedTipNumber = 210;

struct RecordThreadStart {
    Recorder* recorder;
    UINT32 generation;
};

LONGLONG Counter(const RecorderPlatform& platform) {
    LARGE_INTEGER value = {};
    platform.queryCounter(&value);
    return value.QuadPart;
}

LONGLONG Frequency(const RecorderPlatform& platform) {
    LARGE_INTEGER value = {};
    platform.queryFrequency(&value);
    return value.QuadPart;
}

} // namespace

LONGLONG Recorder::TimeSinceStart() const {
    const RecorderPlatform platform = CurrentRecorderPlatform();
    return Recording::TicksToUnits(Counter(platform) - m_recordStart.load(), Frequency(platform));
}

void Recorder::OnCameraFrame() {
    if (!m_recording.load() || !m_videoReady.load())
        return;
    const UINT32 generation = m_generation.load();
    const RecorderPlatform platform = CurrentRecorderPlatform();
    const LONGLONG now = Counter(platform);
    const LONGLONG frequency = Frequency(platform);
    if (m_firstFrame.exchange(false)) {
        m_frameCount = 0;
        m_recordStart = now;
    }
    const LONGLONG elapsed = now - m_recordStart.load();
    const LONGLONG second = frequency > 0 ? elapsed / frequency : 0;
    if (second != m_lastRecordSecond.load()) {
        m_lastRecordSecond = second;
        m_recordTimeText.Set(Recording::RecordTimeText(second));
        Notify(EngineNotification::RecordTime,
               EngineNotification::Pack<EngineNotification::RecordTime>(m_recordTimeText));
    }
    EnsureRecordThread();
    m_videoTime = Recording::TicksToUnits(elapsed, frequency);
    if (second == 3)
        CheckFileSize(generation);
}

void Recorder::WakeRecordThread() {
    if (m_recording.load() && m_videoReady.load())
        SetEvent(m_recordEvent);
}

void Recorder::EnsureRecordThread() {
    CritSecGuard guard(m_stateLock);
    // Stop clears the flag under this lock, so no thread is started after it took the handle.
    if (!m_recording.load() || m_recordThread)
        return;
    std::unique_ptr<RecordThreadStart> start(new (std::nothrow) RecordThreadStart{this, m_generation.load()});
    if (!start)
        return;
    m_recordThread.Reset(CreateThread(nullptr, 0, RecordThreadProc, start.get(), 0, nullptr));
    if (m_recordThread)
        start.release();
    else
        LOG_AT_HERE("CreateThread of the record thread failed: %lu", GetLastError());
}

void Recorder::CheckFileSize(UINT32 generation) {
    if (m_sizeChecked.load())
        return;
    const std::wstring path = RecordPath();
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size))
        return;
    if (static_cast<ULONGLONG>(size.QuadPart) / 1024 >= Recording::kMinimumKiBAfterThreeSeconds)
        return;
    if (m_sizeChecked.exchange(true))
        return;
    LOG_AT_HERE("Recording file is %lld bytes after three seconds; stopped", static_cast<long long>(size.QuadPart));
    // Ends this recording on the streaming thread (nothing here waits for the window) and shows
    // the box on a thread of its own.
    StopRecording(generation, true, true);
}

DWORD WINAPI Recorder::RecordThreadProc(void* parameter) {
    std::unique_ptr<RecordThreadStart> start(static_cast<RecordThreadStart*>(parameter));
    start->recorder->RunRecordThread(start->generation);
    return 0;
}

void Recorder::RunRecordThread(UINT32 generation) {
    const UINT32 period = Recording::FramePeriod(m_frameRateNumerator, m_frameRateDenominator);
    const DWORD waitMs = std::max<DWORD>(1, static_cast<DWORD>(2ull * period / 10000));
    LONGLONG lastWritten = -Recording::kMinimumFrameSpacing;
    while (StillRecording(generation)) {
        WaitForSingleObject(m_recordEvent, waitMs);
        if (!StillRecording(generation))
            break;
        WriteFrame(generation, &lastWritten);
    }
}

void Recorder::WriteFrame(UINT32 generation, LONGLONG* lastWritten) {
    CritSecGuard record(m_critsecRecord);
    if (!StillRecording(generation))
        return;
    // The frame's time first: a frame that would come less than 25 ms after the last one is
    // dropped before it costs a composition.
    // While the microphone is opened again the video keeps its own clock.
    const bool paced = m_withSound.load() && !m_soundPaused.load();
    LONGLONG time = Recording::VideoFrameTime(m_videoTime.load(), m_audioTime.load(), paced);
    if (Recording::TooSoonAfter(time, *lastWritten)) {
        m_videoTime = TimeSinceStart();
        time = Recording::VideoFrameTime(m_videoTime.load(), m_audioTime.load(), paced);
    }
    if (Recording::TooSoonAfter(time, *lastWritten))
        return;

    int width = 0, height = 0;
    const BYTE* frame = m_drawDevice.ComposeOutputFrame(&width, &height);
    if (!frame || static_cast<UINT32>(width) != m_outputSize.width ||
        static_cast<UINT32>(height) != m_outputSize.height) {
        // No frame could be made, or not of the size the encoder took: nothing is written.
        LOG_AT_HERE("ComposeOutputFrame gave no %ux%u frame", m_outputSize.width, m_outputSize.height);
        return;
    }
    const DWORD bytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;

    ComPointer<IMFMediaBuffer> buffer;
    HRESULT hr = MFCreateMemoryBuffer(bytes, buffer.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        WriteLog("MFCreateMemoryBuffer hr = 0x%x", static_cast<unsigned>(hr));
        return;
    }
    ComPointer<IMFSample> sample;
    hr = MFCreateSample(sample.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        WriteLog("MFCreateSample hr = 0x%x", static_cast<unsigned>(hr));
        return;
    }
    hr = sample->AddBuffer(buffer);
    if (FAILED(hr)) {
        WriteLog("AddBuffer hr = 0x%x", static_cast<unsigned>(hr));
        return;
    }
    {
        MediaBufferLock lock(buffer);
        BYTE* scan0 = nullptr;
        LONG stride = 0;
        hr = lock.Lock(width * 4, height, &scan0, &stride);
        if (FAILED(hr)) {
            WriteLog("buffer.LockBuffer hr = 0x%x", static_cast<unsigned>(hr));
            return;
        }
        if (stride == width * 4) {
            memcpy(scan0, frame, bytes);
        } else {
            for (int row = 0; row < height; ++row)
                memcpy(scan0 + static_cast<ptrdiff_t>(row) * stride, frame + static_cast<size_t>(row) * width * 4,
                       static_cast<size_t>(width) * 4);
        }
    }
    hr = buffer->SetCurrentLength(bytes);
    if (FAILED(hr)) {
        WriteLog("pTempBuffer->SetCurrentLength hr = 0x%x", static_cast<unsigned>(hr));
        return;
    }

    hr = sample->SetSampleTime(time);
    if (FAILED(hr)) {
        WriteLog("pTempSample->SetSampleTime hr = 0x%x", static_cast<unsigned>(hr));
        return;
    }
    const UINT32 count = ++m_frameCount;
    const LONGLONG duration = m_videoTime.load() / static_cast<LONGLONG>(count);
    *lastWritten = time;
    hr = sample->SetSampleDuration(duration);
    if (FAILED(hr)) {
        WriteLog("pTempSample->SetSampleDuration hr = 0x%x", static_cast<unsigned>(hr));
        return;
    }
    ComPointer<IMFSinkWriter> writer = Writer();
    if (writer) {
        hr = writer->WriteSample(m_videoStreamIndex, sample);
        if (FAILED(hr))
            WriteLog("m_pWriter->WriteSample hr = 0x%x", static_cast<unsigned>(hr));
    }
}

void Recorder::EndSound(UINT32 generation, const char* why, HRESULT hr) {
    // Under the lock Stop takes to end the recording: a sample that fails because its recording
    // ended meanwhile (written after the file was finalised) tells the user nothing, and never
    // ends the sound of the recording started next.
    CritSecGuard guard(m_stateLock);
    if (!StillRecording(generation)) {
        LOG_AT_HERE("Sound of a recording that has ended: %s hr = 0x%x", why, static_cast<unsigned>(hr));
        return;
    }
    if (!m_withSound.exchange(false))
        return;
    // The video no longer waits for, nor keeps pace with, the microphone.
    m_videoReady = true;
    m_soundPaused = false;
    LOG_AT_HERE("Recording goes on without sound: %s hr = 0x%x", why, static_cast<unsigned>(hr));
    // Posted from the microphone's and the camera's threads, sent on the window's own.
    SendTip(&m_soundTip, GetLocalizedString(kSoundStoppedLabel) + L"\n" + GetLocalizedString(kSoundStoppedText),
            L"Resources\\tip_volume.png", kSoundStoppedTipNumber);
}

void Recorder::OnMicrophoneClosed() {
    if (m_recording.load())
        EndSound(m_generation.load(), "the microphone was closed", S_OK);
}

void Recorder::OnMicrophoneReopening() {
    if (m_recording.load() && m_withSound.load() && !m_firstSoundPending.load())
        m_soundPaused = true;
}

void Recorder::OnMicrophoneReopened(IMFSourceReader* reader) {
    const UINT32 generation = m_generation.load();
    if (!StillRecording(generation) || !m_withSound.load())
        return;
    if (!reader) {
        EndSound(generation, "the microphone could not be opened again", E_FAIL);
        return;
    }
    // The same microphone may now be another one (the list changed): its sound must be what
    // the recording's sound stream takes.
    ComPointer<IMFMediaType> type;
    HRESULT hr = reader->GetCurrentMediaType(static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM),
                                             type.ReleaseAndGetAddressOf());
    bool same = SUCCEEDED(hr) && type && m_audioInputType;
    const GUID keys[] = {MF_MT_AUDIO_SAMPLES_PER_SECOND, MF_MT_AUDIO_NUM_CHANNELS, MF_MT_AUDIO_BITS_PER_SAMPLE};
    for (const GUID& key : keys) {
        UINT32 now = 0, recorded = 0;
        if (same && (FAILED(type->GetUINT32(key, &now)) || FAILED(m_audioInputType->GetUINT32(key, &recorded)) ||
                     now != recorded))
            same = false;
    }
    GUID subtype = GUID_NULL, recordedSubtype = GUID_NULL;
    if (same && SUCCEEDED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) &&
        SUCCEEDED(m_audioInputType->GetGUID(MF_MT_SUBTYPE, &recordedSubtype)) && subtype == MFAudioFormat_PCM &&
        recordedSubtype != MFAudioFormat_PCM)
        same = false; // PCM samples for a float stream
    if (!same) {
        EndSound(generation, "the microphone opened again delivers another format",
                 FAILED(hr) ? hr : MF_E_INVALIDMEDIATYPE);
        return;
    }
    if (m_firstSoundPending.load())
        return; // the recording's first sample is still to come; it sets the sound's start
    m_soundRebasePending = true;
    m_soundPaused = true;
}

void Recorder::OnMicrophoneSample(HRESULT status, DWORD flags, LONGLONG timestamp, IMFSample* sample) {
    // The recording this sample goes to: Stop may end it while the sample is on its way.
    const UINT32 generation = m_generation.load();
    if (!StillRecording(generation) || !m_withSound.load())
        return;
    if (FAILED(status) || (flags & (MF_SOURCE_READERF_ERROR | MF_SOURCE_READERF_ENDOFSTREAM))) {
        EndSound(generation, "the microphone stopped", FAILED(status) ? status : E_FAIL);
        return;
    }
    if (!sample)
        return;
    if (m_firstSoundPending.exchange(false)) {
        m_audioBaseTime = timestamp;
        m_videoReady = true; // video frames may now be timed and written
    } else if (m_soundRebasePending.exchange(false)) {
        // A new reader's clock: its first sample goes on from where the recording is now,
        // after the last sound written, so both streams keep one time line.
        const LONGLONG now = m_firstFrame.load() ? 0 : TimeSinceStart();
        const LONGLONG resumeAt = std::max(now, m_audioEnd.load());
        m_audioBaseTime = timestamp - resumeAt;
        m_soundPaused = false;
        LOG_AT_HERE("Microphone opened again: its sound goes on at %lld", static_cast<long long>(resumeAt));
    }
    const LONGLONG time = timestamp - m_audioBaseTime.load();
    m_audioTime = time;
    HRESULT hr = sample->SetSampleTime(time);
    if (FAILED(hr)) {
        EndSound(generation, "SetSampleTime", hr);
        return;
    }
    LONGLONG duration = 0;
    if (FAILED(sample->GetSampleDuration(&duration)) || duration < 0)
        duration = 0;
    m_audioEnd = time + duration;
    ComPointer<IMFSinkWriter> writer = Writer();
    if (!writer)
        return;
    hr = writer->WriteSample(m_audioStreamIndex, sample);
    if (FAILED(hr))
        EndSound(generation, "m_pWriter->WriteSample", hr);
}
