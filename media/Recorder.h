#pragma once
// Recorder: the live engine's recording of what the user sees in the work area (the composed
// camera picture with its annotations) with the microphone's sound, into one MP4 file (H.264,
// AAC) on Windows 8 and later or one WMV file before, through the Media Foundation sink writer.
//
// The live engine owns one and drives it from three threads:
//   - the user-interface thread starts and stops recordings (Start, Stop);
//   - the camera's streaming thread reports each frame (OnCameraFrame before the frame is
//     drawn, WakeRecordThread after): the clock counts the recording's seconds, starts the
//     record thread at the first frame and checks in the fourth second that the file grows;
//   - the microphone reader's thread hands over each sound sample (OnMicrophoneSample).
// The record thread of each recording, woken by every frame and at the latest after two frame
// periods, takes the renderer's latest composed frame and writes it. Frames are timed from the
// performance counter from the recording's first frame, sound from the microphone's first
// sample; with a microphone the video waits for that sample, so both streams start at 0.
//
// The class is spread over two files with this one header:
//   Recorder.cpp         starting and stopping, the sink writer's set-up, events and tips
//   Recorder_Stream.cpp  the clock, the size check, the record thread and the microphone
//
// Locks: m_controlLock serialises Start and Stop (which may come from several threads);
// m_critsecRecord serialises the record thread's frame with the finalisation of the file;
// m_stateLock guards the writer slot, the record thread's handle and the path, briefly, so
// the streaming and microphone threads never wait for a frame to be composed; ending a
// recording's sound holds it too, so that it never crosses the end of that recording. The
// flags and times shared by the threads are atomic.

#include <windows.h>

#include <mfidl.h>
#include <mfreadwrite.h>
#include <strmif.h>
#include <amvideo.h>

#include <atomic>
#include <string>

#include "drawing/EngineNotification.h"
#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"
#include "media/RecordingRules.h"

class DrawDevice;

class Recorder {
public:
    // Frames come from `drawDevice`; events and tips go to `notifyWindow` (may be null). The
    // record thread waits on `wakeEvent` (an auto-reset event the caller keeps for the
    // recorder's life), or on an event of its own when it is null.
    Recorder(DrawDevice& drawDevice, HWND notifyWindow, HANDLE wakeEvent = nullptr);
    // Ends a running recording quietly (the file is finalised, no event is posted).
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // What a recording takes from the live engine when it starts.
    struct Sources {
        const VIDEOINFOHEADER* videoFormat = nullptr; // the camera stream's format, or null
        IMFSourceReader* audioReader = nullptr;       // the open microphone's reader, or null
        bool microphoneListed = false;                // the system lists at least one microphone
    };

    // Starts a recording into `folder` at quality 0 (high), 1 or 2 (low). A recording that
    // could not start returns a failure, posts RecordStopped and leaves nothing behind: with
    // too little free space after the message "There is not enough disk space. Please select
    // a suitable disk.", or when the sink writer refuses the file or every size.
    HRESULT Start(const std::wstring& folder, int quality, const Sources& sources);
    // Ends the recording and finalises the file; posts RecordStopped and, once a recording
    // has run, the stop tip. A file that cannot be finalised shows "Record error.". S_OK.
    HRESULT Stop();

    bool IsRecording() const { return m_recording.load(); }
    // False while a recording with sound waits for its first microphone sample.
    bool IsVideoReady() const { return m_videoReady.load(); }
    // The full path of the current or last recording.
    std::wstring RecordPath() const;

    // Streaming thread, each camera frame before it is drawn: the recording's clock.
    void OnCameraFrame();
    // Streaming thread, each camera frame after it is drawn: the record thread takes it.
    void WakeRecordThread();
    // Microphone reader thread, each completed read. A failing read or write ends this
    // recording's sound only; the video goes on.
    void OnMicrophoneSample(HRESULT status, DWORD flags, LONGLONG timestamp, IMFSample* sample);
    // The microphone was closed (unplugged, or another chosen): the recording goes on without
    // sound. The user is told (a tip) and the log says why.
    void OnMicrophoneClosed();
    // The microphone's reader is being replaced by a new one of the same microphone (it was
    // opened again): until the new reader's first sample the video keeps its own clock.
    void OnMicrophoneReopening();
    // The new reader is reading (null: the microphone could not be opened again). Its first
    // sample continues the sound at the recording's time then, so that sound and video stay in
    // step; a reader whose format is not the one the recording takes ends the sound.
    void OnMicrophoneReopened(IMFSourceReader* reader);

private:
    static constexpr UINT32 kAnyRecording = 0;

    HRESULT StartLocked(const std::wstring& folder, int quality, const Sources& sources);
    // Stops the recording `generation` (or whichever runs, for kAnyRecording). `report`: post
    // the events and tips, and show "Record error." when the file could not be finalised or
    // the recording `failed`.
    HRESULT StopRecording(UINT32 generation, bool report, bool failed = false);
    // Under m_controlLock: ends the thread, finalises the file (its result is returned), posts.
    HRESULT EndRecordingLocked(bool report, bool* wasRecording);
    void AbandonStart(const std::wstring& path);
    void Notify(WORD code, LPARAM lParam);
    void SendTip(EngineNotification::PostedTip* tip, const std::wstring& text, const wchar_t* icon, int number);
    // "Record error." over the notify window, without blocking the calling thread unless it
    // is the window's own.
    void ShowRecordError();
    bool StillRecording(UINT32 generation) const;
    ComPointer<IMFSinkWriter> Writer();

    void EnsureRecordThread();
    void CheckFileSize(UINT32 generation);
    static DWORD WINAPI RecordThreadProc(void* parameter);
    void RunRecordThread(UINT32 generation);
    void WriteFrame(UINT32 generation, LONGLONG* lastWritten);
    LONGLONG TimeSinceStart() const;
    // Ends the sound of the recording `generation` (once) while that recording runs: the video
    // goes on alone; logged and told to the user.
    void EndSound(UINT32 generation, const char* why, HRESULT hr);

    DrawDevice& m_drawDevice;
    const HWND m_hwndNotify;

    CCritSec m_controlLock;
    CCritSec m_critsecRecord;
    CCritSec m_stateLock;

    ComPointer<IMFSinkWriter> m_pWriter; // guarded by m_stateLock
    UniqueKernelHandle m_recordThread;   // guarded by m_stateLock
    std::wstring m_recordPath;           // guarded by m_stateLock
    UniqueKernelHandle m_ownEvent;       // the wake event when the caller gave none
    const HANDLE m_recordEvent;          // auto-reset; wakes the record thread
    DWORD m_videoStreamIndex = 0;        // set by Start before the recording runs
    DWORD m_audioStreamIndex = 0;        // set by Start before the recording runs
    Recording::FrameSize m_outputSize{}; // the size the encoder took; set by Start
    UINT32 m_frameRateNumerator = 30;    // set by Start before the recording runs
    UINT32 m_frameRateDenominator = 1;
    ComPointer<IMFMediaType> m_audioInputType; // the sound the recording takes; set by Start
    std::wstring m_recordTipText;              // guarded by m_controlLock
    // The tips, each set whole under its own lock and copied whole by the receiver.
    EngineNotification::PostedTip m_startTip;        // user-interface thread
    EngineNotification::PostedTip m_stopTip;         // set under m_controlLock
    EngineNotification::PostedTip m_soundTip;        // set under m_stateLock once per recording, by the thread ending the sound
    EngineNotification::PostedText m_recordTimeText; // streaming thread; posted with RecordTime

    std::atomic<UINT32> m_generation{0}; // counts recordings; a thread serves one
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_firstFrame{true};
    std::atomic<bool> m_videoReady{true};
    std::atomic<bool> m_withSound{false}; // this recording writes microphone samples
    std::atomic<bool> m_firstSoundPending{false};
    std::atomic<bool> m_soundPaused{false};        // the microphone is being opened again
    std::atomic<bool> m_soundRebasePending{false}; // the next sample is a new reader's first
    std::atomic<bool> m_sizeChecked{false};        // the fourth-second check stopped it
    std::atomic<LONGLONG> m_recordStart{0};        // counter value at the first frame
    std::atomic<LONGLONG> m_videoTime{0};
    std::atomic<LONGLONG> m_audioTime{0};
    std::atomic<LONGLONG> m_audioBaseTime{0};
    std::atomic<LONGLONG> m_audioEnd{0}; // the end of the last sound sample written
    std::atomic<LONGLONG> m_lastRecordSecond{0};
    std::atomic<UINT32> m_frameCount{0};
};
