#pragma once
// DShowPreview: the live camera engine. It opens the selected camera through the camera graph
// (CameraGraph.h) as the graph's ICoravelCamCallback, takes the stream's format when the preview
// starts and hands every decoded frame to its renderer; it reads and sets the camera's
// brightness, focus mode and power-line frequency and sends zoom commands to the camera's
// extension unit; and it keeps the selected microphone's asynchronous source reader running for
// as long as the camera is in use, so that a recording can start at any time.
//
// Files: DShowPreview.cpp (identity, opening and closing the camera, the stream's format and its
// frames), DShowPreview_Controls.cpp (camera controls), DShowPreview_Audio.cpp (the microphone's
// reader), DShowPreview_Record.cpp (recording).
//
// Threads: OnStartPreview runs on the thread that opens the camera, OnSample on the graph's
// streaming thread; the opening, closing and controls on the preview window's camera worker and
// user-interface threads; microphone samples and flushes on a Media Foundation work-queue
// thread. m_formatLock guards the stream's format against the streaming thread; m_critsec (the
// engine lock) guards the microphone's reader and its state. m_recording, m_videoReady and
// m_active are plain flags that the streaming thread reads without a lock. The recording's own
// threads and locks are m_recorder's (media/Recorder.h).

#include <windows.h>

#include <dshow.h>
#include <mmreg.h>

#include <memory>
#include <string>

#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"
#include "media/CPreview.h"
#include "media/ICoravelCamCallback.h"
#include "media/Recorder.h"

class DShowPreview : public ICoravelCamCallback, public CPreview {
public:
    static HRESULT Create(HWND videoWindow, HWND notifyWindow, DShowPreview** out);

    // IUnknown: ICoravelCamCallback here, everything else through the engine base; one count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Opens camera `videoIndex` of the camera model in its selected format and, when the
    // microphone is not reading yet, microphone `audioIndex`. A camera already open is closed
    // first. E_FAIL (and EngineNotification::CameraOpened with 0) when the camera cannot be opened.
    HRESULT OpenCamera(int videoIndex, int audioIndex);
    // Closes the camera (stopping a recording first); the microphone keeps reading.
    HRESULT CloseCamera();
    HRESULT Close() override { return CloseCamera(); }

    // Opens microphone `index` of the microphone model (the first one for an index outside the
    // list). `mode` 1: on opening the camera or for a microphone added; 2: a microphone removed.
    HRESULT OpenAudioDevice(int index, int mode);
    // Ends a running recording's sound (the recording goes on), then flushes and releases the
    // microphone's reader.
    HRESULT CloseAudioDevice();

    HRESULT SetPowerLineFrequency(int value);
    HRESULT SetBrightness(int permille) override;
    HRESULT SetAutoFocus(bool on) override;
    HRESULT ExtensionUnit(GUID propertySet, ULONG selector, ULONG node, void* data, ULONG size, bool get) override;

    // Recording (DShowPreview_Record.cpp).
    HRESULT StartRecord(std::wstring folder, int quality);
    HRESULT StopRecord();

    // ICoravelCamCallback
    HRESULT STDMETHODCALLTYPE OnStartPreview(GUID subtype, const VIDEOINFOHEADER* format) override;
    HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, GUID majorType, GUID subtype,
                                       double time) override;

    // IReaderCallBack: the microphone's samples and flushes.
    HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags, LONGLONG timestamp,
                                           IMFSample* sample, void* tag) override;
    HRESULT STDMETHODCALLTYPE OnFlush(DWORD streamIndex, void* tag) override;

    bool IsAudioRunning() const { return m_audioRunning != FALSE; }
    int GetAudioIndex() const { return m_audioIndex; }

protected:
    friend class CPreview;
    DShowPreview(HWND videoWindow, HWND notifyWindow);
    ~DShowPreview() override;

private:
    // The recorder's share of each frame and each microphone read (DShowPreview_Record.cpp).
    void RecordClockStep();
    void RecordAudioSample(HRESULT status, DWORD flags, LONGLONG timestamp, IMFSample* sample);

    // Reads the focus and brightness ranges of the open camera and posts the brightness.
    void ReadCameraRanges();
    // Flushes `reader`, waits a bounded time for the flush to complete and lets it go.
    void FlushAndRelease(ComPointer<IMFSourceReader>& reader);

    bool m_recording = false; // a recording was started and not stopped through this engine
    std::unique_ptr<VIDEOINFOHEADER> m_videoFormat; // guarded by m_formatLock
    std::unique_ptr<WAVEFORMATEX> m_audioFormat;    // guarded by m_formatLock
    UniqueKernelHandle m_recordEvent; // auto-reset: wakes the record thread
    int m_audioIndex = -1;            // guarded by m_critsec
    BOOL m_audioRunning = FALSE;      // guarded by m_critsec
    BOOL m_videoReady = TRUE;
    // The recording itself: the sink writer, its clock, the record thread and the sound.
    Recorder m_recorder;

    CCritSec m_formatLock;
    // Serialises opening and closing the microphone; never taken on a Media Foundation thread.
    CCritSec m_audioSwitchLock;
    bool m_cameraOpen = false;        // a graph was opened and not closed since; camera threads only
    UniqueKernelHandle m_flushDone;   // manual-reset: the reader's flush completed
};
