// The work area's annotations as a whole and its drawing settings: undo and redo over the
// drawing layer, clearing, the colours, stroke width and font with their write-back to the
// settings, the activation of a work area, and an annotation in progress carried from one work
// area to another.

#include <cmath>
#include <cwchar>

#include "drawing/AnnotationKind.h"
#include "drawing/DrawDevice.h"
#include "foundation/BitmapLoading.h"
#include "foundation/Settings.h"

HRESULT DrawDevice::Undo() {
    CritSecGuard guard(m_lock);
    if (m_drawingLayer.GetCount() == 0)
        return E_FAIL;
    ComPointer<IUnknown> last;
    HRESULT hr = m_drawingLayer.PopLast(last.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPointer<IDrawGeometryOperation> annotation;
    last->QueryInterface(__uuidof(IDrawGeometryOperation),
                         reinterpret_cast<void**>(annotation.ReleaseAndGetAddressOf()));
    if (annotation)
        m_redoList.push_back(annotation);
    if (!m_redoList.empty())
        PostEvent<RendererEvent::RedoAvailable>(true);
    const UINT32 count = m_drawingLayer.GetCount();
    if (count == 0 || count == m_drawingLayer.GetUndoFloor())
        PostEvent<RendererEvent::UndoAvailable>(false);
    Redraw();
    return S_OK;
}

HRESULT DrawDevice::Redo() {
    CritSecGuard guard(m_lock);
    if (m_redoList.empty())
        return E_FAIL;
    ComPointer<IDrawGeometryOperation> annotation = m_redoList.back();
    m_redoList.pop_back();
    if (m_redoList.empty())
        PostEvent<RendererEvent::RedoAvailable>(false);
    CommitAnnotation(annotation, FALSE);
    Redraw();
    return S_OK;
}

HRESULT DrawDevice::Clear() {
    CritSecGuard guard(m_lock);
    D2D1_SIZE_F size = D2D1::SizeF(static_cast<float>(m_canvasWidth), static_cast<float>(m_canvasHeight));
    if (m_pHwndCRT)
        size = m_pHwndCRT->GetSize();
    int currentKind = 0;
    if (m_currentOperation)
        m_currentOperation->GetKind(&currentKind);

    ComPointer<IDrawGeometryOperation> area;
    HRESULT hr = NewAnnotation(AnnotationKind::ClearArea, area.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    area->SetScale(m_canvasScale, nullptr);
    ID2D1RenderTarget* target = m_pHwndCRT;
    if (currentKind == AnnotationKind::Selection && m_operationState != OperationIdle && !m_points.empty() &&
        HasSelectedArea()) {
        area->AddPoint(target, m_points.front().x, m_points.front().y);
        area->AddPoint(target, m_points.back().x, m_points.back().y);
    } else {
        area->AddPoint(target, 0.0f, 0.0f);
        area->AddPoint(target, size.width, size.height);
    }
    CommitAnnotation(area, TRUE);
    if (m_drawingLayer.GetCount() > 0)
        PostEvent<RendererEvent::UndoAvailable>(true);
    ClearRedoList();
    Redraw();
    return hr;
}

HRESULT DrawDevice::SetFillColor(const D2D1_COLOR_F* color) { return SetShapeColor(color, true); }

HRESULT DrawDevice::SetLineColor(const D2D1_COLOR_F* color) { return SetShapeColor(color, false); }

// The settings below are written after the renderer's lock is let go: the frame path waits on
// that lock, and a registry write has no business holding it up.
HRESULT DrawDevice::SetShapeColor(const D2D1_COLOR_F* color, bool fill) {
    if (!color)
        return E_POINTER;
    {
        CritSecGuard guard(m_lock);
        (fill ? m_fillColor : m_lineColor) = *color;
        if (m_currentOperation) {
            if (fill)
                m_currentOperation->SetFillColor(*color);
            else
                m_currentOperation->SetLineColor(*color);
        }
    }
    const LONG status = WriteSettingDword(fill ? L"FillColor" : L"LineColor", PackSettingColor(*color));
    Redraw();
    return HRESULT_FROM_WIN32(status);
}

HRESULT DrawDevice::SetStrokeWidth(float width) {
    // A negative or absurd width would be stored as a huge number and come back next start.
    if (!(width >= 0.0f && width <= 10000.0f))
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    bool inProgress = false;
    {
        CritSecGuard guard(m_lock);
        m_strokeWidth = width;
        if (m_currentOperation) {
            inProgress = true;
            hr = m_currentOperation->SetStrokeWidth(width);
        }
    }
    const LONG status = WriteSettingDword(L"StrokeWidth", static_cast<DWORD>(width));
    if (!inProgress)
        hr = HRESULT_FROM_WIN32(status);
    Redraw();
    return hr;
}

HRESULT DrawDevice::SetTextFormat(TextFormatInfo info) {
    // A name that fills the whole field keeps its terminator.
    info.fontFamilyName[ARRAYSIZE(info.fontFamilyName) - 1] = L'\0';
    info.localeName[ARRAYSIZE(info.localeName) - 1] = L'\0';
    std::wstring stored;
    {
        CritSecGuard guard(m_lock);
        m_textFormat = info;
        m_fontFace = info.fontFamilyName;
        m_fontSize = info.fontSize;
        // Stored as the "<face>,<size>" the next work area reads back.
        wchar_t size[32];
        swprintf(size, 32, L",%g", static_cast<double>(info.fontSize));
        stored = m_fontFace + size;
        ApplyEditorFormat();
        if (m_currentOperation)
            m_currentOperation->SetTextFormat(info);
    }
    WriteSettingString(L"TextFont", stored);
    return Redraw();
}

HRESULT DrawDevice::Activate(BOOL active, const D2D1_COLOR_F* pageColor, BOOL dropPictures) {
    CritSecGuard guard(m_lock);
    SetActiveState(active != FALSE);
    if (dropPictures) {
        m_pFrameBitmap = nullptr;
        m_pShownFrameBitmap = nullptr;
    }
    if (pageColor) {
        m_pageColor = *pageColor;
        if (m_pPageBrush)
            m_pPageBrush->SetColor(*pageColor);
    }
    if (m_operationKind == AnnotationKind::TextBox && m_pTextEditor) {
        // Every editor edits the same text. A work area let go hands its text box to the next
        // one, which goes on with what was typed: only this editor starts over.
        std::wstring typed;
        m_pTextEditor->GetText(&typed);
        m_pTextEditor->Reset();
        if (!active)
            SharedEditorText() = typed;
    }
    m_operationKind = 0;
    m_currentOperation = nullptr;
    m_operationState = OperationIdle;
    if (active) {
        PostEvent<RendererEvent::UndoAvailable>(m_drawingLayer.GetCount() > 0);
        PostEvent<RendererEvent::RedoAvailable>(!m_redoList.empty());
    }
    return S_OK;
}

HRESULT DrawDevice::GetCurrentOperation(std::vector<D2D1_POINT_2F>* points, int* kind, std::wstring* imagePath) {
    if (!points || !kind || !imagePath)
        return E_POINTER;
    CritSecGuard guard(m_lock);
    if (m_currentOperation) {
        m_currentOperation->CopyPoints(points);
        m_currentOperation->GetKind(kind);
        m_currentOperation->GetImagePath(imagePath);
    }
    return S_OK;
}

HRESULT DrawDevice::ContinueOperation(std::vector<D2D1_POINT_2F> points, int kind, int tool, std::wstring imagePath,
                                      int sourceWidth, int sourceHeight) {
    HRESULT hr = S_OK;
    {
        CritSecGuard guard(m_lock);
        // Points come in the other work area's canvas pixels.
        const float rx = m_canvasWidth ? static_cast<float>(sourceWidth) / static_cast<float>(m_canvasWidth) : 1.0f;
        const float ry = m_canvasHeight ? static_cast<float>(sourceHeight) / static_cast<float>(m_canvasHeight) : 1.0f;
        m_tool = tool;
        m_cursorTool = tool;
        if (kind != 0 && !points.empty() && rx > 0.0f && ry > 0.0f) {
            m_currentOperation = nullptr;
            ComPointer<IDrawGeometryOperation> annotation;
            hr = NewAnnotation(kind, annotation.ReleaseAndGetAddressOf());
            ShowDrawingCursor(kind);
            if (SUCCEEDED(hr) && kind != AnnotationKind::Cut) {
                annotation->SetScale(m_canvasScale, nullptr);
                if (m_pHwndCRT) {
                    for (const D2D1_POINT_2F& p : points)
                        annotation->AddPoint(m_pHwndCRT, p.x / rx, p.y / ry);
                }
                m_currentOperation = annotation;
                RefreshOperationCopies();
            }
            if (SUCCEEDED(hr) && m_currentOperation) {
                if (kind == AnnotationKind::TextBox && m_pTextEditor && m_pHwndCRT && m_points.size() >= 2) {
                    ApplyEditorFormat();
                    D2D1_POINT_2F p0 = m_points.front(), p1 = m_points.back();
                    const float left = p0.x < p1.x ? p0.x : p1.x, top = p0.y < p1.y ? p0.y : p1.y;
                    m_pTextEditor->SetRect(left, top, std::trunc(std::fabs(p1.x - p0.x)),
                                           std::trunc(std::fabs(p1.y - p0.y)), false);
                }
                if (kind == AnnotationKind::FilePicture || kind == AnnotationKind::SelectionPicture) {
                    m_currentOperation->SetImagePath(imagePath);
                    if (m_pHwndCRT && m_pWicCRT)
                        m_currentOperation->LoadImages(m_pHwndCRT, m_pWicCRT);
                }
                if (kind == AnnotationKind::SelectionPicture && m_pHwndCRT && m_pWicCRT) {
                    LoadBitmapFromFile(m_pHwndCRT, imagePath.c_str(), 0, 0,
                                       m_pSelectionBitmap.ReleaseAndGetAddressOf());
                    LoadBitmapFromFile(m_pWicCRT, imagePath.c_str(), 0, 0,
                                       m_pSelectionBitmap2.ReleaseAndGetAddressOf());
                    m_currentOperation->SetBitmap(m_pSelectionBitmap);
                    m_currentOperation->SetSelectionTargetFlag(TRUE);
                }
                if ((kind == AnnotationKind::Selection || kind == AnnotationKind::SelectionPicture) &&
                    !m_points.empty()) {
                    m_selectionStart = m_points.front();
                    m_selectionEnd = m_points.back();
                }
                if (kind == AnnotationKind::Selection && m_points.size() > 1) {
                    m_selectionPoints = m_points;
                    m_selectionPictureReady = 0;
                    if (HasSelectedArea())
                        hr = CopySelectionPictures();
                }
            }
        }
        // An annotation carried over goes on receiving points; with none, the next press starts
        // a new one, so the first stroke after a mode switch is never lost.
        m_operationState = m_currentOperation ? OperationDrawing : OperationIdle;
        m_operationKind = tool;
    }
    // The re-layout takes the lock itself, after the scheduler's.
    Relayout(TRUE);
    return hr;
}
