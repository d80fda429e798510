#pragma once
// CPreview: one work-area engine. It owns the renderer (DrawDevice) of the preview window's
// drawing window and reports to the notify window through one channel: WM_COMMAND with command
// 144 in the low word and an EngineNotification code in the high word.
//
// A plain CPreview is the drawing-board engine; it is also the base of the live camera engine
// (DShowPreview) and the playback engine (DShowPlay), which share its reference count. It holds
// what all three have in common: identity and lifetime, the factory, the notification channel,
// the closing step, the forwarders through which the preview window drives the renderer, the
// choice between the camera's own zoom and digital zoom, the camera controls the live engine
// overrides, and the source-reader callback through which the microphone's samples arrive.
//
// Files: CPreview.cpp (identity, factory, closing, notifications, camera zoom, the microphone's
// reader), CPreview_Forward.cpp (the forwarders), ZoomCameraModels.cpp (the camera models that
// zoom through their extension unit).
//
// Threads: the forwarders run on the user-interface thread and the stylus thread (the renderer
// serialises them), the reader callbacks on a Media Foundation work-queue thread, Close under
// m_critsec. The engine and its SourceReaderCallback hold each other; ReleaseReaderCallbacks
// breaks that cycle at teardown.

#include <windows.h>

#include <d2d1.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <new>
#include <string>
#include <vector>

#include "drawing/DrawDevice.h"
#include "drawing/EngineNotification.h"
#include "drawing/TextFormatInfo.h"
#include "drawing/TipInfo.h"
#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "media/IReaderCallBack.h"

class CPreview;

// Sets the engine's hardware-zoom choice for the camera at `devicePath`: the camera's own zoom
// when the path names one of the camera models that zoom through their extension unit, digital
// zoom otherwise. A null path changes nothing.
void IsZoomCameraModel(CPreview* engine, const wchar_t* devicePath);
// True when `devicePath` (any case) contains one of those camera models' identifiers.
bool IsZoomCameraModelPath(const wchar_t* devicePath);

class CPreview : public IReaderCallBack {
public:
    // The drawing-board engine drawing into `videoWindow` and reporting to `notifyWindow` (may be
    // null: then nothing is reported). On success *out holds the engine with one reference.
    static HRESULT Create(HWND videoWindow, HWND notifyWindow, CPreview** out);

    // IUnknown: IUnknown and IReaderCallBack.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IReaderCallBack: nothing here; the live engine reads the microphone.
    HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags, LONGLONG timestamp,
                                           IMFSample* sample, void* tag) override;
    HRESULT STDMETHODCALLTYPE OnFlush(DWORD streamIndex, void* tag) override;
    HRESULT STDMETHODCALLTYPE OnEvent(DWORD streamIndex, IMFMediaEvent* event, void* tag) override;

    // Ends what the engine shows from a source: the microphone's reader is released, the renderer
    // told that no camera is open, the hardware-zoom choice cleared; then
    // EngineNotification::RecordStopped with 1 is posted.
    virtual HRESULT Close();
    // Camera controls; nothing for an engine without a camera.
    virtual HRESULT SetBrightness(int permille);
    virtual HRESULT SetAutoFocus(bool on);

protected:
    virtual ~CPreview();

public:
    // One request to the open camera's extension unit; nothing for an engine without a camera.
    virtual HRESULT ExtensionUnit(GUID propertySet, ULONG selector, ULONG node, void* data, ULONG size, bool get);

    // Posts `code` with `lParam` to the notify window (command 144); S_OK in every case.
    HRESULT Notify(int code, LPARAM lParam);
    // Posts `Event` with its payload.
    template <WORD Event> HRESULT Notify(typename EngineNotification::Payload<Event>::Type value) {
        return Notify(Event, EngineNotification::Pack<Event>(value));
    }
    HRESULT SetVideoSize(int width, int height);
    HRESULT Redraw();
    HRESULT SetActive(bool active, const D2D1_COLOR_F* pageColour, bool dropPictures);
    // Zoom through the camera when it zooms itself, else the renderer's digital zoom.
    HRESULT ZoomIn(bool pressed);
    HRESULT ZoomOut(bool pressed);
    // The camera's own zoom: `direction` 0 in, 1 out; the camera zooms while `pressed`.
    HRESULT CameraZoom(int direction, bool pressed);
    HRESULT ReleaseReaderCallbacks();
    // An asynchronous source reader of `source` reporting to `callback`, without converters.
    HRESULT OpenAudioSource(IMFMediaSource* source, IMFSourceReader** reader, IMFSourceReaderCallback* callback);

    // ---- Forwarders to the renderer (CPreview_Forward.cpp) ----
    HRESULT Rotate(int degrees);
    HRESULT SetZoom(float factor);
    HRESULT SetFillColor(const D2D1_COLOR_F* colour);
    HRESULT SetLineColor(const D2D1_COLOR_F* colour);
    HRESULT SetStrokeWidth(int width);
    HRESULT FlipHorizontal(bool on);
    HRESULT FlipVertical(bool on);
    HRESULT ShowWhiteBalancePanel(bool show);
    HRESULT Snapshot(std::wstring folder, int mode);
    // Closes what the engine shows (for the live engine: the camera), then opens the picture.
    HRESULT ImportBackground(std::wstring path);
    HRESULT ImportPictures(std::wstring path);
    HRESULT ExportCanvas(std::wstring path);
    HRESULT Freeze(bool on);
    HRESULT OnStylusDown(float x, float y, std::wstring cursorName);
    HRESULT OnStylusPackets(float x, float y, std::wstring cursorName);
    HRESULT OnStylusUp(float x, float y, std::wstring cursorName);
    HRESULT OnMouseEnter(float x, float y);
    HRESULT OnMouseLeave();
    HRESULT OnLButtonDown(float x, float y);
    HRESULT OnLButtonUp(float x, float y);
    HRESULT OnMouseMove(float x, float y);
    HRESULT OnTextMenuCommand(int id);
    HRESULT OnContextMenu(int x, int y);
    HRESULT OnChar(WPARAM character, LPARAM keyData);
    HRESULT OnKeyDown(WPARAM key);
    HRESULT EmptyRequest();
    HRESULT Undo();
    HRESULT Redo();
    HRESULT SetTool(int kind);
    HRESULT EraseAll();
    HRESULT CopySelection();
    HRESULT CutSelection();
    HRESULT ExportDrawingState(std::vector<D2D1_POINT_2F>* points, int* kind, std::wstring* imagePath);
    HRESULT ImportDrawingState(std::vector<D2D1_POINT_2F> points, int kind, int tool, std::wstring imagePath,
                               int sourceWidth, int sourceHeight);
    HRESULT SetTextFont(TextFormatInfo info);
    HRESULT SetHoverBorderColor(D2D1_COLOR_F colour);
    HRESULT SetCanvasBackground(D2D1_COLOR_F colour);

    DrawDevice& GetDrawDevice() { return m_drawDevice; }
    bool IsHardwareZoom() const { return m_hardwareZoom; }
    bool IsActive() const { return m_active; }

    // How OpenAudioSource makes its reader (MFCreateSourceReaderFromMediaSource); tests install
    // a fake. Returns the factory replaced.
    using SourceReaderFactory = HRESULT(WINAPI*)(IMFMediaSource* source, IMFAttributes* attributes,
                                            IMFSourceReader** reader);
    static SourceReaderFactory ReplaceSourceReaderFactory(SourceReaderFactory factory);

protected:
    CPreview(HWND videoWindow, HWND notifyWindow);
    CPreview(const CPreview&) = delete;
    CPreview& operator=(const CPreview&) = delete;

    // Second stage of construction: the reader callback and the renderer's Direct2D device.
    HRESULT Initialize();

    // The factory steps every engine shares: allocate, construct, initialise, hand out.
    template <class Engine> static HRESULT CreateEngine(HWND videoWindow, HWND notifyWindow, Engine** out) {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        Engine* engine = new (std::nothrow) Engine(videoWindow, notifyWindow);
        if (!engine)
            return E_OUTOFMEMORY;
        HRESULT hr = engine->Initialize();
        if (SUCCEEDED(hr)) {
            engine->AddRef();
            *out = engine;
        } else {
            // The reader callback holds the engine: without this a failed engine never dies.
            engine->ReleaseReaderCallbacks();
        }
        engine->Release();
        return hr;
    }

    // The seven values of one camera property.
    struct CameraRange {
        long minimum = 0, maximum = 0, step = 0, defaultValue = 0, capsFlags = 0, value = 0, valueFlags = 0;
    };

    friend void IsZoomCameraModel(CPreview* engine, const wchar_t* devicePath);

    // Sets the engine's tip whole (the icon relative to the program folder) and posts it. Any
    // thread: the camera's reports its stream while the window's zooms.
    void PostTip(std::wstring text, const wchar_t* icon, int iconNumber);

    DrawDevice m_drawDevice;
    LONG m_refCount = 1;
    CCritSec m_critsec; // the engine lock
    HWND m_hwndVideo = nullptr;
    HWND m_hwndNotify = nullptr;
    ComPointer<IMFSourceReader> m_pAudioReader;            // guarded by m_critsec
    ComPointer<IMFSourceReaderCallback> m_readerCallback;  // set by Initialize, dropped at teardown
    bool m_active = true;        // this engine is the preview window's active one
    bool m_hardwareZoom = false; // the open camera zooms through its extension unit
    EngineNotification::PostedTip m_tip; // posted by address: lives as long as the engine
    CameraRange m_brightness;
    CameraRange m_focus;
};
