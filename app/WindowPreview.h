#pragma once
// WindowPreview: the large work-area child window of the main window. It owns the three
// work-area engines (live camera, playback, drawing board), shows exactly one of them at a
// time (mode 0 live, 1 playback, 2 drawing), routes the user's input to it, keeps the camera
// selection, the recording and interval-timer state, the folders and the text font, follows
// camera and microphone hot-plug, and opens or closes the camera on a worker thread when the
// live mode is entered or left.
//
// The class is spread over files by concern, with this one header:
//   WindowPreview.cpp           construction, settings, start-up thread, modes, recording,
//                               the operations the application object calls, telling the
//                               user of failures (tip or message box), teardown
//   WindowPreview_Camera.cpp    camera selection, the camera worker and its lock
//   WindowPreview_Commands.cpp  the commands the router forwards, snapshot, file and font dialogs
//   WindowPreview_Input.cpp     mouse, keys, context menu, stylus and the message filter
//   WindowPreview_Devices.cpp   camera and microphone hot-plug
//
// Threads:
// - the user-interface thread: every handler, every IWindowPreview operation, the dialogs and
//   the camera hot-plug listener (called from WM_DEVICECHANGE);
// - the start-up thread: makes the engines and opens the camera once, while the window already
//   receives messages; the engine pointers are published atomically and every user tests them.
//   It makes the live engine first and opens the camera, then the drawing board's and
//   playback's engines. Which engine is active is decided on the user-interface thread only:
//   after each engine made, the start-up thread has that thread show the engine of the mode
//   current then, when none is shown yet;
// - the camera worker: opens and closes the camera under m_cameraLock, on each wake-up;
// - the stylus and Core Audio notification threads (the listeners); the stylus calls the active
//   engine directly, whose renderer takes its own lock.
//
// m_cameraLock serialises camera opening and closing with the settings dialog's list filling.
// The worker may send messages to this window while it holds the lock (a recording's stop tip
// is sent, not posted), so the user-interface thread takes it only through
// CameraLockFromUiThread, which keeps answering sent messages while it waits.

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <commdlg.h>

#include "app/IWindowPreview.h"
#include "app/PreviewEngine.h"
#include "drawing/CSyncEventHandlerRTS.h"
#include "drawing/EngineNotification.h"
#include "drawing/ISyncEventHandlerRTS.h"
#include "drawing/TextFormatInfo.h"
#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "foundation/IWindowLayout.h"
#include "foundation/Initializable.h"
#include "foundation/Localization.h"
#include "foundation/SharedObject.h"
#include "foundation/UniqueHandle.h"
#include "foundation/WindowMessageHandler.h"
#include "media/IAudioChangeListener.h"
#include "media/IDeviceChangeListener.h"
#include "media/IDeviceEnumerator.h"

class WindowPreview : public Vesko::WindowApiHelpers::IWindowLayoutChild,
                      public IInitializable,
                      public IWindowPreview,
                      public Vesko::WindowApiHelpers::WindowMessageHandler,
                      public IDeviceChangeListener,
                      public IAudioChangeListener,
                      public ISyncEventHandlerRTS {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable, IWindowPreview,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    // The modes, in the values of the mode commands.
    enum Mode : int { ModeLive = 0, ModePlayback = 1, ModeDrawing = 2 };
    // Interval timer states.
    enum IntervalState : int { IntervalIdle = 0, IntervalPaused = 1, IntervalRunning = 2 };

    // IWindowLayoutChild
    HRESULT STDMETHODCALLTYPE SetOwner(IUnknown* owner) override;
    HRESULT STDMETHODCALLTYPE ReleaseOwner() override;

    // IInitializable: reads the settings; never fails.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // IWindowPreview
    HRESULT STDMETHODCALLTYPE ShowSettingsDialog() override;
    HRESULT STDMETHODCALLTYPE StartRecording() override;
    HRESULT STDMETHODCALLTYPE StopRecording() override;
    HRESULT STDMETHODCALLTYPE SetRotation(int angle) override;
    HRESULT STDMETHODCALLTYPE SetZoom(float factor) override;
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) override;
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) override;
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override;
    HRESULT STDMETHODCALLTYPE ConfirmLeaveMode(int mode) override;
    HRESULT STDMETHODCALLTYPE SwitchMode(int mode) override;
    HRESULT STDMETHODCALLTYPE SetFreeze(BOOL freeze) override;
    HRESULT STDMETHODCALLTYPE OnMainWindowMoved() override;
    HRESULT STDMETHODCALLTYPE ReopenCamera() override;

    // IWindowMessageHandler
    HRESULT STDMETHODCALLTYPE OnMessageReceived(Vesko::WindowApiHelpers::IWindow* window, UINT message, WPARAM wParam,
                                                LPARAM lParam, LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnRender() override;
    HRESULT STDMETHODCALLTYPE OnSize(UINT width, UINT height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnClose() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

    // IDeviceChangeListener: camera hot-plug, on the thread that delivered WM_DEVICECHANGE.
    HRESULT STDMETHODCALLTYPE OnDeviceChange(int index, int change, IDeviceInfo* device) override;
    HRESULT STDMETHODCALLTYPE Reserved(int first, int second, int third) override;

    // IAudioChangeListener: microphone hot-plug, on the Core Audio notification thread; the
    // microphone itself is reopened on the user-interface thread.
    HRESULT STDMETHODCALLTYPE OnAudioDeviceChange(int index, int change) override;

    // ISyncEventHandlerRTS: pen and eraser strokes, on the real-time stylus thread.
    HRESULT STDMETHODCALLTYPE StylusDown(IRealTimeStylus* source, const StylusInfo* stylus, ULONG propertyCount,
                                         LONG* packet, LONG** inOutPacket) override;
    HRESULT STDMETHODCALLTYPE Packets(IRealTimeStylus* source, const StylusInfo* stylus, ULONG packetCount,
                                      ULONG bufferLength, LONG* packets, ULONG* inOutCount,
                                      LONG** inOutPackets) override;
    HRESULT STDMETHODCALLTYPE StylusUp(IRealTimeStylus* source, const StylusInfo* stylus, ULONG propertyCount,
                                       LONG* packet, LONG** inOutPacket) override;

    // A snapshot of the active engine into the record folder (the snapshot command and the
    // interval timer). S_OK when the picture was saved, S_FALSE when there was nothing to take,
    // a failure when the folder cannot be made or the file cannot be written. A failure is
    // logged and told: into `failure` when the caller tells the user itself, else here, on the
    // top bar's tip (a message box while the bars are hidden).
    HRESULT TakeSnapshot(std::wstring* failure = nullptr);
    // The font dialog; the result of its last step.
    HRESULT ChooseTextFont();

    // Selects the camera and its format from "PreviewDeviceName" and "PreviewResolution".
    void SelectCamera();

    // The system dialogs the commands open, replaceable so that tests answer them.
    struct Dialogs {
        BOOL(WINAPI* getOpenFileName)(OPENFILENAMEW* dialog);
        BOOL(WINAPI* getSaveFileName)(OPENFILENAMEW* dialog);
        BOOL(WINAPI* chooseFont)(CHOOSEFONTW* dialog);
    };
    static Dialogs DefaultDialogs();
    // Installs `dialogs` for every preview window; returns those it replaces.
    static Dialogs ReplaceDialogs(const Dialogs& dialogs);

    // How long the start-up waits, at most, for the camera's first picture and then for the bars'
    // widgets to make their drawing resources; replaceable so that tests need not wait the
    // program's full times.
    struct StartUpWaits {
        DWORD firstPictureMs;
        DWORD widgetsMs;
    };
    // Installs `waits` for every preview window; returns those it replaces.
    static StartUpWaits ReplaceStartUpWaits(const StartUpWaits& waits);

    // Holds m_cameraLock for a block on the user-interface thread. While it waits for the
    // camera worker it keeps answering the messages other threads send to this thread, so a
    // worker that sends this window a message while holding the lock is never deadlocked.
    class CameraLockFromUiThread {
    public:
        explicit CameraLockFromUiThread(WindowPreview* preview);
        ~CameraLockFromUiThread();
        CameraLockFromUiThread(const CameraLockFromUiThread&) = delete;
        CameraLockFromUiThread& operator=(const CameraLockFromUiThread&) = delete;

    private:
        WindowPreview* m_preview;
    };

    // ---- State shared with the settings and interval-timer dialogs (user-interface thread) ----
    ComPointer<IDeviceEnumerator> m_deviceEnumerator; // the camera model; set by the start-up thread
    std::wstring m_flickerTexts[3];                   // "Disable", "50Hz", "60Hz"
    std::wstring m_qualityTexts[3];                   // localised High, Medium, Low
    int m_videoQuality = 0;                           // "VideoQuality": 0 high, 1 medium, 2 low
    int m_videoFlicker = 0;                           // "VideoFlicker": 0 off, 1 50 Hz, 2 60 Hz
    int m_languageIndex = 0;                          // the stored language in the dialog's list
    int m_videoDeviceIndex = 0;                       // the current camera in the camera model's list
    std::atomic<int> m_audioDeviceIndex{0};           // the current microphone; also the Core Audio thread
    std::wstring m_recordPath;                        // "RecordPath": snapshots and recordings
    std::wstring m_importExportPath;                  // "ImportAndExportPath"
    HWND m_settingsDialog = nullptr;                  // the open settings dialog
    CCritSec m_cameraLock;                            // camera open and close vs. the dialog's lists
    std::vector<LanguageEntry> m_languages;           // copy of the language list
    int m_intervalHours = 0;
    int m_intervalMinutes = 0;
    int m_intervalSeconds = 6;
    int m_intervalCount = 10;
    HWND m_intervalDialog = nullptr; // the open interval-timer dialog
    int m_intervalElapsed = 0;       // seconds counted by the running timer
    int m_intervalState = IntervalIdle;
    int m_intervalSaved = 0;        // snapshots the current series has saved
    POINT m_intervalDialogPos = {}; // screen position for the interval-timer dialog

    // Read-only views for the application object and tests.
    int GetMode() const { return m_mode; }
    int GetCurrentTool() const { return m_currentTool; }
    bool IsRecording() const { return m_recording != 0; }
    float GetFontSize() const { return m_fontSize; }
    const std::wstring& GetFontFace() const { return m_fontFace; }
    const TextFormatInfo& GetTextFormat() const { return m_textFormat; }
    // True once the start-up thread has finished (engines made, camera opened or not).
    bool IsStarted() const;
    // Waits (bounded) for the camera worker to have served every request made so far.
    bool WaitForCameraWorker(DWORD timeoutMs);

protected:
    WindowPreview();
    virtual ~WindowPreview();

private:
    struct CanvasSize {
        int width;
        int height;
    };

    // Posted by the camera worker when it could not open the camera; wParam the result.
    static constexpr UINT kCameraOpenFailed = WM_APP + 3;
    static constexpr int kCameraTipNumber = 201;
    static constexpr int kSnapshotTipNumber = 217;
    // Sent by the start-up thread to this window after it has made each engine.
    static constexpr UINT kStartModeMessage = WM_APP + 0x20;

    static DWORD WINAPI InitThreadProc(void* parameter);
    static DWORD WINAPI CameraWorkerProc(void* parameter);
    // On the start-up thread, or on the window's thread when that thread could not be made.
    HRESULT RunStartUp(bool ownThread);
    // At kStartModeMessage: shows the engine of the current mode when it is made and no engine
    // is shown yet.
    void ShowStartMode();
    // On the start-up thread, once the camera is open: waits until the live engine has shown
    // its first picture, the user chooses a mode or the window goes, and the first-picture time
    // at most for a camera that shows nothing.
    void WaitForFirstLivePicture();
    // Then, before it makes the other engines: waits until the widgets queued so far have made
    // their drawing targets, the user chooses a mode or the window goes, the widgets' time at
    // most.
    void WaitForWidgetTargets();
    // Activates the engine of `mode` on its page and makes it the active one; null, with nothing
    // changed, for an unknown mode or an engine not made yet. Entering the live mode drops the
    // pictures of its last visit (not so at start-up). User-interface thread.
    PreviewEngine* ActivateEngineOf(int mode, bool enteringLive);
    void ReadFolderSetting(const wchar_t* name, std::wstring* folder, const char* createdLog, const char* readLog);
    void ReadTextFontSetting();
    // Tells the user of a failure: the top bar's tip with `text` (a label, a new line, the
    // value) and the icon, or a message box with the same text while the bars are hidden or
    // no engine shows yet. `tip` is the member whose address travels with the tip.
    void TellUser(EngineNotification::PostedTip* tip, const std::wstring& text, const wchar_t* icon, int iconNumber);
    // The camera worker could not open the camera: the tip says so, with the reason when known.
    void TellCameraFailure(HRESULT hr);
    HRESULT WindowHandle(HWND* hwnd);
    HRESULT ParentHandle(HWND* hwnd);

    // The camera worker (WindowPreview_Camera.cpp).
    void StartCameraWorker();
    // Asks the worker to open (wanted) or close the camera; with closeFirst it closes the
    // camera before it opens it again. Starts the worker when it does not run yet.
    void RequestCamera(bool closeFirst, bool wanted);
    void StopCameraWorker();
    void ServeCameraRequests();
    // Opens the current camera and microphone and applies the flicker setting; the caller
    // holds m_cameraLock.
    HRESULT OpenCurrentCamera();
    // Waits for a thread to end while answering sent messages; false on timeout.
    static bool WaitAnsweringSentMessages(HANDLE thread, DWORD timeoutMs);
    // Waits for one of `handles` while answering sent messages: WAIT_OBJECT_0 + its index,
    // WAIT_TIMEOUT, or WAIT_FAILED.
    static DWORD WaitForAnyAnsweringSentMessages(DWORD count, const HANDLE* handles, DWORD timeoutMs);

    // Commands (WindowPreview_Commands.cpp).
    HRESULT ImportPictureDialog(HWND owner);
    HRESULT ExportPictureDialog(HWND owner);
    HRESULT OpenMediaDialog(HWND owner);
    HRESULT OpenIntervalTimerDialog(LPARAM position);
    HRESULT SelectTool(int kind, bool remember);
    void RememberImportExportFolder(const std::wstring& path);

    // The stylus (WindowPreview_Input.cpp). A position in window device-independent pixels
    // from a packet's HIMETRIC x and y.
    enum StylusPhase { StylusPressed, StylusMoved, StylusReleased };
    D2D1_POINT_2F StylusPoint(LONG x, LONG y);
    HRESULT HandleStylus(IRealTimeStylus* source, const StylusInfo* stylus, const LONG* packet, StylusPhase phase);

    PreviewEngine* Drawing() const { return m_drawingEngine.load(); }
    PreviewEngine* Live() const { return m_liveEngine.load(); }
    PreviewEngine* Playback() const { return m_playbackEngine.load(); }
    PreviewEngine* Active() const { return m_activeEngine.load(); }

    // Owned; published by the start-up thread, deleted by the destructor.
    std::atomic<PreviewEngine*> m_drawingEngine{nullptr};
    std::atomic<PreviewEngine*> m_liveEngine{nullptr};
    std::atomic<PreviewEngine*> m_playbackEngine{nullptr};
    // The engine of the current mode; not owned. Read by the stylus thread.
    std::atomic<PreviewEngine*> m_activeEngine{nullptr};

    CSyncEventHandlerRTS* m_stylusPlugin = nullptr; // one reference; made by the start-up thread
    ComPointer<IUnknown> m_owner;
    std::atomic<HWND> m_hwnd{nullptr};   // this window, for the listeners' threads
    std::atomic<bool> m_released{false}; // the main window is gone: listeners do nothing
    ComPointer<ID2D1Factory> m_d2dFactory;
    ComPointer<IDWriteFactory> m_dwriteFactory;
    HDEVNOTIFY m_videoNotification = nullptr;
    HDEVNOTIFY m_audioNotification = nullptr;

    int m_mode = ModeLive;
    TextFormatInfo m_textFormat = {};
    float m_fontSize = 48.0f;
    std::wstring m_fontFace = L"Calibri";
    CanvasSize m_canvasSizes[2] = {{1920, 1080}, {1920, 1440}};
    int m_currentTool = 0; // the last tool chosen; carried across mode switches

    DWORD m_initThreadId = 0;
    UniqueKernelHandle m_initThread;
    std::atomic<bool> m_started{false};
    // Set when the user chooses a mode or the window goes: the start-up thread waits no longer
    // for the first live picture or the widgets' targets.
    UniqueKernelHandle m_startUpGoOn{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    std::atomic<int> m_mouseInput{1}; // 0 while a pen or eraser stroke comes through the stylus
    int m_recording = 0;              // a recording started through StartRecording runs
    EngineNotification::PostedTip m_openFileTip; // its address travels with the tip notification
    EngineNotification::PostedTip m_snapshotTip; // a snapshot that was not saved
    EngineNotification::PostedTip m_cameraTip;   // a camera that could not be opened
    bool m_barsHidden = false;        // full view: the top bar and its tip are hidden

    // The camera worker. The flags are read by the worker on each wake; it acts on the latest.
    std::atomic<bool> m_cameraWanted{false};
    std::atomic<bool> m_closeFirst{false};
    std::atomic<bool> m_workerStop{false};
    std::atomic<LONG> m_requestsMade{0};   // camera requests handed to the worker
    std::atomic<LONG> m_requestsServed{0}; // requests the worker has finished
    UniqueKernelHandle m_workerThread;
    DWORD m_workerThreadId = 0;
    bool m_workerLost = false; // the worker did not end at teardown: its engines stay alive
    UniqueKernelHandle m_workerEvent; // auto-reset; wakes the worker
};
