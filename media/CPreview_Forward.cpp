// The operations through which the preview window drives an engine's renderer. Each passes its
// arguments on unchanged; where the renderer's operation returns nothing, or the preview window
// has no use for its result, the forwarder answers S_OK.

#include "media/CPreview.h"

// Whole degrees go on unchecked as a float; which angles are accepted is up to SetRotation.
HRESULT CPreview::Rotate(int degrees) {
    return m_drawDevice.SetRotation(static_cast<float>(degrees));
}

// Acts on the renderer even when the camera has its own zoom: unlike ZoomIn and ZoomOut, it does
// not look at m_hardwareZoom.
HRESULT CPreview::SetZoom(float factor) {
    return m_drawDevice.SetZoom(factor);
}

HRESULT CPreview::SetFillColor(const D2D1_COLOR_F* colour) {
    return m_drawDevice.SetFillColor(colour);
}

HRESULT CPreview::SetLineColor(const D2D1_COLOR_F* colour) {
    return m_drawDevice.SetLineColor(colour);
}

HRESULT CPreview::SetStrokeWidth(int width) {
    return m_drawDevice.SetStrokeWidth(static_cast<float>(width));
}

HRESULT CPreview::FlipHorizontal(bool on) {
    return m_drawDevice.SetFlipHorizontal(on);
}

HRESULT CPreview::FlipVertical(bool on) {
    return m_drawDevice.SetFlipVertical(on);
}

HRESULT CPreview::ShowWhiteBalancePanel(bool show) {
    return m_drawDevice.ShowWhiteBalancePanel(show);
}

HRESULT CPreview::Snapshot(std::wstring folder, int mode) {
    return m_drawDevice.SaveSnapshot(folder, mode);
}

HRESULT CPreview::ImportBackground(std::wstring path) {
    // The result is ignored, so the picture is opened even if closing failed. With the base Close,
    // RecordStopped is posted before the picture opens, and zooming afterwards is digital.
    Close(); // the engine's own: the live engine closes its camera here
    return m_drawDevice.OpenPicture(path);
}

// Leaves the source open, where ImportBackground closes it first.
HRESULT CPreview::ImportPictures(std::wstring path) {
    return m_drawDevice.ImportPicture(path);
}

HRESULT CPreview::ExportCanvas(std::wstring path) {
    return m_drawDevice.ExportPicture(path);
}

HRESULT CPreview::Freeze(bool on) {
    return m_drawDevice.SetFreeze(on);
}

HRESULT CPreview::OnStylusDown(float x, float y, std::wstring cursorName) {
    return m_drawDevice.OnStylusDown(x, y, cursorName);
}

HRESULT CPreview::OnStylusPackets(float x, float y, std::wstring cursorName) {
    return m_drawDevice.OnStylusMove(x, y, cursorName);
}

HRESULT CPreview::OnStylusUp(float x, float y, std::wstring cursorName) {
    return m_drawDevice.OnStylusUp(x, y, cursorName);
}

// The position is dropped because the renderer's operation takes none.
HRESULT CPreview::OnMouseEnter(float, float) {
    return m_drawDevice.OnMouseEnter();
}

HRESULT CPreview::OnMouseLeave() {
    return m_drawDevice.OnMouseLeave();
}

HRESULT CPreview::OnLButtonDown(float x, float y) {
    m_drawDevice.OnMouseDown(x, y);
    return S_OK;
}

HRESULT CPreview::OnLButtonUp(float x, float y) {
    m_drawDevice.OnMouseUp(x, y);
    return S_OK;
}

HRESULT CPreview::OnMouseMove(float x, float y) {
    m_drawDevice.OnMouseMove(x, y);
    return S_OK;
}

HRESULT CPreview::OnTextMenuCommand(int id) {
    m_drawDevice.OnEditCommand(static_cast<UINT>(id));
    return S_OK;
}

HRESULT CPreview::OnContextMenu(int x, int y) {
    m_drawDevice.OnContextMenu(x, y);
    return S_OK;
}

// The key data is dropped, so one call hands on one character whatever repeat count it holds.
HRESULT CPreview::OnChar(WPARAM character, LPARAM) {
    return m_drawDevice.OnChar(static_cast<UINT32>(character));
}

HRESULT CPreview::OnKeyDown(WPARAM key) {
    return m_drawDevice.OnKeyDown(static_cast<UINT>(key));
}

// Succeeds without touching the renderer or the engine's state.
HRESULT CPreview::EmptyRequest() {
    return S_OK;
}

HRESULT CPreview::Undo() {
    m_drawDevice.Undo();
    return S_OK;
}

HRESULT CPreview::Redo() {
    m_drawDevice.Redo();
    return S_OK;
}

// The kind is not checked here, and S_OK does not tell whether the renderer took it.
HRESULT CPreview::SetTool(int kind) {
    m_drawDevice.SetTool(kind);
    return S_OK;
}

HRESULT CPreview::EraseAll() {
    m_drawDevice.Clear();
    return S_OK;
}

// S_OK comes back with or without a selection, so callers cannot learn from it whether a copy was
// made.
HRESULT CPreview::CopySelection() {
    m_drawDevice.CreateFromSelection();
    return S_OK;
}

HRESULT CPreview::CutSelection() {
    m_drawDevice.CutSelection();
    return S_OK;
}

// The pointers go to the renderer unchecked. The points, kind and image path it gives match
// parameters of ImportDrawingState, which also needs a tool and the source size from the caller.
HRESULT CPreview::ExportDrawingState(std::vector<D2D1_POINT_2F>* points, int* kind, std::wstring* imagePath) {
    return m_drawDevice.GetCurrentOperation(points, kind, imagePath);
}

HRESULT CPreview::ImportDrawingState(std::vector<D2D1_POINT_2F> points, int kind, int tool, std::wstring imagePath,
                                     int sourceWidth, int sourceHeight) {
    // The by-value parameters are this call's own, so moving them spares a second copy of the
    // points and the path.
    return m_drawDevice.ContinueOperation(std::move(points), kind, tool, std::move(imagePath), sourceWidth,
                                          sourceHeight);
}

HRESULT CPreview::SetTextFont(TextFormatInfo info) {
    return m_drawDevice.SetTextFormat(info);
}

// The colour becomes the renderer's page colour, the name SetActive also uses for the colour it
// passes; SetCanvasBackground sets a separate one.
HRESULT CPreview::SetHoverBorderColor(D2D1_COLOR_F colour) {
    return m_drawDevice.SetPageColor(colour);
}

HRESULT CPreview::SetCanvasBackground(D2D1_COLOR_F colour) {
    return m_drawDevice.SetBackgroundColor(colour);
}
