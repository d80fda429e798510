#pragma once
// DrawDevice: the renderer of one work area. It shows 32-bit frames (camera or playback) or an
// opened picture scaled into a canvas, keeps the annotation layer over them and posts its
// events to the work-area window. Each engine embeds one; it is not reference counted.
//
// Three sizes are kept apart: the frame size (pixels of the incoming frames), the canvas size
// (the drawing surface of the annotations, of the frame's aspect ratio, normally 1920 wide)
// and the window's client size (pixels, or DIPs after dividing by the target's DPI / 96).
//
// The class is spread over files by concern, with this one header:
//   DrawDevice.cpp               construction from the settings, the Direct2D device, events
//   DrawDevice_Layout.cpp        the canvas layout and its deferred re-layout
//   DrawDevice_Frame.cpp         frame drawing, repaint and lost-target recovery
//   DrawDevice_View.cpp          zoom, rotation, flips, freeze, colours, tips and the toolbar overlay
//   DrawDevice_Input.cpp         pointer input and the drawing tools
//   DrawDevice_Undo.cpp          undo, redo, drawing settings and annotation transfer
//   DrawDevice_Files.cpp         snapshots, picture files and selection pictures
//   DrawDevice_Compose.cpp       the composed output frames for recording
//   DrawDevice_WhiteBalance.cpp  the white-balance panel
//
// Threads: the user-interface thread (input, timers, mode switches, size changes), the media
// threads that deliver frames, the recorder thread and the deferred re-layout thread. m_lock is
// re-entrant for its owner. Drawing, repaint and re-layout run entirely under it; the view
// setters store single 32-bit values without it and the drawing reads them under it.

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <strmif.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/DrawingLayer.h"
#include "drawing/EngineNotification.h"
#include "drawing/IDrawGeometryOperation.h"
#include "drawing/ITextEditorNotify.h"
#include "drawing/TextEditor.h"
#include "drawing/TextFormatInfo.h"
#include "drawing/TextRenderTarget.h"
#include "drawing/TipInfo.h"
#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"

// The events a renderer posts to its window are the program's engine notifications: command 144
// with the event in the high word.
namespace RendererEvent = EngineNotification;

// The letterbox of `source` centred in `destination`, keeping the source's aspect ratio.
RECT LetterBoxRect(const RECT& source, const RECT& destination);

class DrawDevice : public ITextEditorNotify {
public:
    DrawDevice();
    ~DrawDevice() override;
    DrawDevice(const DrawDevice&) = delete;
    DrawDevice& operator=(const DrawDevice&) = delete;

    // Core (DrawDevice.cpp).
    HRESULT CreateDevice(HWND window);
    HRESULT SetVideoSubtype(const GUID& subtype);
    HRESULT SetFrameSize(UINT32 width, UINT32 height);
    void SetCameraOpen(BOOL open);
    HRESULT OnResize(int, int);
    void ReleaseBitmaps();
    // Drops every resource made on the window target: the target, its brushes, the canvas
    // target and every bitmap made for it (shown, frozen and opened pictures, the selection,
    // the white-balance panel's), so that none of them is drawn on a later target.
    HRESULT ReleaseDeviceResources();
    void PostEvent(WORD code, LPARAM lParam);
    // Posts `Event` with its payload.
    template <WORD Event> void PostEvent(typename EngineNotification::Payload<Event>::Type value) {
        PostEvent(Event, EngineNotification::Pack<Event>(value));
    }
    HRESULT SetEditorDrawingEffect(IDWriteTextLayout* layout);
    HRESULT RenderLayer(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** out, float scale);
    // Frames and repaints are drawn only while active; leaving the active state also stops
    // this renderer's timers, so a hidden work area never drives the window.
    void SetActiveState(bool active);

    // Canvas layout (DrawDevice_Layout.cpp).
    void Relayout(BOOL force);
    HRESULT ShrinkCanvas(UINT32 clientWidth, UINT32 clientHeight);

    // Frame drawing and repaint (DrawDevice_Frame.cpp). `bits` are top-down 32-bit pixels
    // of the current frame size, `stride` bytes apart (at least the frame width × 4).
    HRESULT DrawFrame(const BYTE* bits, LONG stride, int, int);
    HRESULT Redraw();
    // Set, and left set, once a frame has been drawn and shown in the window.
    HANDLE FrameShownEvent() const { return m_frameShown.Get(); }
    HRESULT ComposeCanvas(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** out);
    HRESULT DrawHandle(ID2D1RenderTarget* target, float x, float y);

    // View transforms, freeze, colours and tips (DrawDevice_View.cpp).
    HRESULT SetFreeze(BOOL frozen);
    // Ends a freeze without a tip (the caller resets the Freeze button itself).
    void ReleaseFreezeWithoutTip();
    HRESULT SetFlipHorizontal(BOOL flip);
    HRESULT SetFlipVertical(BOOL flip);
    HRESULT SetRotation(float degrees);
    HRESULT SetZoom(float zoom);
    HRESULT ZoomIn(BOOL start);
    HRESULT ZoomOut(BOOL start);
    void SetFullScreen(BOOL fullScreen);
    HRESULT SetBackgroundColor(D2D1_COLOR_F color);
    HRESULT SetPageColor(D2D1_COLOR_F color);

    // The toolbar overlay, driven by the pointer input. Positions are window pixels.
    // A pointer move shows the overlay and restarts its hide timer.
    void ShowOverlay();
    // Hover and drag over the overlay button; true while the pointer is over it, when the
    // input must not reach the annotations.
    bool TrackOverlayPointer(float x, float y, bool buttonDown);
    bool PressOverlay(float x, float y);
    bool ReleaseOverlay(float x, float y);

    // The size of the latest frame copy, which is the size its pixels were made with.
    UINT32 GetFrameCopyWidth() const { return m_frameCopyWidth; }
    UINT32 GetFrameCopyHeight() const { return m_frameCopyHeight; }

    // ITextEditorNotify (pointer input).
    HRESULT OnTextLayoutChanged(int left, int top, int width, int height) override;

    // Direct2D calls that tests must be able to steer (a bitmap too large, a lost device).
    struct Seams {
        HRESULT (*createFrameBitmap)
        (ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* bits, UINT32 pitch,
         const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** out);
        HRESULT (*endDraw)(ID2D1RenderTarget* target);
    };
    static Seams DefaultSeams();
    // Installs `seams` for every renderer and returns those it replaces.
    static Seams ReplaceSeams(const Seams& seams);

    // ---- Pointer input and tools (DrawDevice_Input.cpp) ----
    // Positions are window DIPs (the units of the letterbox); they are clamped to the frame
    // and converted to canvas pixels. Every handler changes the annotation in progress under
    // m_lock: the stylus arrives on its own thread and the frame path draws that annotation.
    HRESULT OnStylusDown(float x, float y, const std::wstring& cursorName);
    HRESULT OnStylusMove(float x, float y, const std::wstring& cursorName);
    HRESULT OnStylusUp(float x, float y, const std::wstring& cursorName);
    HRESULT OnMouseDown(float x, float y);
    HRESULT OnMouseMove(float x, float y);
    HRESULT OnMouseUp(float x, float y);
    HRESULT OnMouseEnter();
    HRESULT OnMouseLeave();
    HRESULT OnContextMenu(int screenX, int screenY);
    HRESULT OnEditCommand(UINT id);
    HRESULT OnChar(UINT32 character);
    HRESULT OnKeyDown(UINT virtualKey);
    HRESULT SetTool(int kind);
    HRESULT CaptureSelection(ID2D1Bitmap** out);
    HRESULT RenderCurrentAnnotation(ID2D1Bitmap** out, float x1, float y1, float x2, float y2);
    HRESULT CopyRegion(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** out, ID2D1Bitmap* source);

    // ---- Undo, redo, drawing settings and annotation transfer (DrawDevice_Undo.cpp) ----
    HRESULT Undo();
    HRESULT Redo();
    HRESULT Clear();
    HRESULT SetFillColor(const D2D1_COLOR_F* color);
    HRESULT SetLineColor(const D2D1_COLOR_F* color);
    HRESULT SetStrokeWidth(float width);
    HRESULT SetTextFormat(TextFormatInfo info);
    HRESULT Activate(BOOL active, const D2D1_COLOR_F* pageColor, BOOL dropPictures);
    HRESULT GetCurrentOperation(std::vector<D2D1_POINT_2F>* points, int* kind, std::wstring* imagePath);
    HRESULT ContinueOperation(std::vector<D2D1_POINT_2F> points, int kind, int tool, std::wstring imagePath,
                              int sourceWidth, int sourceHeight);

    // ---- Snapshots, picture files and selection pictures (DrawDevice_Files.cpp) ----
    // `mode`: 0 live, 1 playback, 2 drawing board. Files are written whole or not at all.
    // SaveSnapshot writes nothing and returns kSnapshotNoPicture (drawing/SnapshotResult.h) in the
    // live and playback modes while there is neither a frame nor an opened picture.
    HRESULT SaveSnapshot(std::wstring folder, int mode);
    HRESULT OpenPicture(std::wstring path);
    HRESULT ImportPicture(std::wstring path);
    HRESULT ExportPicture(std::wstring path);
    HRESULT WriteSelectionPicture(std::wstring path);
    void CreateFromSelection();
    void CutSelection();
    // The local time of the time-stamped file names; tests fix it. Returns the one replaced.
    using LocalTimeSource = void(WINAPI*)(LPSYSTEMTIME);
    static LocalTimeSource ReplaceLocalTimeSource(LocalTimeSource source);
    // The full path of the last snapshot written.
    const std::wstring& GetLastSnapshotPath() const { return m_lastSnapshotPath; }

    // ---- Composed output frames for recording (DrawDevice_Compose.cpp) ----
    HRESULT SetOutputSize(UINT32 width, UINT32 height);
    // The output size now: the last one set, or the frame size after a canvas rebuild.
    void GetOutputSize(UINT32* width, UINT32* height);
    // Top-down premultiplied BGRA of the output size, valid until the next call; null for a
    // 0 × 0 output or when no buffer could be allocated (*width and *height still say the size).
    BYTE* ComposeOutputFrame(int* width, int* height);
    HRESULT SetOutputFlip(BOOL horizontal, BOOL vertical);

    // ---- White-balance panel (DrawDevice_WhiteBalance.cpp) ----
    // The live engine hands in the camera's amplifier source; the panel takes one counted
    // reference when it is shown and drops it when the camera closes.
    using VideoProcAmpSource = int (*)(IAMVideoProcAmp** out);
    void SetVideoProcAmpSource(VideoProcAmpSource source) { m_wbSource = source; }
    HRESULT ShowWhiteBalancePanel(BOOL show);
    void LayoutWhiteBalancePanel();
    HRESULT RefreshWhiteBalanceValue();
    BOOL HitTestWhiteBalanceSlider(float x, float y);
    BOOL HitTestWhiteBalanceCheckbox(float x, float y);
    BOOL HitTestWhiteBalancePanel(float x, float y);
    // Drawn by the frame path and the repaint on the window target, under m_lock.
    void DrawWhiteBalancePanel();
    void CreateWhiteBalanceResources();
    void ReleaseWhiteBalanceResources();
    // Drops the amplifier (the camera closed).
    void ReleaseWhiteBalanceControl();

private:
    // Stores a freeze and the picture it holds (m_lock).
    void StoreFreeze(BOOL frozen);
    friend class DrawDeviceTestAccess;
    friend struct LayoutScheduler;
    friend struct ViewTimers;

    // Layout helpers.
    // True while a re-layout pass runs on any renderer of the process.
    static bool LayoutPassRunning();
    // Drops this renderer from the deferred re-layout and waits while that pass runs on it,
    // answering the messages sent to this thread meanwhile.
    void CancelDeferredLayout();
    void ComputeLetterbox(float* dpiX, float* dpiY, UINT32* clientWidth, UINT32* clientHeight);
    void RelayoutPass(BOOL force);
    void AdaptOperations(BOOL force, UINT32 clientWidth, UINT32 clientHeight);
    void ApplyEditorFormat();

    // Frame helpers.
    void DrawPageAndFrame(ID2D1Bitmap* frame, BOOL flipH, BOOL flipV, BOOL outFlipH, BOOL outFlipV, float zoom,
                          float rotation);
    // `base` followed by the flips, output flips, zoom and rotation about `centre`: the one
    // view transform of the window, the snapshot and the composed output.
    static D2D1_MATRIX_3X2_F ViewTransform(const D2D1_MATRIX_3X2_F& base, D2D1_POINT_2F centre, BOOL flipH, BOOL flipV,
                                           BOOL outFlipH, BOOL outFlipV, float zoom, float rotation);
    void DrawDecorations();
    D2D1_RECT_F CanvasRectangle() const;
    HRESULT EnsureWindowTarget();
    void HandleEndDraw(HRESULT hr);
    // Makes the window target and what was drawn with it again (after ReleaseDeviceResources):
    // the canvas, the annotations' resources, the shown and frozen pictures from their pixels,
    // the opened picture from its file and the white-balance panel's resources.
    HRESULT RebuildDeviceResources();
    HRESULT MakeFrameBitmap(const BYTE* bits, UINT32 width, UINT32 height, LONG stride);

    // View helpers.
    void PostTip(const wchar_t* labelKey, const std::wstring& value, const wchar_t* icon, int iconNumber);
    void OnZoomTick(bool zoomIn);
    void OnOverlayTick();
    void StopTimers();
    bool OverOverlayButton(float x, float y) const;
    void SetOverlayAlpha(float alpha);

    UINT32 m_canvasWidth = 1920, m_canvasHeight = 1080; // guarded by m_lock
    UINT32 m_frameWidth = 1920, m_frameHeight = 1080;   // guarded by m_lock
    UINT32 m_outputWidth = 0, m_outputHeight = 0;       // guarded by m_lock
    int m_frozen = 0;                                   // written by the UI thread
    // The pixels of the frozen picture, to show it again on a new window target.
    std::unique_ptr<BYTE[]> m_pFrozenPixels;          // guarded by m_lock
    UINT32 m_frozenWidth = 0, m_frozenHeight = 0;     // guarded by m_lock
    bool m_rebuilding = false;                        // guarded by m_lock
    std::wstring m_openedPicturePath;                 // guarded by m_lock
    HWND m_hwnd = nullptr;
    UINT32 m_bitmapFrameWidth = 0, m_bitmapFrameHeight = 0;     // guarded by m_lock
    UINT32 m_lastCanvasWidth = 0, m_lastCanvasHeight = 0;       // guarded by m_lock
    UINT32 m_canvasBaseWidth = 1920, m_canvasBaseHeight = 1080; // guarded by m_lock
    RECT m_destRect = {};                                       // letterbox in DIPs
    std::unique_ptr<BYTE[]> m_pOutputPixels;                    // guarded by m_lock
    UINT32 m_outputPixelsBytes = 0;
    std::unique_ptr<BYTE[]> m_pScaledFrame; // guarded by m_lock
    UINT32 m_scaledFrameBytes = 0;
    std::unique_ptr<BYTE[]> m_pFrameCopy; // guarded by m_lock
    UINT32 m_frameCopyBytes = 0;
    UINT32 m_frameCopyWidth = 0, m_frameCopyHeight = 0; // guarded by m_lock
    BOOL m_mouseDown = FALSE;
    BOOL m_stylusDown = FALSE;
    BOOL m_cameraOpen = FALSE;
    BOOL m_pointerInside = FALSE;
    int m_selectionPictureReady = 0;

    UniqueKernelHandle m_frameShown{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    // Direct2D, DirectWrite and WIC resources; all guarded by m_lock once the device exists.
    ComPointer<ID2D1Factory> m_pD2DFactory;
    ComPointer<ID2D1HwndRenderTarget> m_pRenderTarget;
    ComPointer<ID2D1SolidColorBrush> m_pWhiteBrush;
    ComPointer<ID2D1SolidColorBrush> m_pPageBrush;
    ComPointer<ID2D1SolidColorBrush> m_pOverlayBrush;
    ComPointer<ID2D1StrokeStyle> m_pDashStrokeStyle;
    ComPointer<ID2D1Bitmap> m_pFrameBitmap;
    ComPointer<ID2D1Bitmap> m_pShownFrameBitmap;
    ComPointer<ID2D1Bitmap> m_pCanvasBitmap;
    ComPointer<IWICBitmap> m_pWicBitmap;
    ComPointer<IWICBitmap> m_pOutputWicBitmap;
    ComPointer<IWICImagingFactory> m_pWICFactory;
    ComPointer<ID2D1Bitmap> m_pImportBitmap;
    ComPointer<ID2D1Bitmap> m_pFrozenBitmap;
    ComPointer<ID2D1Bitmap> m_pSelectionBitmap;
    ComPointer<ID2D1Bitmap> m_pSelectionBitmap2;
    ComPointer<ID2D1Bitmap> m_pPictureSoftwareBitmap;
    ComPointer<ID2D1Bitmap> m_pPictureBitmap;
    ComPointer<ID2D1Bitmap> m_pToolbarImage;
    ComPointer<ID2D1RenderTarget> m_pWicDRT;
    ComPointer<ID2D1RenderTarget> m_pOutputWicRT;
    ComPointer<ID2D1BitmapRenderTarget> m_pOutputRT;
    ComPointer<ID2D1BitmapRenderTarget> m_pHwndCRT;
    ComPointer<ID2D1BitmapRenderTarget> m_pWicCRT;

    int m_barsShown = 1;
    int m_fullScreen = 0;
    int m_overlayHover = 0;
    float m_canvasScale = 1.0f;  // canvas pixels per window DIP
    float m_pointerScale = 1.0f; // the same ratio, for pointer positions
    float m_rescaleX = 1.0f, m_rescaleY = 1.0f;
    float m_frameScale = 1.0f;
    float m_outputScale = 1.0f;
    D2D1_POINT_2F m_pointerPosition = {}, m_dragOrigin = {}, m_selectionEnd = {}, m_selectionStart = {};
    std::vector<D2D1_POINT_2F> m_points, m_boundingPoints, m_selectionPoints;
    D2D1_COLOR_F m_lineColor = {0.0f, 0.0f, 1.0f, 1.0f};
    D2D1_COLOR_F m_fillColor = {1.0f, 182.0f / 255.0f, 193.0f / 255.0f, 1.0f};
    D2D1_COLOR_F m_backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    D2D1_COLOR_F m_pageColor = {0.0f, 0.0f, 0.0f, 1.0f};
    ComPointer<IDWriteFactory> m_pDWriteFactory;
    ComPointer<IDWriteTextFormat> m_pLabelFormat;
    ComPointer<IDrawGeometryOperation> m_currentOperation;
    std::vector<ComPointer<IDrawGeometryOperation>> m_redoList;
    int m_tool = 0, m_cursorTool = 0, m_operationKind = 0;
    CCritSec m_lock;
    // What the pointer does with the annotation in progress.
    enum OperationState : int {
        OperationIdle = 0,
        OperationMovingOrResizing = 1, // the press hit the annotation or one of its handles
        OperationDrawing = 2,          // a new annotation (or an imported picture) follows the pointer
        OperationEditingText = 3,      // the press went into the text box's editor
    };
    OperationState m_operationState = OperationIdle;
    DrawingLayer m_drawingLayer;
    BOOL m_flipHorizontal = FALSE, m_flipVertical = FALSE;
    BOOL m_outputFlipHorizontal = FALSE, m_outputFlipVertical = FALSE;
    float m_rotation = 0.0f;
    float m_zoom = 1.0f;
    // The view values as last drawn by the frame path; the repaint draws with them.
    BOOL m_shownFlipHorizontal = FALSE, m_shownFlipVertical = FALSE; // guarded by m_lock
    BOOL m_shownOutputFlipHorizontal = FALSE, m_shownOutputFlipVertical = FALSE;
    int m_whiteBalancePanelShown = 0;
    float m_shownRotation = 0.0f, m_shownZoom = 1.0f; // guarded by m_lock
    float m_strokeWidth = 15.0f;
    float m_fontSize = 48.0f;
    std::wstring m_fontFace = L"Calibri";
    bool m_active = false;
    TextFormatInfo m_textFormat = {};
    int m_overlayTicks = 0;
    UINT_PTR m_overlayTimer = 0, m_zoomOutTimer = 0, m_zoomInTimer = 0; // UI thread only
    bool m_overlayVisible = true;
    float m_overlayOpacity = 1.0f;
    // Set on the window's thread and the stylus's, copied by the receiver on its own: the
    // record is set and copied whole under its own lock, never under m_lock.
    EngineNotification::PostedTip m_tip;
    EngineNotification::PostedText m_canvasTipText; // posted with the canvas tool-tip events
    ComPointer<TextEditor> m_pTextEditor;
    ComPointer<TextRenderTarget> m_pTextRenderTarget;
    std::wstring m_picturePath;

    // ---- Pointer input and tools ----
    friend class DrawDeviceToolsAccess;
    HRESULT CommitAnnotation(IDrawGeometryOperation* annotation, BOOL clearRedo);
    HRESULT StartAnnotation(float cx, float cy);
    bool TryEditCurrent(float cx, float cy);
    void UpdateHoverCursor(float cx, float cy);
    D2D1_POINT_2F ToCanvasPoint(float x, float y);
    void RefreshOperationCopies();
    void ShowToolCursor(int tool);
    // The cursor while an annotation of `kind` is drawn.
    void ShowDrawingCursor(int kind);
    // Moves the editor's text into the text box in progress and empties the editor.
    void TakeEditorText();
    // Places the editor inside the text box in progress, when there is one.
    void FitEditorToTextBox();
    void ClearRedoList();
    // The selection's corners differ: there is an area to copy, cut or clear.
    bool HasSelectedArea() const {
        return m_selectionStart.x != m_selectionEnd.x || m_selectionStart.y != m_selectionEnd.y;
    }
    HRESULT NewAnnotation(int kind, IDrawGeometryOperation** out);
    // The selected area from the canvas target and, for its file, from the software canvas.
    HRESULT CopySelectionPictures();

    // ---- Drawing settings ----
    // Sets the fill or the line colour of new annotations and of the one in progress, and
    // stores it in the settings.
    HRESULT SetShapeColor(const D2D1_COLOR_F* color, bool fill);

    // ---- Files ----
    HRESULT WritePictureFile(const std::wstring& path, IWICBitmap* bitmap, UINT32 width, UINT32 height, bool setSize,
                             bool jpegQuality);
    HRESULT MakeSoftwareTarget(UINT32 width, UINT32 height, float dpiX, float dpiY, IWICBitmap** bitmap,
                               ID2D1RenderTarget** target);
    bool MakeSelectionPictureFile(IDrawGeometryOperation* annotation);
    // The latest frame copy as a bitmap of `target`; the caller checks that there is one.
    HRESULT FrameCopyBitmap(ID2D1RenderTarget* target, ID2D1Bitmap** out);
    // ViewTransform with the current view values.
    D2D1_MATRIX_3X2_F OutputTransform(const D2D1_MATRIX_3X2_F& base, D2D1_POINT_2F centre) const;
    std::wstring m_lastSnapshotPath;

    // ---- White-balance panel (all on the user-interface thread but the drawing) ----
    struct WhiteBalancePanel {
        ComPointer<IAMVideoProcAmp> amp;
        long minimum = 0, maximum = 0, step = 0, defaultValue = 0, capsFlags = 0, value = 0, valueFlags = 0;
        int available = 0;
        int automatic = 0;
        float sliderWidth = 0.0f;
        D2D1_POINT_2F sliderStart = {}, sliderEnd = {}, thumb = {};
        D2D1_RECT_F panel = {}, slider = {}, checkbox = {}, label = {}, title = {};
        ComPointer<ID2D1RectangleGeometry> sliderGeometry, checkboxGeometry, panelGeometry;
        int onSlider = 0, onCheckbox = 0, overPanel = 0, steppingLeft = 0, steppingRight = 0;
        ComPointer<ID2D1Bitmap> background, checked, unchecked;
        ComPointer<ID2D1SolidColorBrush> thumbBrush, leftBrush, titleBrush, labelBrush;
        LONGLONG shownAt = 0;
        int lastHalfSecond = -1;
    };
    WhiteBalancePanel m_wb; // guarded by m_lock
    VideoProcAmpSource m_wbSource = nullptr;
    bool WhiteBalanceTakesInput() const;
    float ThumbXForValue(long value, bool truncate) const;
    void WriteWhiteBalanceValue();
    void WhiteBalancePress(float x, float y);
    void WhiteBalanceHover(float x, float y);
    void WhiteBalanceDrag(float x, float y);
    void WhiteBalanceRelease(float x, float y);
    void WhiteBalanceKey(UINT virtualKey);
};
