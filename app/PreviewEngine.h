#pragma once
// PreviewEngine: the preview window's hold on one work-area engine (live camera, playback or
// drawing board). Every call the preview window makes into an engine or its renderer goes
// through this one interface, so that the window's rules (which engine, in which order, with
// which values) are the same whatever the engine is. The program's adapters pass each call on
// to the engine unchanged; tests put engines of their own in through the factory below.
//
// Calls that only one kind of engine has (the camera and recording on the live engine, the
// transport on the playback engine) answer E_NOTIMPL on the others.

#include <windows.h>

#include <d2d1.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/TextFormatInfo.h"

// The annotation in progress, carried from one engine to the next on a mode switch.
struct DrawingState {
    std::vector<D2D1_POINT_2F> points;
    int kind = 0;
    std::wstring imagePath;
    int sourceWidth = 0; // the frame size the points were taken on
    int sourceHeight = 0;
};

class PreviewEngine {
public:
    virtual ~PreviewEngine() = default;

    // ---- What every engine has ----
    virtual HRESULT SetActive(bool active, const D2D1_COLOR_F* pageColor, bool dropPictures) = 0;
    virtual HRESULT SetCanvasBackground(D2D1_COLOR_F color) = 0;
    virtual HRESULT Redraw() = 0;
    // The engine's own close: for the live engine the camera close, which also ends a
    // running recording.
    virtual HRESULT Close() = 0;
    // Set once the engine has shown a picture of its source; null for an engine that tells not.
    virtual HANDLE FrameShownEvent() { return nullptr; }
    virtual HRESULT ExportDrawingState(DrawingState* state) = 0;
    virtual HRESULT ImportDrawingState(const DrawingState& state, int tool) = 0;

    // Input. Positions are the window's device-independent pixels.
    virtual HRESULT OnLButtonDown(float x, float y) = 0;
    virtual HRESULT OnLButtonUp(float x, float y) = 0;
    virtual HRESULT OnMouseMove(float x, float y) = 0;
    virtual HRESULT OnMouseEnter(float x, float y) = 0;
    virtual HRESULT OnMouseLeave() = 0;
    virtual HRESULT OnChar(WPARAM character, LPARAM flags) = 0;
    virtual HRESULT OnKeyDown(WPARAM key) = 0;
    virtual HRESULT OnContextMenu(int screenX, int screenY) = 0;
    virtual HRESULT OnStylusDown(float x, float y, const std::wstring& cursorName) = 0;
    virtual HRESULT OnStylusPackets(float x, float y, const std::wstring& cursorName) = 0;
    virtual HRESULT OnStylusUp(float x, float y, const std::wstring& cursorName) = 0;
    virtual HRESULT OnTextMenuCommand(int id) = 0;

    // View and drawing settings.
    virtual HRESULT Rotate(int degrees) = 0;
    virtual HRESULT SetZoom(float factor) = 0;
    virtual HRESULT ZoomIn(bool pressed) = 0;
    virtual HRESULT ZoomOut(bool pressed) = 0;
    virtual HRESULT SetFillColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT SetLineColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT SetStrokeWidth(float width) = 0;
    virtual HRESULT Freeze(bool on) = 0;
    virtual HRESULT FlipHorizontal(bool on) = 0;
    virtual HRESULT FlipVertical(bool on) = 0;
    virtual HRESULT ShowWhiteBalancePanel(bool show) = 0;
    virtual HRESULT SetTool(int kind) = 0;
    virtual HRESULT SetTextFont(const TextFormatInfo& format) = 0;
    virtual HRESULT SetHoverBorderColor(D2D1_COLOR_F color) = 0;
    virtual HRESULT SetVideoSize(int width, int height) = 0;
    virtual HRESULT EmptyRequest() = 0;

    // Annotations and files.
    virtual HRESULT Undo() = 0;
    virtual HRESULT Redo() = 0;
    virtual HRESULT EraseAll() = 0;
    virtual HRESULT CutSelection() = 0;
    virtual HRESULT CopySelection() = 0;
    virtual HRESULT Snapshot(const std::wstring& folder, int mode) = 0;
    virtual HRESULT ImportPictures(const std::wstring& path) = 0;
    virtual HRESULT ExportCanvas(const std::wstring& path) = 0;
    virtual HRESULT ImportBackground(const std::wstring& path) = 0;

    // Camera controls (the live engine drives the camera; the others ignore them).
    virtual HRESULT SetBrightness(int permille) = 0;
    virtual HRESULT SetAutoFocus(bool on) = 0;

    // Posts one notification to the engine's notify window.
    virtual HRESULT Notify(int code, LPARAM lParam) = 0;

    // The renderer.
    virtual void SetFullScreen(BOOL fullScreen) = 0;
    virtual void SetCameraOpen(bool open) = 0;
    // Releases a freeze without a tip (the Freeze button is reset by a notification).
    virtual void ClearFreeze() = 0;

    // ---- The live engine ----
    virtual HRESULT OpenCamera(int /*videoIndex*/, int /*audioIndex*/) { return E_NOTIMPL; }
    virtual HRESULT SetPowerLineFrequency(int /*value*/) { return E_NOTIMPL; }
    virtual HRESULT StartRecord(const std::wstring& /*folder*/, int /*quality*/) { return E_NOTIMPL; }
    virtual HRESULT StopRecord() { return E_NOTIMPL; }
    virtual HRESULT OpenAudioDevice(int /*index*/, int /*mode*/) { return E_NOTIMPL; }
    // The microphone, which reads on when the camera closes: its reader holds the engine.
    virtual HRESULT CloseAudioDevice() { return E_NOTIMPL; }
    virtual HRESULT ReleaseReaderCallbacks() { return E_NOTIMPL; }

    // ---- The playback engine ----
    virtual HRESULT Open(const std::wstring& /*path*/) { return E_NOTIMPL; }
    virtual HRESULT Play() { return E_NOTIMPL; }
    virtual HRESULT Pause() { return E_NOTIMPL; }
    virtual HRESULT Stop() { return E_NOTIMPL; }
    virtual HRESULT Seek(int /*phase*/, LPARAM /*position*/) { return E_NOTIMPL; }
    virtual HRESULT SetVolume(LPARAM /*volume*/) { return E_NOTIMPL; }
};

// Makes the three engines, each drawing into `videoWindow` and reporting to `notifyWindow`.
struct PreviewEngineFactory {
    HRESULT (*createDrawing)(HWND videoWindow, HWND notifyWindow, std::unique_ptr<PreviewEngine>* out);
    HRESULT (*createPlayback)(HWND videoWindow, HWND notifyWindow, std::unique_ptr<PreviewEngine>* out);
    HRESULT (*createLive)(HWND videoWindow, HWND notifyWindow, std::unique_ptr<PreviewEngine>* out);
};

// The program's engines.
PreviewEngineFactory DefaultPreviewEngineFactory();
// Installs `factory` for every preview window made afterwards; returns the one it replaces.
PreviewEngineFactory ReplacePreviewEngineFactory(const PreviewEngineFactory& factory);
PreviewEngineFactory CurrentPreviewEngineFactory();
