// DrawGeometryOperation: building the geometry, the bounding points and the handles.

#include "drawing/DrawGeometryOperation.h"

#include <cmath>
#include <cstdio>

#include "drawing/AnnotationKind.h"
#include "foundation/BitmapLoading.h"

namespace {

using AnnotationGeometry::PointF;
using AnnotationGeometry::ToD2D;
using AnnotationGeometry::ToPoint;

// Writes the code as bare hex digits, so E_FAIL appears as 80004005 in the debug output. The cast
// is needed because %x expects an unsigned value and HRESULT is signed.
void TraceFailure(HRESULT hr) {
    wchar_t text[32];
    swprintf(text, ARRAYSIZE(text), L"%x\n", static_cast<unsigned>(hr));
    OutputDebugStringW(text);
}

} // namespace

// Compares only the first and last point, exactly and without tolerance. An empty list and a
// single point both give false, so a true result also guarantees at least two points.
bool DrawGeometryOperation::HasDistinctEnds() const {
    if (m_points.empty())
        return false;
    const D2D1_POINT_2F& a = m_points.front();
    const D2D1_POINT_2F& b = m_points.back();
    return a.x != b.x || a.y != b.y;
}

// The kinds whose shape is a plain rectangle between two opposite corners. BuildGeometry and
// RebuildHandles both branch on this, so a kind added here gets the rectangle geometry and the
// eight handles together.
bool DrawGeometryOperation::IsRectangleLike() const {
    switch (m_kind) {
    case AnnotationKind::Rectangle:
    case AnnotationKind::SelectionPicture:
    case AnnotationKind::Cut:
    case AnnotationKind::FilePicture:
    case AnnotationKind::TextBox:
    case AnnotationKind::Selection:
        return true;
    default:
        return false;
    }
}

// Derives eight points from the first and last point alone; points in between, as in a pencil
// stroke, have no influence. With no points the list is left empty.
void DrawGeometryOperation::RecomputeBoundingPoints() {
    m_boundingPoints.clear();
    if (m_points.empty())
        return;
    PointF points[8];
    AnnotationGeometry::ComputeBoundingPoints(ToPoint(m_points.front()), ToPoint(m_points.back()), points);
    for (const auto& p : points)
        m_boundingPoints.push_back(ToD2D(p));
}

// Stores the handle under the given index only if its geometry could be created; a failure is not
// reported and leaves that index unset.
void DrawGeometryOperation::AddHandle(ID2D1Factory* factory, int index, D2D1_POINT_2F at) {
    const auto r = AnnotationGeometry::HandleRect(ToPoint(at), m_scale, m_kind == AnnotationKind::TextBox);
    ComPointer<ID2D1RectangleGeometry> handle;
    if (SUCCEEDED(factory->CreateRectangleGeometry(D2D1::RectF(r.left, r.top, r.right, r.bottom),
                                                   handle.ReleaseAndGetAddressOf()))) {
        m_handles[index] = ComPointer<ID2D1Geometry>(handle.Get());
    }
}

// Old handles are dropped first, so a shape without distinct ends finishes with none. Pencil
// strokes match neither branch below and get none either.
void DrawGeometryOperation::RebuildHandles(ID2D1Factory* factory) {
    m_handles.clear();
    if (!factory || !HasDistinctEnds())
        return;
    if (m_kind == AnnotationKind::Line || m_kind == AnnotationKind::Arrow) {
        AddHandle(factory, 0, m_points.front());
        // The end handle is indexed by its position in m_points, so a line of two points has
        // handles 0 and 1.
        AddHandle(factory, static_cast<int>(m_points.size() - 1), m_points.back());
    } else if (IsRectangleLike() || m_kind == AnnotationKind::Ellipse) {
        PointF points[8];
        AnnotationGeometry::ComputeBoundingPoints(ToPoint(m_points.front()), ToPoint(m_points.back()), points);
        for (int i = 0; i < 8; ++i)
            AddHandle(factory, i, ToD2D(points[i]));
    }
}

HRESULT DrawGeometryOperation::LoadPictureFile(ID2D1RenderTarget* target, const std::wstring& path,
                                               ComPointer<ID2D1Bitmap>& slot) {
    // Loading goes through a local pointer, so a failure leaves the slot as it was.
    ComPointer<ID2D1Bitmap> bitmap;
    HRESULT hr = LoadBitmapFromFile(target, path.c_str(), 0, 0, bitmap.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        slot = bitmap;
    return hr;
}

HRESULT DrawGeometryOperation::BuildPencilPath(ID2D1Factory* factory) {
    ComPointer<ID2D1PathGeometry> path;
    HRESULT hr = factory->CreatePathGeometry(path.ReleaseAndGetAddressOf());
    ComPointer<ID2D1GeometrySink> sink;
    if (SUCCEEDED(hr))
        hr = path->Open(sink.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        sink->BeginFigure(m_points.front(), D2D1_FIGURE_BEGIN_HOLLOW);
        for (size_t i = 1; i < m_points.size(); ++i)
            sink->AddLine(m_points[i]);
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
        // AddLine and the other drawing calls return nothing; an error in them surfaces in the
        // result of Close. The path is not usable until Close has succeeded, so m_geometry is set
        // only afterwards.
        hr = sink->Close();
    }
    if (FAILED(hr)) {
        TraceFailure(hr);
        return hr;
    }
    m_geometry = ComPointer<ID2D1Geometry>(path.Get());
    return S_OK;
}

HRESULT DrawGeometryOperation::BuildArrow(ID2D1Factory* factory) {
    const auto shape =
        AnnotationGeometry::ComputeArrow(ToPoint(m_points.front()), ToPoint(m_points.back()), m_strokeWidth);
    // Base, tip and polygon are stored before any Direct2D call, so they match the current points
    // even when creating the path fails.
    m_arrowBase = ToD2D(shape.base);
    m_arrowTip = m_points.back();
    for (int i = 0; i < 7; ++i)
        m_arrowPolygon[i] = ToD2D(shape.polygon[i]);

    ComPointer<ID2D1PathGeometry> path;
    HRESULT hr = factory->CreatePathGeometry(path.ReleaseAndGetAddressOf());
    ComPointer<ID2D1GeometrySink> sink;
    if (SUCCEEDED(hr))
        hr = path->Open(sink.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    // tail A, inner A, corner A, tip, corner B, inner B, tail B.
    const D2D1_POINT_2F* p = m_arrowPolygon;
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    sink->BeginFigure(p[5], D2D1_FIGURE_BEGIN_FILLED);
    // The array starts at the tip, with odd indices on one side and even ones on the other. The
    // order 5, 3, 1, 0, 2, 4, 6 therefore runs up one side, over the tip and down the other; plain
    // index order would jump from side to side.
    const D2D1_POINT_2F outline[] = {p[3], p[1], p[0], p[2], p[4], p[6]};
    sink->AddLines(outline, ARRAYSIZE(outline));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    hr = sink->Close();
    if (SUCCEEDED(hr))
        m_geometry = ComPointer<ID2D1Geometry>(path.Get());
    return hr;
}

HRESULT DrawGeometryOperation::BuildGeometry(ID2D1RenderTarget* target, bool finished) {
    if (!target)
        return E_POINTER;
    CritSecGuard guard(m_lock);
    ComPointer<ID2D1Factory> factory;
    // Direct2D resources must come from the same factory to be used together, so the geometry is
    // made with the target's own factory.
    target->GetFactory(factory.ReleaseAndGetAddressOf());
    if (!factory)
        return E_FAIL;

    // A pencil stroke in progress keeps its geometry; everything else starts afresh.
    if (!(m_kind == AnnotationKind::Pencil && !finished))
        m_geometry = nullptr;
    if (m_points.empty())
        return S_OK;

    const D2D1_POINT_2F first = m_points.front(), last = m_points.back();
    HRESULT hr = S_OK;
    switch (m_kind) {
    case AnnotationKind::Pencil:
        // The stroke's off-screen target is created once and cleared to full transparency; later
        // calls find it set and keep what it holds.
        if (!m_pencilTarget && !m_finished) {
            hr = target->CreateCompatibleRenderTarget(m_pencilTarget.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr)) {
                m_pencilTarget->BeginDraw();
                m_pencilTarget->Clear(D2D1::ColorF(0, 0.0f));
                hr = m_pencilTarget->EndDraw();
            }
        }
        if (finished)
            hr = BuildPencilPath(factory);
        break;
    case AnnotationKind::Line:
        if (HasDistinctEnds()) {
            ComPointer<ID2D1PathGeometry> path;
            hr = factory->CreatePathGeometry(path.ReleaseAndGetAddressOf());
            ComPointer<ID2D1GeometrySink> sink;
            if (SUCCEEDED(hr))
                hr = path->Open(sink.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr)) {
                sink->BeginFigure(first, D2D1_FIGURE_BEGIN_HOLLOW);
                sink->AddLine(last);
                sink->EndFigure(D2D1_FIGURE_END_OPEN);
                hr = sink->Close();
            }
            if (SUCCEEDED(hr))
                m_geometry = ComPointer<ID2D1Geometry>(path.Get());
            RebuildHandles(factory);
        }
        break;
    case AnnotationKind::Ellipse:
        if (HasDistinctEnds()) {
            RebuildHandles(factory);
            // Half the signed distance added to the first point gives the centre whichever way the
            // shape was dragged, but the radii need fabs. From (10, 40) to (30, 20) the centre is
            // (20, 30) and the y radius is |-10| = 10.
            const D2D1_ELLIPSE ellipse =
                D2D1::Ellipse(D2D1::Point2F((last.x - first.x) / 2.0f + first.x, (last.y - first.y) / 2.0f + first.y),
                              std::fabs((last.x - first.x) / 2.0f), std::fabs((last.y - first.y) / 2.0f));
            ComPointer<ID2D1EllipseGeometry> geometry;
            hr = factory->CreateEllipseGeometry(ellipse, geometry.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr))
                m_geometry = ComPointer<ID2D1Geometry>(geometry.Get());
        }
        break;
    case AnnotationKind::Arrow:
        if (HasDistinctEnds()) {
            RebuildHandles(factory);
            hr = BuildArrow(factory);
        }
        break;
    default:
        // Any other kind, or a rectangle without distinct ends, leaves here with S_OK and no
        // geometry.
        if (IsRectangleLike() && HasDistinctEnds()) {
            RebuildHandles(factory);
            if (m_kind == AnnotationKind::FilePicture && !m_picturePath.empty()) {
                // Each picture is decoded once per target and then kept.
                if (m_pictureOnSecondTarget) {
                    // The load result is not passed on, so the rectangle is built even without its
                    // picture; the slot then stays empty and the next build tries again.
                    if (!m_pictureBitmap2)
                        LoadPictureFile(target, m_picturePath, m_pictureBitmap2);
                } else if (!m_pictureBitmap) {
                    LoadPictureFile(target, m_picturePath, m_pictureBitmap);
                }
            }
            if (m_kind == AnnotationKind::TextBox)
                SetTextFormat(m_textFormatInfo);
            ComPointer<ID2D1RectangleGeometry> geometry;
            // Ordered corners: a box drawn up or to the left is the same box.
            const auto r = AnnotationGeometry::NormalizedRect({first.x, first.y}, {last.x, last.y});
            hr = factory->CreateRectangleGeometry(D2D1::RectF(r.left, r.top, r.right, r.bottom),
                                                  geometry.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr))
                m_geometry = ComPointer<ID2D1Geometry>(geometry.Get());
        }
        break;
    }
    return hr;
}
