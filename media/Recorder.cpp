// Starting and stopping a recording: the free-space check, the file's name, the sink writer's
// set-up with its video and audio streams, the tips and the events of the bottom bar.

#include "media/Recorder.h"

#include <mfapi.h>

#include <cstdlib>
#include <mferror.h>

#include "drawing/EngineNotification.h"
#include "drawing/DrawDevice.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "foundation/Log.h"
#include "foundation/MessageBoxDialog.h"
#include "media/RecorderPlatform.h"
#include "media/SinkWriterSetup.h"

namespace {

const wchar_t kDiskSpaceMessage[] = L"There is not enough disk space. Please select a suitable disk.";
const wchar_t kRecordErrorMessage[] = L"Record error.";
constexpr int kStartTipNumber = 211;
constexpr int kStopTipNumber = 210;
// How long Stop waits for the record thread to finish its frame before it logs the delay.
constexpr DWORD kRecordThreadEndWaitMs = 10000;

std::string ToAnsi(const std::wstring& text) {
    std::string ansi;
    WStringToAnsi(text, &ansi);
    return ansi;
}

DWORD WINAPI RecordErrorBoxProc(void* parameter) {
    ShowMessageBox(static_cast<HWND>(parameter), kRecordErrorMessage, 1);
    return 0;
}

bool OnWindowThread(HWND window) {
    return window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

} // namespace

Recorder::Recorder(DrawDevice& drawDevice, HWND notifyWindow, HANDLE wakeEvent)
    : m_drawDevice(drawDevice), m_hwndNotify(notifyWindow),
      m_ownEvent(wakeEvent ? nullptr : CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_recordEvent(wakeEvent ? wakeEvent : m_ownEvent.Get()) {}

Recorder::~Recorder() {
    StopRecording(kAnyRecording, false);
}

std::wstring Recorder::RecordPath() const {
    CritSecGuard guard(const_cast<CCritSec&>(m_stateLock));
    return m_recordPath;
}

ComPointer<IMFSinkWriter> Recorder::Writer() {
    CritSecGuard guard(m_stateLock);
    return m_pWriter;
}

bool Recorder::StillRecording(UINT32 generation) const {
    return m_recording.load() && m_generation.load() == generation;
}

void Recorder::Notify(WORD code, LPARAM lParam) {
    if (m_hwndNotify)
        PostMessageW(m_hwndNotify, WM_COMMAND, MAKEWPARAM(EngineNotification::kCommand, code), lParam);
}

void Recorder::SendTip(EngineNotification::PostedTip* tip, const std::wstring& text, const wchar_t* icon, int number) {
    tip->Set({text, GetModuleDirectory() + icon, number});
    if (!m_hwndNotify)
        return;
    // Sent when called on the window's own thread; from any other thread it is posted, so a
    // thread the window may be waiting for never waits for the window.
    const WPARAM wParam = MAKEWPARAM(EngineNotification::kCommand, EngineNotification::ShowTip);
    if (OnWindowThread(m_hwndNotify))
        SendMessageW(m_hwndNotify, WM_COMMAND, wParam, EngineNotification::Pack<EngineNotification::ShowTip>(tip));
    else
        PostMessageW(m_hwndNotify, WM_COMMAND, wParam, EngineNotification::Pack<EngineNotification::ShowTip>(tip));
}

void Recorder::ShowRecordError() {
    if (!m_hwndNotify || OnWindowThread(m_hwndNotify)) {
        ShowMessageBox(m_hwndNotify, kRecordErrorMessage, 1);
        return;
    }
    // A modal box would hold up the camera or the caller's thread: it gets a thread of its own,
    // which needs nothing of the recorder.
    UniqueKernelHandle box(CreateThread(nullptr, 0, RecordErrorBoxProc, m_hwndNotify, 0, nullptr));
    if (!box)
        LOG_AT_HERE("Record error box thread failed: %lu", GetLastError());
}

HRESULT Recorder::Start(const std::wstring& folder, int quality, const Sources& sources) {
    // One recording at a time: a new one ends the last one first.
    if (m_recording.load())
        StopRecording(kAnyRecording, true);
    HRESULT hr;
    {
        CritSecGuard control(m_controlLock);
        hr = StartLocked(folder, quality, sources);
    }
    if (FAILED(hr)) {
        // Not recording: the bar shows the record button and the settings again.
        Notify(EngineNotification::RecordStopped, 1);
        if (hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL))
            ShowMessageBox(m_hwndNotify, kDiskSpaceMessage, 1);
    }
    return hr;
}

HRESULT Recorder::StartLocked(const std::wstring& folder, int quality, const Sources& sources) {
    const RecorderPlatform platform = CurrentRecorderPlatform();
    m_videoReady = true;
    const bool win8 = platform.isWindows8OrLater();

    ULARGE_INTEGER freeToCaller = {}, total = {}, totalFree = {};
    if (platform.queryFreeSpace(Recording::DriveOfFolder(folder).c_str(), &freeToCaller, &total, &totalFree) &&
        Recording::TooLittleFreeSpace(totalFree.QuadPart)) {
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    }

    SYSTEMTIME now = {};
    platform.queryLocalTime(&now);
    const std::wstring stem =
        Recording::RecordFileStem(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    const std::wstring path =
        Recording::FreeRecordPath(folder, stem, win8 ? L".mp4" : L".wmv", [](const std::wstring& p) {
            return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
        });
    {
        CritSecGuard guard(m_stateLock);
        m_recordPath = path;
    }

    if (sources.videoFormat)
        m_frameRateNumerator =
            Recording::FrameRateOfInterval(sources.videoFormat->AvgTimePerFrame, m_frameRateNumerator);
    m_frameRateDenominator = 1;

    VideoStreamDescriptor descriptor = {win8 ? MFVideoFormat_H264 : MFVideoFormat_WMV1, 0};

    if (Writer()) {
        CritSecGuard guard(m_stateLock);
        m_pWriter = nullptr;
        WriteLog("SafeRelease(&m_pWriter)");
    }
    {
        ComPointer<IMFTransform> encoder;
        LogHardwareEncoders(MFVideoFormat_H264, encoder.ReleaseAndGetAddressOf());
    }

    ComPointer<IMFSinkWriter> writer;
    HRESULT hr = CreateRecordSinkWriter(platform.createSinkWriter, path, 2, &writer);

    // The camera's frame size when it is known: the output size the renderer holds may still
    // be the smaller one of the last recording.
    Recording::FrameSize rendererSize = {};
    m_drawDevice.GetOutputSize(&rendererSize.width, &rendererSize.height);
    if (sources.videoFormat && sources.videoFormat->bmiHeader.biWidth > 0 &&
        sources.videoFormat->bmiHeader.biHeight != 0)
        rendererSize = {static_cast<UINT32>(sources.videoFormat->bmiHeader.biWidth),
                        static_cast<UINT32>(std::abs(sources.videoFormat->bmiHeader.biHeight))};
    ComPointer<IMFMediaType> source;
    if (SUCCEEDED(hr))
        hr = CreateRecordSourceType(rendererSize, m_frameRateNumerator, m_frameRateDenominator,
                                    source.ReleaseAndGetAddressOf());
    Recording::FrameSize output = Recording::CappedOutputSize(rendererSize, quality);
    descriptor.averageBitRate = Recording::AverageBitRate(output, win8);
    if (SUCCEEDED(hr) && (output.width == 0 || output.height == 0))
        hr = MF_E_INVALIDMEDIATYPE; // no frame size known yet
    if (SUCCEEDED(hr))
        hr = MFSetAttributeSize(source, MF_MT_FRAME_SIZE, output.width, output.height);
    if (SUCCEEDED(hr))
        hr = ConfigureVideoInputType(descriptor, source, writer, &m_videoStreamIndex, win8);
    if (FAILED(hr) && writer && source && output.width != 0 && output.height != 0) {
        // The encoder refused this size: smaller ones, from the capped size down.
        hr = RecreateSinkWriter(platform.createSinkWriter, &writer, descriptor, source, path, &m_videoStreamIndex,
                                &output, win8);
    }
    if (SUCCEEDED(hr))
        hr = m_drawDevice.SetOutputSize(output.width, output.height);
    if (SUCCEEDED(hr))
        m_outputSize = output;

    bool withSound = false;
    m_audioInputType = nullptr;
    if (SUCCEEDED(hr) && sources.microphoneListed && sources.audioReader)
        withSound = SUCCEEDED(AddAudioStream(writer, sources.audioReader, win8, &m_audioStreamIndex,
                                             m_audioInputType.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr))
        ConfigureVideoEncoder(writer, m_videoStreamIndex);
    if (SUCCEEDED(hr))
        hr = writer->BeginWriting();
    if (FAILED(hr)) {
        LOG_AT_HERE("StartRecord failed hr = 0x%x", static_cast<unsigned>(hr));
        writer = nullptr;
        AbandonStart(path);
        return hr;
    }

    WriteLog("StartRecord. Path = %s", ToAnsi(path).c_str());
    const size_t slash = path.find_last_of(L'\\');
    m_recordTipText =
        GetLocalizedString(L"Start Recording") + L"\n" + (slash == std::wstring::npos ? path : path.substr(slash + 1));
    SendTip(&m_startTip, m_recordTipText, L"Resources\\button_recordstart.png", kStartTipNumber);

    // Everything the other threads read is in place before the recording is seen to run.
    m_withSound = withSound;
    m_firstSoundPending = withSound;
    m_audioBaseTime = 0;
    m_audioEnd = 0;
    m_soundPaused = false;
    m_soundRebasePending = false;
    m_videoReady = !withSound; // with sound, video waits for the first microphone sample
    m_videoTime = 0;
    m_audioTime = 0;
    m_frameCount = 0;
    m_lastRecordSecond = 0;
    m_sizeChecked = false;
    m_firstFrame = true;
    {
        CritSecGuard guard(m_stateLock);
        m_pWriter = writer;
        m_generation.fetch_add(1);
        m_recording = true;
    }
    Notify(EngineNotification::RecordStarted, 1);
    return S_OK;
}

void Recorder::AbandonStart(const std::wstring& path) {
    m_videoReady = true;
    // The name was free when the recording began, so a file there now is this attempt's own.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(path.c_str()))
        LOG_AT_HERE("DeleteFile of the abandoned recording failed: %lu", GetLastError());
}

HRESULT Recorder::Stop() {
    return StopRecording(kAnyRecording, true);
}

HRESULT Recorder::StopRecording(UINT32 generation, bool report, bool failed) {
    bool wasRecording = false;
    HRESULT finalized = S_OK;
    {
        CritSecGuard control(m_controlLock);
        if (generation != kAnyRecording && generation != m_generation.load())
            return S_OK; // that recording has ended already; a later one runs
        finalized = EndRecordingLocked(report, &wasRecording);
    }
    // The box comes after the lock is left: a modal loop must not hold up other callers.
    if (report && wasRecording && (failed || FAILED(finalized)))
        ShowRecordError();
    return S_OK;
}

HRESULT Recorder::EndRecordingLocked(bool report, bool* wasRecording) {
    UniqueKernelHandle thread;
    {
        CritSecGuard guard(m_stateLock);
        *wasRecording = m_recording.exchange(false);
        thread = std::move(m_recordThread);
    }
    m_firstFrame = true;
    m_videoReady = true;
    SetEvent(m_recordEvent);
    // The thread leaves at its next look at the flag; waiting for it keeps two recordings'
    // threads from ever writing at once.
    if (thread && WaitForSingleObject(thread.Get(), kRecordThreadEndWaitMs) != WAIT_OBJECT_0) {
        // Stuck in the encoder: wait on rather than finalise under it or free what it uses.
        LOG_AT_HERE("StopRecord: the record thread has not ended after %u ms",
                    static_cast<unsigned>(kRecordThreadEndWaitMs));
        WaitForSingleObject(thread.Get(), INFINITE);
    }

    HRESULT finalized = S_OK;
    {
        CritSecGuard record(m_critsecRecord);
        ComPointer<IMFSinkWriter> writer;
        {
            CritSecGuard guard(m_stateLock);
            writer = m_pWriter;
            m_pWriter = nullptr;
        }
        if (writer) {
            finalized = writer->Finalize();
            if (FAILED(finalized))
                LOG_AT_HERE("m_pWriter->Finalize hr = 0x%x", static_cast<unsigned>(finalized));
        }
    }
    if (!report)
        return finalized;

    Notify(EngineNotification::RecordStopped, 1);
    if (!m_recordTipText.empty()) {
        const size_t lineBreak = m_recordTipText.rfind(L'\n');
        const std::wstring tail = lineBreak == std::wstring::npos ? std::wstring() : m_recordTipText.substr(lineBreak);
        WriteLog("EndRecord. Path = %s", ToAnsi(tail.empty() ? tail : tail.substr(1)).c_str());
        SendTip(&m_stopTip, GetLocalizedString(L"Stop Recording") + tail, L"Resources\\button_recordstop.png",
                kStopTipNumber);
    }
    return finalized;
}
