#pragma once
// RecordingEngine: a work-area engine that keeps a line for every call the preview window makes
// into it ("live.SetTool(5)"), in one log that the three engines of a test share, so tests
// see which engine was called, with what, and in which order.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/PreviewEngine.h"
#include "drawing/EngineNotification.h"

class EngineCallLog {
public:
    void Add(const std::string& line);
    std::vector<std::string> Take(); // the lines so far, clearing the log
    // The lines for which `keep` is false leave the log; the others stay.
    std::vector<std::string> TakeUnless(bool (*keep)(const std::string& line));
    std::vector<std::string> Lines();
    bool Contains(const std::string& line);

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines; // guarded by m_lock
};

class RecordingEngine : public PreviewEngine {
public:
    RecordingEngine(const char* name, EngineCallLog* log) : m_name(name), m_log(log) {}

    HRESULT startRecordResult = S_OK;
    HRESULT openCameraResult = S_OK;
    HRESULT snapshotResult = S_OK;
    // A copy of the record of the last tip notification, taken as it was notified.
    std::optional<TipInfo> lastTip;
    HRESULT openResult = S_OK; // of Open (playback)
    DrawingState exported; // handed out by ExportDrawingState
    // Close sets this event, then sends the engine notification "record stopped" to this
    // window, as a camera close that ends a recording does.
    HANDLE closeStarted = nullptr;
    HWND closeSendsTo = nullptr;
    // Handed out, not logged, as the event of the engine's first picture shown.
    HANDLE frameShown = nullptr;
    // When set, OpenCamera (once logged) waits until it is signalled, 30 s at most: a camera
    // whose open does not return.
    HANDLE openCameraGoOn = nullptr;

    HRESULT SetActive(bool active, const D2D1_COLOR_F* pageColor, bool dropPictures) override;
    HRESULT SetCanvasBackground(D2D1_COLOR_F color) override;
    HRESULT Redraw() override;
    HRESULT Close() override;
    HANDLE FrameShownEvent() override { return frameShown; }
    HRESULT ExportDrawingState(DrawingState* state) override;
    HRESULT ImportDrawingState(const DrawingState& state, int tool) override;
    HRESULT OnLButtonDown(float x, float y) override;
    HRESULT OnLButtonUp(float x, float y) override;
    HRESULT OnMouseMove(float x, float y) override;
    HRESULT OnMouseEnter(float x, float y) override;
    HRESULT OnMouseLeave() override;
    HRESULT OnChar(WPARAM character, LPARAM flags) override;
    HRESULT OnKeyDown(WPARAM key) override;
    HRESULT OnContextMenu(int screenX, int screenY) override;
    HRESULT OnStylusDown(float x, float y, const std::wstring& cursorName) override;
    HRESULT OnStylusPackets(float x, float y, const std::wstring& cursorName) override;
    HRESULT OnStylusUp(float x, float y, const std::wstring& cursorName) override;
    HRESULT OnTextMenuCommand(int id) override;
    HRESULT Rotate(int degrees) override;
    HRESULT SetZoom(float factor) override;
    HRESULT ZoomIn(bool pressed) override;
    HRESULT ZoomOut(bool pressed) override;
    HRESULT SetFillColor(const D2D1_COLOR_F* color) override;
    HRESULT SetLineColor(const D2D1_COLOR_F* color) override;
    HRESULT SetStrokeWidth(float width) override;
    HRESULT Freeze(bool on) override;
    HRESULT FlipHorizontal(bool on) override;
    HRESULT FlipVertical(bool on) override;
    HRESULT ShowWhiteBalancePanel(bool show) override;
    HRESULT SetTool(int kind) override;
    HRESULT SetTextFont(const TextFormatInfo& format) override;
    HRESULT SetHoverBorderColor(D2D1_COLOR_F color) override;
    HRESULT SetVideoSize(int width, int height) override;
    HRESULT EmptyRequest() override;
    HRESULT Undo() override;
    HRESULT Redo() override;
    HRESULT EraseAll() override;
    HRESULT CutSelection() override;
    HRESULT CopySelection() override;
    HRESULT Snapshot(const std::wstring& folder, int mode) override;
    HRESULT ImportPictures(const std::wstring& path) override;
    HRESULT ExportCanvas(const std::wstring& path) override;
    HRESULT ImportBackground(const std::wstring& path) override;
    HRESULT SetBrightness(int permille) override;
    HRESULT SetAutoFocus(bool on) override;
    HRESULT Notify(int code, LPARAM lParam) override;
    void SetFullScreen(BOOL fullScreen) override;
    void SetCameraOpen(bool open) override;
    void ClearFreeze() override;
    HRESULT OpenCamera(int videoIndex, int audioIndex) override;
    HRESULT SetPowerLineFrequency(int value) override;
    HRESULT StartRecord(const std::wstring& folder, int quality) override;
    HRESULT StopRecord() override;
    HRESULT OpenAudioDevice(int index, int mode) override;
    HRESULT CloseAudioDevice() override;
    HRESULT ReleaseReaderCallbacks() override;
    HRESULT Open(const std::wstring& path) override;
    HRESULT Play() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT Seek(int phase, LPARAM position) override;
    HRESULT SetVolume(LPARAM volume) override;

private:
    void Log(const std::string& call);

    std::string m_name;
    EngineCallLog* m_log;
};

// Text of a colour as the log writes it: "r,g,b,a" with two decimals.
std::string ColorText(const D2D1_COLOR_F& color);
std::string Narrow(const std::wstring& text);
