// Pointer, stylus and keyboard input: choosing the tool, starting annotations where the pointer
// goes down, feeding them points, moving and resizing the selected one by its handles, the text
// box with its editor, committing finished annotations and the pictures of a selection.
//
// Every handler that changes the annotation in progress, its point copies, the down flags or
// the text editor does so under m_lock: the stylus arrives on its own thread and the frame path
// draws the annotation in progress on the media thread.

#include <algorithm>
#include <cmath>

#include "drawing/AnnotationKind.h"
#include "drawing/DrawDevice.h"
#include "drawing/DrawGeometryOperation.h"
#include "foundation/Localization.h"
#include "foundation/SharedObject.h"

namespace {

// Cursors of the program's resources, one per tool; the others come from the annotations.
constexpr int kCursorArrowTool = 251;
constexpr int kCursorEllipse = 252;
constexpr int kCursorEraser = 253;
constexpr int kCursorLine = 254;
constexpr int kCursorPencil = 255;
constexpr int kCursorSelection = 256;
constexpr int kCursorRectangle = 257;
constexpr int kCursorText = 258;
constexpr int kCursorHandle = 263;

// A pencil stroke is committed once it has more points than this; the rest of it is dropped.
constexpr size_t kMaxPencilPoints = 10000;
// The stylus's own eraser ignores the stroke-width setting.
constexpr float kStylusEraserWidth = 50.0f;

// Id 0 and an icon that fails to load both end in the system arrow. Icons from LoadIconW are
// shared, so nothing is destroyed here.
void ShowIconCursor(int id) {
    HICON icon = id ? LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)) : nullptr;
    if (icon)
        SetCursor(icon);
    else
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))); // IDC_ARROW
}

// The comparison is exact. It tells a dragged shape from a plain click, whose first and last
// points are the same.
bool Differ(D2D1_POINT_2F a, D2D1_POINT_2F b) {
    return a.x != b.x || a.y != b.y;
}

bool IsPencilOrEraser(int kind) {
    return kind == AnnotationKind::Pencil || kind == AnnotationKind::Eraser;
}

// The top-left and bottom-right of two corners, whatever the drag direction.
void Normalize(D2D1_POINT_2F* p0, D2D1_POINT_2F* p1) {
    // The axes are swapped separately, so (300,50) and (100,200) become (100,50) and (300,200).
    if (p0->x > p1->x)
        std::swap(p0->x, p1->x);
    if (p0->y > p1->y)
        std::swap(p0->y, p1->y);
}

} // namespace

// ---- helpers ----

D2D1_POINT_2F DrawDevice::ToCanvasPoint(float x, float y) {
    // Points outside the destination rectangle are pulled to its nearest edge, so a drag that
    // leaves the canvas goes on along its border.
    const float left = static_cast<float>(m_destRect.left), top = static_cast<float>(m_destRect.top);
    const float right = static_cast<float>(m_destRect.right), bottom = static_cast<float>(m_destRect.bottom);
    if (x >= right)
        x = right;
    else if (x <= left)
        x = left;
    if (y >= bottom)
        y = bottom;
    else if (y <= top)
        y = top;
    // Two results come out of one point: m_pointerPosition keeps the window's origin for the
    // decorations, while the returned point is relative to the canvas. With a rectangle starting
    // at (80,60) and scale 2, (100,50) is clamped to (100,60), stored as (200,120) and returned as
    // (40,0).
    m_pointerPosition = D2D1::Point2F(x * m_pointerScale, y * m_pointerScale);
    return D2D1::Point2F((x - left) * m_pointerScale, (y - top) * m_pointerScale);
}

// With no annotation in progress the old copies stay, so the points of the last one can still be
// read after it has been committed or dropped.
void DrawDevice::RefreshOperationCopies() {
    if (!m_currentOperation)
        return;
    m_currentOperation->CopyBoundingPoints(&m_boundingPoints);
    m_currentOperation->CopyPoints(&m_points);
}

void DrawDevice::ShowToolCursor(int tool) {
    switch (tool) {
    case AnnotationKind::Pencil:
        ShowIconCursor(kCursorPencil);
        break;
    case AnnotationKind::Arrow:
        ShowIconCursor(kCursorArrowTool);
        break;
    case AnnotationKind::Eraser:
        ShowIconCursor(kCursorEraser);
        break;
    case AnnotationKind::Line:
        ShowIconCursor(kCursorLine);
        break;
    case AnnotationKind::Rectangle:
        ShowIconCursor(kCursorRectangle);
        break;
    case AnnotationKind::Ellipse:
        ShowIconCursor(kCursorEllipse);
        break;
    case AnnotationKind::TextBox:
        ShowIconCursor(kCursorText);
        break;
    case AnnotationKind::Selection:
        ShowIconCursor(kCursorSelection);
        break;
    default:
        ShowIconCursor(0);
        break;
    }
}

// Used when an annotation is started, whereas ShowToolCursor serves the hovering pointer. Shapes,
// text and selections share the handle cursor here.
void DrawDevice::ShowDrawingCursor(int kind) {
    if (kind == AnnotationKind::Pencil)
        ShowIconCursor(kCursorPencil);
    else if (kind == AnnotationKind::Eraser)
        ShowIconCursor(kCursorEraser);
    else
        ShowIconCursor(kCursorHandle);
}

// Both the editor and the annotation must exist; callers test them first. The text is read before
// Reset, and the call has to come before the commit so that the annotation goes into the layer
// with its text.
void DrawDevice::TakeEditorText() {
    std::wstring text;
    m_pTextEditor->GetText(&text);
    m_currentOperation->SetText(text);
    m_pTextEditor->Reset();
}

void DrawDevice::FitEditorToTextBox() {
    if (m_operationKind != AnnotationKind::TextBox || !m_currentOperation || !m_pTextEditor ||
        m_boundingPoints.size() <= 4)
        return;
    // Bounding points 0 and 4 are opposite corners; the editor sits inside the box's border.
    D2D1_POINT_2F p0 = m_boundingPoints[0], p1 = m_boundingPoints[4];
    Normalize(&p0, &p1);
    // The margin is 2 units on each side, times the canvas scale. At scale 2 a box from (100,100)
    // to (500,300) puts the editor at (104,104) with a size of 392x192.
    const float k = m_canvasScale;
    m_pTextEditor->SetRect(p0.x + 2 * k, p0.y + 2 * k, p1.x - p0.x - 4 * k, p1.y - p0.y - 4 * k, false);
}

void DrawDevice::ClearRedoList() {
    CritSecGuard guard(m_lock);
    m_redoList.clear();
    PostEvent<RendererEvent::RedoAvailable>(false);
}

// The new annotation takes the colours, stroke width and text format in force at this moment. On
// failure *out stays null.
HRESULT DrawDevice::NewAnnotation(int kind, IDrawGeometryOperation** out) {
    *out = nullptr;
    ComPointer<IDrawGeometryOperation> annotation;
    HRESULT hr = SharedObject<DrawGeometryOperation>::Create(annotation.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    annotation->SetKind(kind);
    annotation->SetLineColor(m_lineColor);
    annotation->SetFillColor(m_fillColor);
    annotation->SetStrokeWidth(m_strokeWidth);
    annotation->SetTextFormat(m_textFormat);
    return CopyToOut(out, annotation);
}

// Hands the annotation to the drawing layer but leaves m_currentOperation alone. Callers clear it
// afterwards, because ComposeCanvas draws both the layer and the annotation in progress and would
// otherwise draw it twice.
HRESULT DrawDevice::CommitAnnotation(IDrawGeometryOperation* annotation, BOOL clearRedo) {
    if (!annotation)
        return E_INVALIDARG;
    CritSecGuard guard(m_lock);
    // The window target is preferred and the canvas target stands in when there is none. The casts
    // give both branches one common type.
    ID2D1RenderTarget* target = m_pRenderTarget ? static_cast<ID2D1RenderTarget*>(m_pRenderTarget)
                                                : static_cast<ID2D1RenderTarget*>(m_pHwndCRT);
    // Finish comes before Add, so the layer receives the annotation in its final form.
    annotation->Finish(target);
    HRESULT hr = m_drawingLayer.Add(annotation, m_canvasScale);
    if (m_drawingLayer.GetCount() > 0)
        PostEvent<RendererEvent::UndoAvailable>(true);
    if (clearRedo)
        m_redoList.clear();
    // Posted whenever the list is empty, including when clearRedo was false and there was nothing
    // in it to begin with.
    if (m_redoList.empty())
        PostEvent<RendererEvent::RedoAvailable>(false);
    return hr;
}

HRESULT DrawDevice::StartAnnotation(float cx, float cy) {
    // The old annotation is let go first, so a failed creation leaves none in progress.
    m_currentOperation = nullptr;
    ComPointer<IDrawGeometryOperation> annotation;
    HRESULT hr = NewAnnotation(m_tool, annotation.ReleaseAndGetAddressOf());
    ShowDrawingCursor(m_tool);
    if (FAILED(hr))
        return hr;
    // No handles yet: they are built once the shape has its size.
    annotation->SetScale(m_pointerScale, nullptr);
    if (m_pHwndCRT) {
        // The same point goes in twice, as start and as end. A press without a move therefore
        // leaves the two equal, and Differ later treats the shape as having no size.
        annotation->AddPoint(m_pHwndCRT, cx, cy);
        annotation->AddPoint(m_pHwndCRT, cx, cy);
    }
    m_currentOperation = annotation;
    // The copies are read from m_currentOperation, so it has to be set first.
    RefreshOperationCopies();
    ApplyEditorFormat();
    m_operationState = OperationDrawing;
    // Cutting and creating stay off until OnMouseUp finds a shape with a size.
    PostEvent<RendererEvent::CutAvailable>(false);
    PostEvent<RendererEvent::CreateAvailable>(false);
    return S_OK;
}

// Decides what a press means for the annotation in progress. True means the press is used up: it
// grabbed the annotation, went into the text, or closed a text box. False lets OnMouseDown start
// something new with the same press.
bool DrawDevice::TryEditCurrent(float cx, float cy) {
    if (!m_currentOperation || !m_pHwndCRT)
        return false;
    // The annotation is tested before the editor, so a hit on the box itself moves or resizes it
    // and does not place the caret.
    if (m_currentOperation->HitTest(m_pHwndCRT, cx, cy, TRUE) == 1) {
        m_operationState = OperationMovingOrResizing;
        return true;
    }
    if (m_operationKind == AnnotationKind::TextBox && m_pTextEditor && m_pTextEditor->HitTest(cx, cy)) {
        m_operationState = OperationEditingText;
        m_pTextEditor->OnMousePress(WM_LBUTTONDOWN, cx, cy);
        return true;
    }

    // The press is outside: the annotation is finished.
    m_currentOperation->ShowHandles(FALSE);
    m_currentOperation->CopyPoints(&m_points);
    // The text has to be taken over before the commit below, since the editor is emptied here.
    if (m_operationKind == AnnotationKind::TextBox && m_pTextEditor)
        TakeEditorText();
    // The idle state is what allows OnMouseDown to start the next annotation with this press.
    m_operationState = OperationIdle;
    int kind = 0;
    m_currentOperation->GetKind(&kind);
    bool closedTextBox = false;
    // Selections are never committed, and a shape whose ends coincide is dropped without a trace
    // in the layer.
    if (kind != AnnotationKind::Selection && m_points.size() >= 2 && Differ(m_points.front(), m_points.back())) {
        CommitAnnotation(m_currentOperation, TRUE);
        // With the text tool still chosen, the press outside the box only closes it. With another
        // tool the result stays false, and the same press begins the next shape.
        closedTextBox = m_tool == AnnotationKind::TextBox;
    }
    // A committed annotation belongs to the drawing layer now and is no longer edited; a
    // missed selection ends.
    m_currentOperation = nullptr;
    PostEvent<RendererEvent::CutAvailable>(false);
    PostEvent<RendererEvent::CreateAvailable>(false);
    // This press only closes the text box.
    return closedTextBox;
}

void DrawDevice::UpdateHoverCursor(float cx, float cy) {
    if (m_currentOperation && m_pHwndCRT) {
        // On a hit the tool cursor is not set, so it does not override the one that belongs to the
        // annotation.
        if (m_currentOperation->HitTest(m_pHwndCRT, cx, cy, FALSE) != 1)
            ShowToolCursor(m_cursorTool);
        return;
    }
    ShowToolCursor(m_cursorTool);
}

// Makes two pictures of the same selection, one from the canvas target and one from the layer
// rendered into m_pWicCRT. Only the second result is returned. m_selectionPoints must be current,
// because CopyRegion reads the rectangle from there.
HRESULT DrawDevice::CopySelectionPictures() {
    CopyRegion(m_pHwndCRT, m_pSelectionBitmap.ReleaseAndGetAddressOf(), nullptr);
    return CaptureSelection(m_pSelectionBitmap2.ReleaseAndGetAddressOf());
}

// ---- stylus ----

HRESULT DrawDevice::OnStylusDown(float x, float y, const std::wstring& cursorName) {
    CritSecGuard guard(m_lock);
    if (m_stylusDown)
        return S_OK;
    const D2D1_POINT_2F c = ToCanvasPoint(x, y);
    HRESULT hr = S_OK;
    // With a tool chosen the pen acts as a mouse. Without one, the name of its cursor decides
    // between erasing and drawing, and for another name kind stays 0 and no stroke starts.
    if (m_tool != AnnotationKind::None) {
        hr = OnMouseDown(x, y);
    } else {
        int kind = 0;
        if (cursorName == L"Eraser")
            kind = AnnotationKind::Eraser;
        else if (cursorName == L"Pen")
            kind = AnnotationKind::Pencil;
        if (kind) {
            m_currentOperation = nullptr;
            ComPointer<IDrawGeometryOperation> annotation;
            hr = NewAnnotation(kind, annotation.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr)) {
                if (kind == AnnotationKind::Eraser)
                    annotation->SetStrokeWidth(kStylusEraserWidth);
                annotation->SetScale(m_canvasScale, nullptr);
                if (m_pHwndCRT) {
                    annotation->AddPoint(m_pHwndCRT, c.x, c.y);
                    annotation->AddPoint(m_pHwndCRT, c.x, c.y);
                }
                m_currentOperation = annotation;
                RefreshOperationCopies();
            }
        }
        Redraw();
    }
    // Set even when no stroke could be started, so that OnStylusUp still completes the pair.
    m_stylusDown = TRUE;
    return hr;
}

HRESULT DrawDevice::OnStylusMove(float x, float y, const std::wstring&) {
    CritSecGuard guard(m_lock);
    const D2D1_POINT_2F c = ToCanvasPoint(x, y);
    // With a tool chosen, no points are added here, only a repaint follows.
    if (m_stylusDown && m_tool == AnnotationKind::None && m_currentOperation) {
        if (m_pHwndCRT)
            m_currentOperation->AddPoint(m_pHwndCRT, c.x, c.y);
        RefreshOperationCopies();
        int kind = 0;
        m_currentOperation->GetKind(&kind);
        // The test follows the added point, so the commit comes at 10,001 points. m_stylusDown
        // stays set, but the cleared annotation makes further moves add nothing until the next
        // press.
        if (kind == AnnotationKind::Pencil && m_points.size() > kMaxPencilPoints) {
            CommitAnnotation(m_currentOperation, TRUE);
            m_currentOperation = nullptr;
        }
    }
    // The overlay's timer belongs to the user-interface thread; the mouse messages that the
    // pen also produces show it there.
    return Redraw();
}

HRESULT DrawDevice::OnStylusUp(float x, float y, const std::wstring&) {
    CritSecGuard guard(m_lock);
    // A release without a recorded press is ignored; otherwise it could commit an annotation that
    // the stylus did not start.
    if (!m_stylusDown)
        return S_OK;
    HRESULT hr = S_OK;
    if (m_tool == AnnotationKind::None) {
        // There is no size test here, so a mere tap is committed too, with its two equal points.
        if (m_currentOperation)
            hr = CommitAnnotation(m_currentOperation, TRUE);
        m_currentOperation = nullptr;
        Redraw();
    } else {
        hr = OnMouseUp(x, y);
    }
    m_stylusDown = FALSE;
    return hr;
}

// ---- mouse ----

HRESULT DrawDevice::OnMouseDown(float x, float y) {
    CritSecGuard guard(m_lock);
    // The pen's own messages and the mouse messages it produces can report the same press; the
    // second one stops here.
    if (m_mouseDown)
        return S_OK;
    const D2D1_POINT_2F c = ToCanvasPoint(x, y);
    const bool overOverlay = OverOverlayButton(x, y);
    bool taken = false;
    // The overlay button lies above the canvas, so a press on it must not touch the annotation
    // beneath.
    if (!overOverlay)
        taken = TryEditCurrent(c.x, c.y);
    // OnMouseMove measures its first move from this point.
    m_dragOrigin = c;

    const bool onSlider = m_whiteBalancePanelShown && m_wb.onSlider;
    // The state must be idle: TryEditCurrent leaves it at moving or editing when the press hit the
    // annotation, and starting another would discard that one.
    if (m_tool != AnnotationKind::None && m_tool != AnnotationKind::Cut && m_tool != AnnotationKind::SelectionPicture &&
        !overOverlay && !onSlider && m_operationState == OperationIdle && !taken) {
        StartAnnotation(c.x, c.y);
        if (m_tool == AnnotationKind::Selection) {
            m_selectionStart = c;
            m_selectionEnd = c;
            m_selectionPictureReady = 0;
        }
        // The kind is recorded when an annotation starts. From then on it can differ from m_tool,
        // which SetTool changes without touching the kind.
        m_operationKind = m_tool;
    }

    WhiteBalancePress(x, y);
    if (overOverlay)
        PressOverlay(x, y);
    Redraw();
    m_mouseDown = TRUE;
    return S_OK;
}

HRESULT DrawDevice::OnMouseMove(float x, float y) {
    CritSecGuard guard(m_lock);
    const D2D1_POINT_2F c = ToCanvasPoint(x, y);
    if (!m_mouseDown) {
        // These two tools draw a mark at the pointer in DrawDecorations, so a plain hover needs a
        // repaint for the mark to follow.
        if (m_tool == AnnotationKind::Eraser || m_tool == AnnotationKind::Pencil)
            Redraw();
        if (m_operationKind == AnnotationKind::TextBox && m_pTextEditor && m_pTextEditor->HitTest(c.x, c.y))
            SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32513))); // IDC_IBEAM
        else
            UpdateHoverCursor(c.x, c.y);
        WhiteBalanceHover(x, y);
        TrackOverlayPointer(x, y, false);
        ShowOverlay();
        return S_OK;
    }

    if (m_operationState == OperationDrawing && m_currentOperation) {
        if (m_pHwndCRT)
            m_currentOperation->AddPoint(m_pHwndCRT, c.x, c.y);
        RefreshOperationCopies();
        // After this commit the button is still down, but with no annotation left the following
        // moves add no points.
        if (m_operationKind == AnnotationKind::Pencil && m_points.size() > kMaxPencilPoints) {
            CommitAnnotation(m_currentOperation, TRUE);
            m_currentOperation = nullptr;
        }
        if (m_tool == AnnotationKind::Selection)
            m_selectionEnd = c;
    } else if (m_operationState == OperationMovingOrResizing && m_currentOperation) {
        m_currentOperation->MoveBy(m_pHwndCRT, c.x - m_dragOrigin.x, c.y - m_dragOrigin.y);
        RefreshOperationCopies();
        // The origin moves along, so the next step is measured from here. Positions 10, 14 and 19
        // give shifts of 4 and 5; with a fixed origin the second would be 9 and the shape would
        // run ahead of the pointer.
        m_dragOrigin = c;
    } else if (m_operationState == OperationEditingText && m_pTextEditor) {
        m_pTextEditor->OnMouseMove(c.x, c.y);
    }

    // Follows the annotation's changes above, because it reads the refreshed bounding points. It
    // does nothing unless the annotation is a text box.
    FitEditorToTextBox();

    WhiteBalanceDrag(x, y);
    TrackOverlayPointer(x, y, true);
    Redraw();
    ShowOverlay();
    return S_OK;
}

HRESULT DrawDevice::OnMouseUp(float x, float y) {
    // Capture is given up before the lock is taken, and even if no press was recorded.
    ReleaseCapture();
    CritSecGuard guard(m_lock);
    const D2D1_POINT_2F c = ToCanvasPoint(x, y);
    if (m_mouseDown) {
        if (m_operationState != OperationIdle) {
            // Applies to a box that has just been drawn, not to one being moved, resized or typed
            // in.
            if (m_operationState == OperationDrawing && m_operationKind == AnnotationKind::TextBox && m_pTextEditor &&
                m_pHwndCRT && m_points.size() >= 2) {
                // The box grows from its top-left corner, whichever way it was dragged.
                D2D1_POINT_2F p0 = m_points.front(), p1 = m_points.back();
                Normalize(&p0, &p1);
                m_pTextEditor->AutoGrow(m_pHwndCRT, p0.x, p0.y);
            }
            if (m_currentOperation) {
                m_currentOperation->CopyPoints(&m_points);
                // CopyRegion takes its rectangle from these points, so they must be stored before
                // the selection is copied below.
                m_selectionPoints = m_points;
                m_currentOperation->CopyBoundingPoints(&m_boundingPoints);
            }
            const bool shapeTool = m_tool == AnnotationKind::Rectangle || m_tool == AnnotationKind::Ellipse ||
                                   m_tool == AnnotationKind::Selection;
            // A click without a drag leaves both ends equal and does not turn the commands on.
            if (shapeTool && m_points.size() >= 2 && Differ(m_points.front(), m_points.back())) {
                PostEvent<RendererEvent::CutAvailable>(true);
                PostEvent<RendererEvent::CreateAvailable>(true);
            }
            // A picture copied or cut from the selection keeps the selection's operation kind:
            // only the selection itself is copied again, so that moving the picture leaves the
            // selection's pictures for its next copy.
            int currentKind = 0;
            if (m_currentOperation)
                m_currentOperation->GetKind(&currentKind);
            if (currentKind == AnnotationKind::Selection && HasSelectedArea())
                CopySelectionPictures();
        }
        // Pencil and eraser strokes are final on release. Shapes, text boxes and selections stay
        // in progress, so that they can still be moved and resized until a press outside them or a
        // change of tool ends them.
        if (IsPencilOrEraser(m_operationKind) && m_currentOperation) {
            CommitAnnotation(m_currentOperation, TRUE);
            m_currentOperation = nullptr;
        }
        // A newly drawn shape empties the redo list at once, although its commit may come later.
        if (m_operationState == OperationDrawing) {
            if (m_drawingLayer.GetCount() > 0)
                PostEvent<RendererEvent::UndoAvailable>(true);
            ClearRedoList();
        }
        // A shape or selection keeps its busy state after the release. DrawDecorations relies on
        // that to go on showing the selection's outline and handles; the next press or SetTool
        // changes it.
        if (m_operationState == OperationIdle || IsPencilOrEraser(m_operationKind)) {
            m_currentOperation = nullptr;
            m_operationState = OperationIdle;
        }
        m_mouseDown = FALSE;
        WhiteBalanceRelease(x, y);
        ReleaseOverlay(x, y);
        Redraw();
    }
    if (m_operationKind == AnnotationKind::TextBox && m_pTextEditor && m_pTextEditor->HitTest(c.x, c.y))
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32513))); // IDC_IBEAM
    else
        UpdateHoverCursor(c.x, c.y);
    return S_OK;
}

HRESULT DrawDevice::OnMouseEnter() {
    CritSecGuard guard(m_lock);
    // DrawDecorations shows the pencil circle and the eraser square only while this flag is set;
    // the repaint below brings them up, and the one in OnMouseLeave removes them.
    m_pointerInside = TRUE;
    ShowToolCursor(m_cursorTool);
    return Redraw();
}

HRESULT DrawDevice::OnMouseLeave() {
    CritSecGuard guard(m_lock);
    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))); // IDC_ARROW
    m_pointerInside = FALSE;
    return Redraw();
}

// ---- tools ----

HRESULT DrawDevice::SetTool(int kind) {
    CritSecGuard guard(m_lock);
    m_operationState = OperationIdle;
    // Choosing another tool finishes the annotation in progress. Cut is left out because it works
    // on that very annotation, and one without a size is not committed.
    if (kind != AnnotationKind::Cut && m_currentOperation && m_points.size() >= 2 &&
        Differ(m_points.front(), m_points.back())) {
        if (m_operationKind == AnnotationKind::TextBox && m_pTextEditor)
            TakeEditorText();
        m_currentOperation->ShowHandles(FALSE);
        int currentKind = 0;
        m_currentOperation->GetKind(&currentKind);
        // A selection is not part of the drawing, so it never goes into the layer. It survives
        // this block, and the next one decides whether it is kept.
        if (currentKind != AnnotationKind::Selection) {
            CommitAnnotation(m_currentOperation, TRUE);
            // The layer owns it now; the copy commands work from the point copies.
            m_currentOperation = nullptr;
        }
        Redraw();
    }
    // Cut and the two picture kinds leave the cursor tool, the commands and a remaining selection
    // as they are. Other kinds end the selection and turn the commands off.
    if (kind != AnnotationKind::Cut && kind != AnnotationKind::SelectionPicture &&
        kind != AnnotationKind::FilePicture) {
        m_cursorTool = kind;
        m_currentOperation = nullptr;
        PostEvent<RendererEvent::CutAvailable>(false);
        PostEvent<RendererEvent::CreateAvailable>(false);
    }
    // The editor needs the canvas and the label format: before the first layout there is
    // nothing to edit in, and the layout makes the editor itself.
    if (kind == AnnotationKind::TextBox && !m_pTextEditor && m_pHwndCRT && m_pLabelFormat && m_pDWriteFactory) {
        HRESULT hr = CreateTextEditor(m_hwnd, this, L"Text", m_pLabelFormat, m_pDWriteFactory,
                                      m_pTextEditor.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr)) {
            SetEditorDrawingEffect(m_pTextEditor->GetLayout());
            // If this target cannot be made the editor still exists, but ComposeCanvas does not
            // draw it.
            if (SUCCEEDED(CreateTextRenderTarget(m_pD2DFactory, m_pDWriteFactory, m_pHwndCRT, m_hwnd,
                                                 m_pTextRenderTarget.ReleaseAndGetAddressOf())))
                m_pTextEditor->SetRenderTarget(m_pTextRenderTarget);
            m_pTextEditor->Reset();
            Redraw();
        }
    }
    // Assigned last, so the repaints above still see the previous tool. A failed editor does not
    // stop the change of tool.
    m_tool = kind;
    return S_OK;
}

// ---- text box and keyboard ----

HRESULT DrawDevice::OnChar(UINT32 character) {
    CritSecGuard guard(m_lock);
    // Typing depends on the kind of the annotation, not on the chosen tool.
    if (m_pTextEditor && m_operationKind == AnnotationKind::TextBox) {
        m_pTextEditor->OnChar(character);
        Redraw();
    }
    return S_OK;
}

HRESULT DrawDevice::OnKeyDown(UINT virtualKey) {
    CritSecGuard guard(m_lock);
    if (m_pTextEditor && m_operationKind == AnnotationKind::TextBox)
        m_pTextEditor->OnKeyDown(virtualKey);
    // The white balance panel gets the key as well, whether or not the editor has taken it.
    WhiteBalanceKey(virtualKey);
    Redraw();
    return S_OK;
}

// Receives the command ids that OnContextMenu puts into its menu.
HRESULT DrawDevice::OnEditCommand(UINT id) {
    CritSecGuard guard(m_lock);
    if (m_pTextEditor)
        m_pTextEditor->OnCommand(id);
    return S_OK;
}

// Shows the copy, paste and cut menu when the point lies over the text being edited; elsewhere it
// returns S_OK without a menu. The coordinates are screen pixels.
HRESULT DrawDevice::OnContextMenu(int screenX, int screenY) {
    bool overText = false;
    {
        CritSecGuard guard(m_lock);
        float dpiX = 96.0f, dpiY = 96.0f;
        if (m_pHwndCRT)
            m_pHwndCRT->GetDpi(&dpiX, &dpiY);
        POINT point = {screenX, screenY};
        ScreenToClient(m_hwnd, &point);
        D2D1_POINT_2F c = ToCanvasPoint(static_cast<float>(point.x), static_cast<float>(point.y));
        // Converts pixels to units of 1/96 inch and drops the fraction: at 144 DPI, 150 becomes
        // 100.
        c.x = std::trunc(c.x * 96.0f / dpiX);
        c.y = std::trunc(c.y * 96.0f / dpiY);
        overText = m_currentOperation && m_operationKind == AnnotationKind::TextBox && m_pTextEditor &&
                   m_pTextEditor->HitTest(c.x, c.y);
    }
    if (!overText)
        return S_OK;
    // The menu runs its own message loop: it is shown without the renderer's lock, so frames
    // go on being drawn meanwhile.
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return HRESULT_FROM_WIN32(GetLastError());
    AppendMenuW(menu, MF_STRING, TextEditor::kCommandCopy, GetLocalizedString(L"lqW-xM-9jm.title").c_str());
    AppendMenuW(menu, MF_STRING, TextEditor::kCommandPaste, GetLocalizedString(L"zlr-uF-yTw.title").c_str());
    AppendMenuW(menu, MF_STRING, TextEditor::kCommandCut, GetLocalizedString(L"LVH-vr-clz.title").c_str());
    // Without TPM_RETURNCMD the choice reaches m_hwnd as a WM_COMMAND message. The call returns
    // once the menu has closed.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, screenX, screenY, 0, m_hwnd, nullptr);
    // The menu belongs to no window, so it has to be destroyed here or its handle would leak.
    DestroyMenu(menu);
    return S_OK;
}

// Makes the box follow the text as it grows or shrinks. The first two parameters are ignored.
HRESULT DrawDevice::OnTextLayoutChanged(int, int, int width, int height) {
    CritSecGuard guard(m_lock);
    if (m_operationKind != AnnotationKind::TextBox || !m_currentOperation || !m_pHwndCRT)
        return S_OK;
    const float s = m_pointerScale;
    // Adds the margin that FitEditorToTextBox takes off, 2 units on each side: at scale 2, text
    // 200 wide gives a box of 208.
    m_currentOperation->SetSize(m_pHwndCRT, width + 4 * s, height + 4 * s);
    RefreshOperationCopies();
    if (m_pTextEditor && m_boundingPoints.size() > 4) {
        D2D1_POINT_2F p0 = m_boundingPoints[0], p1 = m_boundingPoints[4];
        Normalize(&p0, &p1);
        const float k = m_canvasScale;
        // The editor gets the measured text size itself; only its position comes from the new box.
        m_pTextEditor->SetRect(p0.x + 2 * k, p0.y + 2 * k, static_cast<float>(width), static_cast<float>(height),
                               false);
    }
    return Redraw();
}

// ---- pictures of the selection ----

HRESULT DrawDevice::CaptureSelection(ID2D1Bitmap** out) {
    // S_OK does not mean that a picture was made. Without m_pWicCRT, or when the annotation in
    // progress is not a selection, *out is left untouched, so callers have to look at it.
    if (!out)
        return E_POINTER;
    CritSecGuard guard(m_lock);
    if (!m_pWicCRT)
        return S_OK;
    ComPointer<ID2D1Bitmap> picture;
    HRESULT hr = RenderLayer(m_pWicCRT, picture.ReleaseAndGetAddressOf(), 1.0f);
    if (SUCCEEDED(hr) && m_currentOperation) {
        int kind = 0;
        m_currentOperation->GetKind(&kind);
        if (kind == AnnotationKind::Selection) {
            // The selection may have moved since the last copy, and CopyRegion reads
            // m_selectionPoints, so they are refreshed first.
            m_currentOperation->CopyPoints(&m_selectionPoints);
            hr = CopyRegion(m_pWicCRT, out, picture);
        }
    }
    return hr;
}

// Draws a temporary annotation built from the point copies, so it works even after the original
// has been committed. The area between the two given points is then cut out into a bitmap of its
// own.
HRESULT DrawDevice::RenderCurrentAnnotation(ID2D1Bitmap** out, float x1, float y1, float x2, float y2) {
    if (!out)
        return E_POINTER;
    CritSecGuard guard(m_lock);
    if (!m_pWicCRT || m_points.empty())
        return E_FAIL;
    ComPointer<IDrawGeometryOperation> annotation;
    HRESULT hr = NewAnnotation(m_operationKind, annotation.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    annotation->SetScale(m_canvasScale, nullptr);
    // Only the first and last points are used, which describes a shape given by two corners but
    // not a freehand stroke.
    annotation->AddPoint(m_pWicCRT, m_points.front().x, m_points.front().y);
    annotation->AddPoint(m_pWicCRT, m_points.back().x, m_points.back().y);
    annotation->ShowHandles(FALSE);
    if (m_operationKind == AnnotationKind::FilePicture) {
        // The picture is drawn from its file, loaded for the target it goes into.
        annotation->SetImagePath(m_picturePath);
        annotation->LoadImages(m_pHwndCRT, m_pWicCRT);
        annotation->SetPictureTargetFlag(m_pWicCRT, TRUE);
    }
    if (m_operationKind == AnnotationKind::TextBox && m_pTextEditor) {
        std::wstring text;
        m_pTextEditor->GetText(&text);
        annotation->SetText(text);
    }
    m_pWicCRT->BeginDraw();
    // The target is cleared to full transparency, so the picture holds nothing but the annotation.
    m_pWicCRT->Clear(D2D1::ColorF(0, 0.0f));
    annotation->Draw(m_pWicCRT);
    hr = m_pWicCRT->EndDraw();
    if (FAILED(hr))
        return hr;

    // The corners may come in either order: x1 = 300 and x2 = 100 give a width of 200, and the
    // smaller value, 100, becomes the left edge below.
    const UINT32 width = static_cast<UINT32>(std::fabs(x2 - x1)), height = static_cast<UINT32>(std::fabs(y2 - y1));
    float dpiX = 96.0f, dpiY = 96.0f;
    m_pWicCRT->GetDpi(&dpiX, &dpiY);
    ComPointer<ID2D1Bitmap> bitmap;
    hr = m_pWicCRT->CreateBitmap(
        D2D1::SizeU(width, height),
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpiX,
                               dpiY),
        bitmap.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    // Read through the target's own bitmap: copying from a render target is not available
    // everywhere, copying between bitmaps is.
    ComPointer<ID2D1Bitmap> drawn;
    hr = m_pWicCRT->GetBitmap(drawn.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        const D2D1_RECT_U rect =
            D2D1::RectU(static_cast<UINT32>(std::min(x1, x2)), static_cast<UINT32>(std::min(y1, y2)),
                        static_cast<UINT32>(std::min(x1, x2)) + width, static_cast<UINT32>(std::min(y1, y2)) + height);
        D2D1_POINT_2U origin = D2D1::Point2U(0, 0);
        hr = bitmap->CopyFromBitmap(&origin, drawn, &rect);
    }
    // *out is written only after the copy has succeeded.
    if (SUCCEEDED(hr))
        hr = CopyToOut(out, bitmap);
    return hr;
}

// Copies the rectangle of m_selectionPoints from the given source, or from the target's own bitmap
// when source is null. Having nothing to copy is not an error: the result is S_OK and no bitmap is
// made, so callers must test the pointer.
HRESULT DrawDevice::CopyRegion(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** out, ID2D1Bitmap* source) {
    CritSecGuard guard(m_lock);
    if (!target || !out)
        return S_OK;
    float dpiX = 96.0f, dpiY = 96.0f;
    if (m_pRenderTarget)
        m_pRenderTarget->GetDpi(&dpiX, &dpiY);
    const D2D1_BITMAP_PROPERTIES properties = D2D1::BitmapProperties(
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpiX, dpiY);

    D2D1_POINT_2F p0 = {}, p1 = {};
    if (!m_selectionPoints.empty()) {
        p0 = m_selectionPoints.front();
        p1 = m_selectionPoints.back();
    }
    ComPointer<ID2D1Bitmap> from(source);
    // At 144 DPI a point at 100 is read at pixel 150. Points for a given source are used as they
    // are.
    if (!source) {
        // The canvas target's points are DIPs; its bitmap is read in pixels.
        p0 = D2D1::Point2F(p0.x * dpiX / 96.0f, p0.y * dpiY / 96.0f);
        p1 = D2D1::Point2F(p1.x * dpiX / 96.0f, p1.y * dpiY / 96.0f);
        target->GetBitmap(from.ReleaseAndGetAddressOf());
    }
    // Equal points mean an empty selection, or no stored points at all, since both then keep their
    // zero start value.
    if (!Differ(p0, p1) || !from)
        return S_OK;
    Normalize(&p0, &p1);
    // Only the part of the selection that lies on the picture can be copied.
    const D2D1_SIZE_U limit = from->GetPixelSize();
    // Limits a coordinate to 0..max before the cast, because converting a negative float to an
    // unsigned integer is undefined.
    const auto clampTo = [](float v, UINT32 max) {
        return v <= 0.0f ? 0u : (v >= static_cast<float>(max) ? max : static_cast<UINT32>(v));
    };
    // The new bitmap keeps the full size of the selection even when part of it lies off the
    // picture. For x from 600 to 700 on a picture 640 wide it is 100 wide, and the 40 columns from
    // 600 to 640 are copied.
    const UINT32 width = static_cast<UINT32>(p1.x - p0.x), height = static_cast<UINT32>(p1.y - p0.y);
    if (width == 0 || height == 0)
        return S_OK;
    if (FAILED(target->CreateBitmap(D2D1::SizeU(width, height), properties, out)) || !*out)
        return S_OK;
    const D2D1_RECT_U rect = D2D1::RectU(clampTo(p0.x, limit.width), clampTo(p0.y, limit.height),
                                         clampTo(p0.x + width, limit.width), clampTo(p0.y + height, limit.height));
    // After clamping, a selection that lies wholly off the picture has no width or height left,
    // and the copy is skipped.
    if (rect.right > rect.left && rect.bottom > rect.top) {
        D2D1_POINT_2U origin = D2D1::Point2U(0, 0);
        (*out)->CopyFromBitmap(&origin, from, &rect);
    }
    return S_OK;
}
