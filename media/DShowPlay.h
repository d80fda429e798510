#pragma once
// DShowPlay: the engine of the playback mode. It plays a file through the player (Player.h),
// receives its frames through ICoravelPlayCallback and shows them through its renderer under
// the annotation layer, so that the user can draw on a playing or paused video.
//
// AVI recordings carry MJPG frames, which the player hands over undecoded: the streaming thread
// copies each into a pool of two buffers and the engine's decode thread decodes them with the
// JPEG frame decoder and draws them. Other files arrive as RGB32 frames and are drawn on the
// streaming thread, a frame a second or more behind the playing time being dropped. A clock
// thread posts the elapsed time and the position once per second of media time.
//
// Files: DShowPlay.cpp (identity, open, transport, seek, volume), DShowPlay_Frames.cpp (the
// stream's start and end, frames, the frame pool, the decode thread), DShowPlay_Clock.cpp (the
// clock thread and the time texts).
//
// Threads: Open, the transport, Seek and SetVolume run on the user-interface thread, OnStart
// too (inside PlayerOpen, before the new graph runs: the file's frames and end are taken from
// then on, also those that come before PlayerOpen returns); OnSample on the player's streaming
// thread; OnComplete on the player's event thread; the decode thread and the clock thread are
// the engine's own. Open, Stop and the destructor end both threads and always wait for them
// until they have ended (one that takes more than 5 s is logged as a fault), so there is never
// more than one of each.
// Locks: m_playLock is held by Open around the player calls and by the decode thread while it
// decodes and draws; m_poolLock guards the frame pool and is held only to move or fill a
// buffer; m_threadLock guards the thread handles. The flags are atomics.

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "drawing/EngineNotification.h"
#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"
#include "media/CPreview.h"
#include "media/ICoravelPlayCallback.h"
#include "media/MjpegFramePool.h"

class DShowPlay : public ICoravelPlayCallback, public CPreview {
public:
    // The playback engine drawing into `videoWindow` and reporting to `notifyWindow`; as
    // CPreview::Create.
    static HRESULT Create(HWND videoWindow, HWND notifyWindow, DShowPlay** out);

    // IUnknown: ICoravelPlayCallback here, everything else through the CPreview part; one count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ICoravelPlayCallback.
    HRESULT STDMETHODCALLTYPE OnStart(GUID subtype, int width, int height) override;
    HRESULT STDMETHODCALLTYPE OnComplete() override;
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, int width, int height, GUID subtype,
                                       double time) override;

    // Opens `path` and posts its duration, resolution and EngineNotification::PlaybackOpened.
    // S_OK, or E_FAIL when the file cannot be played: the top bar's tip says so and no frame is
    // shown. A file none of whose first frames decodes opens, and the tip says the same.
    HRESULT Open(std::wstring path);
    // Plays; after the end of the stream from the start (or from where Seek put it).
    HRESULT Play();
    HRESULT Pause();
    // Stops the player; only a new Open plays again.
    HRESULT Stop();
    // From the position slider: `phase` 0 while dragging, 1 at the release. A drag of a playing
    // file pauses it and its release resumes it.
    HRESULT Seek(int phase, int permille);
    // Stores the volume setting "VolumeValue" and sets the player's volume; returns the Win32
    // status of the settings write.
    HRESULT SetVolume(int index);

    int GetVolume() const { return m_volume; }
    // Whether a frame is drawn: it is less than one second behind the time played since the
    // reference frame. Seconds are compared with their fractions.
    static bool FrameIsDue(LONGLONG now, LONGLONG referenceCounter, LONGLONG frequency, double time,
                           double referenceTime);
    // "%02d:%02d:%02d" of a whole number of seconds.
    static void FormatTime(wchar_t* text, size_t capacity, LONGLONG seconds);

protected:
    ~DShowPlay() override;

private:
    friend class CPreview; // its factory constructs the engine
    DShowPlay(HWND videoWindow, HWND notifyWindow);

    // Frames of the open file are ignored from here on; both threads end and are waited for.
    void StopWorkerThreads();
    // The top bar's tip says that the file being opened cannot be played (it did not open, or
    // none of its first frames decodes).
    void TellCannotPlay();
    void EnsureClockThread();
    void EnsureDecodeThread();
    static DWORD WINAPI DecodeThreadProc(void* parameter);
    static DWORD WINAPI ClockThreadProc(void* parameter);
    void DecodeThread();
    void ClockThread();
    void DecodeQueuedFrames(int width, int height);

    // Posted with their events; set by the user-interface thread and the clock thread.
    EngineNotification::PostedText m_elapsedText;
    EngineNotification::PostedText m_durationText;
    EngineNotification::PostedText m_resolutionText;
    std::atomic<LONG> m_positionPermille{0};
    LONGLONG m_duration = 0;                 // set by OnStart before the graph runs
    std::atomic<LONGLONG> m_seekPosition{0}; // user-interface and event thread
    std::atomic<bool> m_ended{false};
    int m_frameWidth = 0;  // set by OnStart before the graph runs
    int m_frameHeight = 0; // likewise
    std::atomic<bool> m_playing{false};
    int m_volume = 50;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_resync{false};
    LONGLONG m_referenceCounter = 0; // streaming thread
    double m_referenceTime = 0;      // streaming thread
    std::atomic<bool> m_seeking{false};
    std::wstring m_path;            // set by Open while frames are ignored
    std::atomic<bool> m_avi{false}; // the open file is an AVI recording
    MjpegFrameDecoder m_decoder;    // guarded by m_playLock (decode thread)
    std::vector<BYTE> m_rgb32;      // guarded by m_playLock (decode thread)
    std::atomic<int> m_sampleWidth{0};
    std::atomic<int> m_sampleHeight{0};
    std::atomic<bool> m_decodeStop{false};
    int m_undecodedFrames = 0; // decode thread: frames that failed before the first shown, -1 after it
    std::atomic<bool> m_shortFrameLogged{false};
    std::atomic<bool> m_zeroTime{false};
    CCritSec m_threadLock;
    UniqueKernelHandle m_decodeThread; // guarded by m_threadLock
    UniqueKernelHandle m_decodeEvent;  // auto-reset: frames are queued or the thread must end
    UniqueKernelHandle m_clockThread;  // guarded by m_threadLock
    UniqueKernelHandle m_clockEvent;   // auto-reset: wakes the clock thread
    CCritSec m_poolLock;
    MjpegFramePool m_pool; // guarded by m_poolLock
    CCritSec m_playLock;
};
