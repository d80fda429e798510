#pragma once
// CPlayGraph: the one playback graph of the process. AVI files go through the system's AVI
// splitter to a Sample Grabber that takes their MJPG frames undecoded; other files go through
// two outside filters found by class identifier (a splitter source and a video decoder) to a
// Sample Grabber that takes RGB32. A Null Renderer ends the video branch, the system's audio
// renderer plays the sound. Other code reaches it through the functions of Player.h.
//
// Threads: the user-interface thread opens, tears down and drives the transport; the playback
// engine's clock thread asks for the position; the graph's streaming thread delivers frames and
// reads the connected type; the graph's own event thread waits for the end of the stream.
// m_lock guards the interface members and the event thread's state and is held only to copy
// them: no graph call that waits for the streaming thread (run, pause, stop, seek) is made
// under it, since the streaming thread takes it for every frame. m_seekLock serialises seeks.

#include <windows.h>

#include <dshow.h>

#include <qedit.h>

#include <string>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"
#include "media/CPalySampleGrabberCB.h"

class CPlayGraph {
public:
    CPlayGraph();
    ~CPlayGraph();
    CPlayGraph(const CPlayGraph&) = delete;
    CPlayGraph& operator=(const CPlayGraph&) = delete;

    // Tears down what was open, builds the graph for `path` and runs it.
    HRESULT Open(const wchar_t* path);
    // Stops, empties and releases the graph and ends the event thread.
    HRESULT Reset();

    void Play();
    void Pause();
    void Stop();
    void SetVolume(LONG volume);
    void Seek(LONGLONG position);
    void GetDuration(LONGLONG* duration);
    void GetPosition(LONGLONG* position);

    // The subtype and frame size the Sample Grabber is connected with. S_OK with the values
    // untouched when there is no grabber; the frame size stays untouched when the type has no
    // format block of the size it claims.
    HRESULT GetVideoType(GUID* subtype, int* width, int* height);

private:
    HRESULT CreateGraph();
    HRESULT AddFilters(bool avi);
    HRESULT AddSourceAndConnect(const wchar_t* path, bool avi);
    // Video from `source` through the Sample Grabber to the Null Renderer (a failure fails the
    // open), then sound from `soundUpstream` to the audio renderer, logged with `soundLog`.
    HRESULT ConnectVideoAndSound(IBaseFilter* source, IBaseFilter* soundUpstream, const char* soundLog);
    HRESULT ConnectFilters(IBaseFilter* upstream, IBaseFilter* downstream);
    static HRESULT FindUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** out);
    void RemoveDownstream(IBaseFilter* filter);
    void LogAudioRenderers();
    void SaveGraph();

    // Starts the event thread unless one is running (one that has decided to end is not). Caller
    // holds m_lock.
    void StartEventThreadLocked();
    // Asks the event thread to end and waits for it.
    void EndEventThread();
    static DWORD WINAPI EventThreadProc(void* parameter);
    void EventThread();

    CCritSec m_lock;
    ComPointer<IGraphBuilder> m_graph;       // guarded by m_lock
    ComPointer<IMediaControl> m_control;     // guarded by m_lock
    ComPointer<IMediaSeeking> m_seeking;     // guarded by m_lock
    ComPointer<IMediaEvent> m_events;        // guarded by m_lock
    ComPointer<IBaseFilter> m_nullRenderer;  // guarded by m_lock
    ComPointer<IBasicVideo> m_basicVideo;    // guarded by m_lock
    ComPointer<IBasicAudio> m_basicAudio;    // guarded by m_lock
    ComPointer<IBaseFilter> m_soundRenderer; // guarded by m_lock
    ComPointer<IBaseFilter> m_aviSplitter;   // guarded by m_lock
    ComPointer<IBaseFilter> m_grabberFilter; // guarded by m_lock
    ComPointer<ISampleGrabber> m_grabber;    // guarded by m_lock
    ComPointer<IBaseFilter> m_sourceFilter;  // guarded by m_lock
    ComPointer<IBaseFilter> m_videoDecoder;  // guarded by m_lock
    CPalySampleGrabberCB m_frameCallback;
    UniqueKernelHandle m_eventThread; // guarded by m_lock
    // The thread before m_eventThread, which had decided to end when the new one was started;
    // the new one takes it and waits for it first. Guarded by m_lock.
    UniqueKernelHandle m_endingEventThread;
    bool m_eventThreadRunning = false; // guarded by m_lock; cleared when the thread decides to end
    LONG m_stopFlag = 0;               // guarded by m_lock; 1 after a pause or stop
    UniqueKernelHandle m_wakeEvent;    // wakes the event thread to see the stop flag
    CCritSec m_seekLock;               // the player lock: one seek at a time
};
