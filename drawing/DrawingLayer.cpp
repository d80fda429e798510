/*
 * Keeps a list of annotations together with a canvas on which they are already drawn. Entries are
 * stored as IUnknown and asked for IDrawGeometryOperation when they are used; one that does not
 * answer is skipped in drawing but still counts. Add paints one annotation on top of the canvas,
 * whereas PopLast and Resize clear it and replay the list in order. The canvas exists only once
 * Resize has created it. RenderInto lends the same annotations to another target and then points
 * them back at the canvas.
 */
#include "drawing/DrawingLayer.h"

#include "drawing/AnnotationKind.h"
#include "drawing/IDrawGeometryOperation.h"

namespace {

ComPointer<IDrawGeometryOperation> AsOperation(IUnknown* unknown) {
    ComPointer<IDrawGeometryOperation> operation;
    if (unknown) {
        unknown->QueryInterface(__uuidof(IDrawGeometryOperation),
                                reinterpret_cast<void**>(operation.ReleaseAndGetAddressOf()));
    }
    return operation;
}

} // namespace

HRESULT DrawingLayer::Resize(ID2D1RenderTarget* windowTarget, float width, float height,
                             ID2D1RenderTarget* softwareTarget, float scale, float rescaleX, float rescaleY,
                             BOOL force) {
    if (!windowTarget || !softwareTarget)
        return E_INVALIDARG;
    m_width = width;
    m_height = height;

    HRESULT hr =
        windowTarget->CreateCompatibleRenderTarget(D2D1::SizeF(width, height), m_pTarget.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        m_pTarget->BeginDraw();
        m_pTarget->Clear(D2D1::ColorF(0, 0.0f));
        m_pTarget->EndDraw();
        hr = softwareTarget->CreateCompatibleRenderTarget(m_pTarget2.ReleaseAndGetAddressOf());
    }
    if (SUCCEEDED(hr)) {
        hr = m_pTarget->GetBitmap(m_pBitmap.ReleaseAndGetAddressOf());
    } else {
        // The old bitmap belongs to the replaced canvas. RedrawAll below fetches a new one if the
        // first target was created.
        m_pBitmap = nullptr;
    }

    for (auto& unknown : m_operations) {
        auto operation = AsOperation(unknown);
        if (!operation)
            continue;
        // Forced: the targets may belong to a new device, on which no resource of the old one
        // may be drawn; the pictures are loaded again from their files.
        if (force && m_pTarget && m_pTarget2) {
            operation->ReleaseResources();
            operation->LoadImages(m_pTarget, m_pTarget2);
        }
        if (m_pTarget)
            operation->RescalePoints(m_pTarget, scale, rescaleX, rescaleY);
    }
    m_scale = scale;
    // Runs after the rescaling so that the canvas shows the new positions. The value returned
    // still tells only whether the targets and the bitmap were obtained.
    RedrawAll(0.0f);
    return hr;
}

void DrawingLayer::RedrawAll(float) {
    if (!m_pTarget)
        return;
    m_pTarget->BeginDraw();
    m_pTarget->Clear(D2D1::ColorF(0, 0.0f));
    for (auto& unknown : m_operations) {
        auto operation = AsOperation(unknown);
        if (operation)
            operation->Draw(m_pTarget);
    }
    m_pTarget->EndDraw();
    m_pTarget->GetBitmap(m_pBitmap.ReleaseAndGetAddressOf());
}

HRESULT DrawingLayer::Add(IUnknown* annotation, float) {
    if (!annotation)
        return E_POINTER;
    CritSecGuard guard(m_lock);
    // Before the first Resize there is no canvas; the annotation is just recorded and gets drawn
    // when Resize replays the list.
    if (m_pTarget) {
        // Only the new annotation is drawn; the earlier ones are already in the bitmap.
        m_pTarget->BeginDraw();
        auto operation = AsOperation(annotation);
        if (operation)
            operation->Draw(m_pTarget);
        m_pTarget->EndDraw();
    }
    m_operations.push_back(ComPointer<IUnknown>(annotation));
    const UINT32 count = static_cast<UINT32>(m_operations.size());
    // The high-water mark never falls, so neither does the floor. With 25 annotations the floor is
    // 5; after five undos and three additions the count is 23 and the floor is still 5.
    if (count > m_highWaterCount) {
        m_highWaterCount = count;
        if (m_highWaterCount > kUndoDepth)
            m_undoFloor = m_highWaterCount - kUndoDepth;
    }
    return S_OK;
}

HRESULT DrawingLayer::PopLast(IUnknown** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (m_operations.empty())
        return E_FAIL;
    {
        // The caller's reference is taken before pop_back gives up the list's own, so the
        // annotation outlives its removal.
        CritSecGuard guard(m_lock);
        *out = SafeAddRef(m_operations.back().Get());
        m_operations.pop_back();
    }
    RedrawAll(0.0f);
    return S_OK;
}

UINT32 DrawingLayer::GetCount() const {
    return static_cast<UINT32>(m_operations.size());
}

UINT32 DrawingLayer::GetUndoFloor() const {
    return m_undoFloor;
}

HRESULT DrawingLayer::GetBitmap(ID2D1Bitmap** out) {
    if (!out)
        return E_POINTER;
    CritSecGuard guard(m_lock);
    *out = nullptr;
    if (!m_pBitmap)
        return E_FAIL;
    return CopyToOut(out, m_pBitmap);
}

HRESULT DrawingLayer::RenderInto(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** out, float scale) {
    CritSecGuard guard(m_lock);
    if (!target)
        return S_OK;

    // Has to come before drawing, so that brushes made for the canvas are released before the
    // other target is used.
    SetPictureTargets(target, TRUE, FALSE);
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0.0f));
    D2D1_MATRIX_3X2_F original = D2D1::Matrix3x2F::Identity();
    target->GetTransform(&original);
    // The existing transform applies first and the scale after it: with a shift of 10 and a scale
    // of 2, x = 5 lands at 30.
    target->SetTransform(*D2D1::Matrix3x2F::ReinterpretBaseType(&original) * D2D1::Matrix3x2F::Scale(scale, scale));
    for (auto& unknown : m_operations) {
        auto operation = AsOperation(unknown);
        if (operation)
            operation->Draw(target);
    }
    target->SetTransform(original);
    target->EndDraw();
    if (out) {
        *out = nullptr;
        target->GetBitmap(out);
    }
    // Returns the annotations to the canvas, so that the next Add or RedrawAll does not draw with
    // brushes of the other target.
    if (m_pTarget)
        SetPictureTargets(m_pTarget, FALSE, TRUE);
    return S_OK;
}

HRESULT DrawingLayer::SetPictureTargets(ID2D1RenderTarget* target, BOOL pictureOnSecond, BOOL selectionOnFirst) {
    for (auto& unknown : m_operations) {
        auto operation = AsOperation(unknown);
        if (!operation)
            continue;
        // Brushes belong to one target; pictures are kept per target, so switching targets
        // never decodes a picture file again.
        operation->ReleaseBrushes();
        operation->SetPictureTargetFlag(target, pictureOnSecond);
        int kind = 0;
        if (SUCCEEDED(operation->GetKind(&kind)) && kind == AnnotationKind::SelectionPicture) {
            operation->SetSelectionTargetFlag(selectionOnFirst);
        }
    }
    return S_OK;
}
