// The program's engines behind PreviewEngine: each call goes on unchanged to the engine or to
// its renderer.

#include "app/PreviewEngine.h"

#include <new>

#include "media/CPreview.h"
#include "media/DShowPlay.h"
#include "media/DShowPreview.h"

namespace {

// The calls every engine has, on a CPreview (the drawing board, or the base of the others).
// Holds one reference to the engine.
template <class Engine> class EngineAdapter : public PreviewEngine {
public:
    // Takes over the reference that Create handed out, without adding one, so the creator must not
    // release the engine once an adapter exists. The pointer must not be null: no call below
    // checks it.
    explicit EngineAdapter(Engine* engine) : m_engine(engine) {}
    // Gives that one reference back. The cast names CPreview's Release whatever Engine is, and the
    // engine lives on while something else, such as the microphone reader, still holds it.
    ~EngineAdapter() override { static_cast<CPreview*>(m_engine)->Release(); }

    HRESULT SetActive(bool active, const D2D1_COLOR_F* pageColor, bool dropPictures) override {
        return m_engine->SetActive(active, pageColor, dropPictures);
    }
    HRESULT SetCanvasBackground(D2D1_COLOR_F color) override { return m_engine->SetCanvasBackground(color); }
    HRESULT Redraw() override { return m_engine->Redraw(); }
    HRESULT Close() override { return m_engine->Close(); }
    // Replaces the interface's null default. The adapter neither duplicates nor closes the handle
    // it gets from the renderer.
    HANDLE FrameShownEvent() override { return m_engine->GetDrawDevice().FrameShownEvent(); }
    // Fills the state from two sources: points, kind and picture path from the engine, the frame
    // size from its renderer. The size is written even when the engine's export failed, so the
    // result code, not a non-zero size, tells whether the export worked. The state pointer must
    // not be null.
    HRESULT ExportDrawingState(DrawingState* state) override {
        HRESULT hr = m_engine->ExportDrawingState(&state->points, &state->kind, &state->imagePath);
        DrawDevice& renderer = m_engine->GetDrawDevice();
        state->sourceWidth = static_cast<int>(renderer.GetFrameCopyWidth());
        state->sourceHeight = static_cast<int>(renderer.GetFrameCopyHeight());
        return hr;
    }
    // Two numbers travel side by side here: state.kind belongs to the exported annotation, while
    // tool is the caller's choice for this engine. Both are plain ints, so the compiler would not
    // notice them being swapped.
    HRESULT ImportDrawingState(const DrawingState& state, int tool) override {
        return m_engine->ImportDrawingState(state.points, state.kind, tool, state.imagePath, state.sourceWidth,
                                            state.sourceHeight);
    }
    HRESULT OnLButtonDown(float x, float y) override { return m_engine->OnLButtonDown(x, y); }
    HRESULT OnLButtonUp(float x, float y) override { return m_engine->OnLButtonUp(x, y); }
    HRESULT OnMouseMove(float x, float y) override { return m_engine->OnMouseMove(x, y); }
    HRESULT OnMouseEnter(float x, float y) override { return m_engine->OnMouseEnter(x, y); }
    HRESULT OnMouseLeave() override { return m_engine->OnMouseLeave(); }
    HRESULT OnChar(WPARAM character, LPARAM flags) override { return m_engine->OnChar(character, flags); }
    HRESULT OnKeyDown(WPARAM key) override { return m_engine->OnKeyDown(key); }
    HRESULT OnContextMenu(int screenX, int screenY) override { return m_engine->OnContextMenu(screenX, screenY); }
    HRESULT OnStylusDown(float x, float y, const std::wstring& cursorName) override {
        return m_engine->OnStylusDown(x, y, cursorName);
    }
    HRESULT OnStylusPackets(float x, float y, const std::wstring& cursorName) override {
        return m_engine->OnStylusPackets(x, y, cursorName);
    }
    HRESULT OnStylusUp(float x, float y, const std::wstring& cursorName) override {
        return m_engine->OnStylusUp(x, y, cursorName);
    }
    HRESULT OnTextMenuCommand(int id) override { return m_engine->OnTextMenuCommand(id); }
    HRESULT Rotate(int degrees) override { return m_engine->Rotate(degrees); }
    HRESULT SetZoom(float factor) override { return m_engine->SetZoom(factor); }
    HRESULT ZoomIn(bool pressed) override { return m_engine->ZoomIn(pressed); }
    HRESULT ZoomOut(bool pressed) override { return m_engine->ZoomOut(pressed); }
    HRESULT SetFillColor(const D2D1_COLOR_F* color) override { return m_engine->SetFillColor(color); }
    HRESULT SetLineColor(const D2D1_COLOR_F* color) override { return m_engine->SetLineColor(color); }
    // The engine takes an int, so the fraction is cut off, not rounded: 2.75 becomes 2, and a
    // width between 0 and 1 becomes 0. Whole widths arrive exactly.
    HRESULT SetStrokeWidth(float width) override { return m_engine->SetStrokeWidth(static_cast<int>(width)); }
    HRESULT Freeze(bool on) override { return m_engine->Freeze(on); }
    HRESULT FlipHorizontal(bool on) override { return m_engine->FlipHorizontal(on); }
    HRESULT FlipVertical(bool on) override { return m_engine->FlipVertical(on); }
    HRESULT ShowWhiteBalancePanel(bool show) override { return m_engine->ShowWhiteBalancePanel(show); }
    HRESULT SetTool(int kind) override { return m_engine->SetTool(kind); }
    HRESULT SetTextFont(const TextFormatInfo& format) override { return m_engine->SetTextFont(format); }
    HRESULT SetHoverBorderColor(D2D1_COLOR_F color) override { return m_engine->SetHoverBorderColor(color); }
    HRESULT SetVideoSize(int width, int height) override { return m_engine->SetVideoSize(width, height); }
    HRESULT EmptyRequest() override { return m_engine->EmptyRequest(); }
    HRESULT Undo() override { return m_engine->Undo(); }
    HRESULT Redo() override { return m_engine->Redo(); }
    HRESULT EraseAll() override { return m_engine->EraseAll(); }
    HRESULT CutSelection() override { return m_engine->CutSelection(); }
    HRESULT CopySelection() override { return m_engine->CopySelection(); }
    HRESULT Snapshot(const std::wstring& folder, int mode) override { return m_engine->Snapshot(folder, mode); }
    HRESULT ImportPictures(const std::wstring& path) override { return m_engine->ImportPictures(path); }
    HRESULT ExportCanvas(const std::wstring& path) override { return m_engine->ExportCanvas(path); }
    HRESULT ImportBackground(const std::wstring& path) override { return m_engine->ImportBackground(path); }
    HRESULT SetBrightness(int permille) override { return m_engine->SetBrightness(permille); }
    HRESULT SetAutoFocus(bool on) override { return m_engine->SetAutoFocus(on); }
    HRESULT Notify(int code, LPARAM lParam) override { return m_engine->Notify(code, lParam); }
    // This call and the next two go straight to the renderer, past the engine's own methods, and
    // return nothing, so a caller gets no result code from them. ClearFreeze in particular does
    // not go through the engine's Freeze.
    void SetFullScreen(BOOL fullScreen) override { m_engine->GetDrawDevice().SetFullScreen(fullScreen); }
    void SetCameraOpen(bool open) override { m_engine->GetDrawDevice().SetCameraOpen(open); }
    void ClearFreeze() override { m_engine->GetDrawDevice().ReleaseFreezeWithoutTip(); }

protected:
    // Kept as the concrete type, not as CPreview, so that the derived adapters can reach the calls
    // only their engine has. It stands for one owned reference.
    Engine* m_engine;
};

// The live camera engine: the camera, the microphone and recording as well.
class LiveEngineAdapter : public EngineAdapter<DShowPreview> {
public:
    using EngineAdapter::EngineAdapter;
    // The overrides in this class replace the interface's E_NOTIMPL defaults, so the result now
    // comes from the engine itself.
    HRESULT OpenCamera(int videoIndex, int audioIndex) override { return m_engine->OpenCamera(videoIndex, audioIndex); }
    HRESULT SetPowerLineFrequency(int value) override { return m_engine->SetPowerLineFrequency(value); }
    HRESULT StartRecord(const std::wstring& folder, int quality) override {
        return m_engine->StartRecord(folder, quality);
    }
    HRESULT StopRecord() override { return m_engine->StopRecord(); }
    HRESULT OpenAudioDevice(int index, int mode) override { return m_engine->OpenAudioDevice(index, mode); }
    HRESULT CloseAudioDevice() override { return m_engine->CloseAudioDevice(); }
    HRESULT ReleaseReaderCallbacks() override { return m_engine->ReleaseReaderCallbacks(); }
};

// The playback engine: the transport as well.
class PlaybackEngineAdapter : public EngineAdapter<DShowPlay> {
public:
    using EngineAdapter::EngineAdapter;
    HRESULT Open(const std::wstring& path) override { return m_engine->Open(path); }
    HRESULT Play() override { return m_engine->Play(); }
    HRESULT Pause() override { return m_engine->Pause(); }
    HRESULT Stop() override { return m_engine->Stop(); }
    // LPARAM is 64 bits wide in a 64-bit build while int stays at 32, so a position must lie
    // within -2,147,483,648 to 2,147,483,647 to arrive unchanged.
    HRESULT Seek(int phase, LPARAM position) override { return m_engine->Seek(phase, static_cast<int>(position)); }
    // Narrowed in the same way as the seek position.
    HRESULT SetVolume(LPARAM volume) override { return m_engine->SetVolume(static_cast<int>(volume)); }
};

// Creates one engine and wraps it. Every instantiation has the signature of the factory's function
// pointers, so it can be stored there directly. When the creation fails, out keeps what it held
// before.
template <class Engine, class Adapter>
HRESULT MakeAdapter(HWND videoWindow, HWND notifyWindow, std::unique_ptr<PreviewEngine>* out) {
    Engine* engine = nullptr;
    HRESULT hr = Engine::Create(videoWindow, notifyWindow, &engine);
    // A success code without an engine counts as a failure too: S_OK with a null pointer becomes
    // E_FAIL, while a real error code passes through.
    if (FAILED(hr) || !engine)
        return FAILED(hr) ? hr : E_FAIL;
    // With nothrow, a failed allocation of the adapter shows as null instead of an exception, so
    // it can be reported as an HRESULT. Either way, reset destroys an engine that out held
    // earlier.
    out->reset(new (std::nothrow) Adapter(engine));
    if (!*out) {
        // No adapter exists whose destructor could do this, so the reference from Create is given
        // back here; without it the engine would leak.
        static_cast<CPreview*>(engine)->Release();
        return E_OUTOFMEMORY;
    }
    return hr;
}

} // namespace

PreviewEngineFactory DefaultPreviewEngineFactory() {
    // The order follows the struct's fields: drawing, playback, live. All three pointers have the
    // same type, so the compiler would accept a swapped pair; with the last two exchanged,
    // OpenCamera would reach a playback adapter and answer E_NOTIMPL.
    return {MakeAdapter<CPreview, EngineAdapter<CPreview>>, MakeAdapter<DShowPlay, PlaybackEngineAdapter>, MakeAdapter<DShowPreview, LiveEngineAdapter>};
}

