// DrawGeometryOperation: construction, the plain setters and getters, text, moving and resizing.

#include "drawing/DrawGeometryOperation.h"

#include <cfloat>

#include "drawing/AnnotationKind.h"
#include "foundation/GraphicsFactories.h"

namespace {

using AnnotationGeometry::PointF;
using AnnotationGeometry::ToD2D;
using AnnotationGeometry::ToPoint;

} // namespace

// The factory call's result is dropped here, so a failure shows up later, when SetTextFormat finds
// m_writeFactory null and returns E_FAIL.
DrawGeometryOperation::DrawGeometryOperation() {
    // Without the factory text boxes show no text; everything else still works.
    GetDWriteFactory(m_writeFactory.ReleaseAndGetAddressOf());
}

DrawGeometryOperation::~DrawGeometryOperation() = default;

HRESULT DrawGeometryOperation::ReleaseBrushes() {
    CritSecGuard guard(m_lock);
    // Every brush belongs to the target it was made for; the pictures stay, each is kept
    // for the target it was loaded for.
    m_lineBrush = nullptr;
    m_fillBrush = nullptr;
    m_handleBrush = nullptr;
    m_frameBrush = nullptr;
    return S_OK;
}

// Changing the colour drops the brush, because CreateDeviceResources only fills empty slots. The
// next Draw then makes a brush from m_lineColor; with the old brush still in place the new colour
// would not show.
HRESULT DrawGeometryOperation::SetLineColor(D2D1_COLOR_F color) {
    m_lineBrush = nullptr;
    m_lineColor = color;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetFillColor(D2D1_COLOR_F color) {
    m_fillBrush = nullptr;
    m_fillColor = color;
    return S_OK;
}

// Only the number is stored. Most shapes pass it to Direct2D on each Draw, but an arrow has the
// width built into its outline, so Draw compares it with m_arrowBuiltWidth and rebuilds when they
// differ.
HRESULT DrawGeometryOperation::SetStrokeWidth(float width) {
    m_strokeWidth = width;
    return S_OK;
}

// With a null target the scale is recorded and the handles stay as they were. Otherwise they are
// rebuilt with the target's own factory, since Direct2D does not mix resources of different
// factories.
HRESULT DrawGeometryOperation::SetScale(float scale, ID2D1RenderTarget* target) {
    m_scale = scale;
    if (!target)
        return S_OK;
    ComPointer<ID2D1Factory> factory;
    target->GetFactory(factory.ReleaseAndGetAddressOf());
    // Draw and HitTest walk m_handles under this lock, so the rebuild must not run beside them.
    CritSecGuard guard(m_lock);
    RebuildHandles(factory);
    return S_OK;
}

// Divides each point by the divisors and stores the new scale: with divisors 2 and 4, the point
// (200, 100) becomes (100, 25). The points change in place, so a second call divides again.
HRESULT DrawGeometryOperation::RescalePoints(ID2D1RenderTarget* target, float scale, float divisorX, float divisorY) {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // divisors. Nothing has been changed yet when E_INVALIDARG is returned.
    if (!(divisorX > 0.0f) || !(divisorY > 0.0f))
        return E_INVALIDARG;
    for (auto& p : m_points) {
        p.x /= divisorX;
        p.y /= divisorY;
    }
    RecomputeBoundingPoints();
    m_scale = scale;
    if (m_points.empty())
        return S_OK;
    return BuildGeometry(target, true);
}

// The flag chooses which of the two file picture bitmaps LoadImages fills and Draw shows. The
// geometry is rebuilt in the state the annotation is already in, finished or not.
HRESULT DrawGeometryOperation::SetPictureTargetFlag(ID2D1RenderTarget* target, BOOL onSecond) {
    m_pictureOnSecondTarget = onSecond;
    if (m_points.empty())
        return S_OK;
    return BuildGeometry(target, m_finished != FALSE);
}

HRESULT DrawGeometryOperation::SetKind(int kind) {
    m_kind = kind;
    return S_OK;
}

HRESULT DrawGeometryOperation::GetKind(int* out) {
    if (!out)
        return E_POINTER;
    *out = m_kind;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetBitmap(ID2D1Bitmap* bitmap) {
    m_selectionBitmap = bitmap;
    return S_OK;
}

// The kind decides which path is stored, so SetKind has to come first. For kinds other than the
// two picture kinds the path is dropped and the call still returns S_OK.
HRESULT DrawGeometryOperation::SetImagePath(const std::wstring& path) {
    if (m_kind == AnnotationKind::FilePicture) {
        m_picturePath = path;
    } else if (m_kind == AnnotationKind::SelectionPicture) {
        m_selectionPath = path;
    }
    return S_OK;
}

HRESULT DrawGeometryOperation::SetSelectionBitmap(ID2D1Bitmap* bitmap, const std::wstring& path) {
    m_selectionBitmap2 = bitmap;
    m_selectionPath = path;
    return S_OK;
}

// Loads only into empty slots, so a bitmap handed in earlier is kept and repeated calls cost
// nothing once the slots are filled. A selection picture is loaded for both targets, a file
// picture only for the one its flag names. A null target is skipped without an error.
HRESULT DrawGeometryOperation::LoadImages(ID2D1RenderTarget* first, ID2D1RenderTarget* second) {
    CritSecGuard guard(m_lock);
    HRESULT hr = S_OK;
    if (m_kind == AnnotationKind::SelectionPicture && !m_selectionPath.empty()) {
        if (second && !m_selectionBitmap2) {
            hr = LoadPictureFile(second, m_selectionPath, m_selectionBitmap2);
        }
        if (first && !m_selectionBitmap) {
            HRESULT hr2 = LoadPictureFile(first, m_selectionPath, m_selectionBitmap);
            // Both loads are tried even if the first one fails; the earlier error is the one that
            // is returned.
            if (SUCCEEDED(hr))
                hr = hr2;
        }
    } else if (m_kind == AnnotationKind::FilePicture && !m_picturePath.empty()) {
        if (m_pictureOnSecondTarget) {
            if (second && !m_pictureBitmap2)
                hr = LoadPictureFile(second, m_picturePath, m_pictureBitmap2);
        } else if (first && !m_pictureBitmap) {
            hr = LoadPictureFile(first, m_picturePath, m_pictureBitmap);
        }
    }
    return hr;
}

// For kinds without a picture the string is left as the caller passed it, and the result is still
// S_OK.
HRESULT DrawGeometryOperation::GetImagePath(std::wstring* out) {
    if (!out)
        return E_POINTER;
    if (m_kind == AnnotationKind::FilePicture) {
        *out = m_picturePath;
    } else if (m_kind == AnnotationKind::SelectionPicture) {
        *out = m_selectionPath;
    }
    return S_OK;
}

HRESULT DrawGeometryOperation::GetBitmap(ID2D1Bitmap** out) {
    return CopyToOut(out, m_selectionBitmap);
}

// When there are no points the caller's vector is not cleared, so a reused vector keeps its old
// contents. Pass an empty one to tell the cases apart.
HRESULT DrawGeometryOperation::CopyPoints(std::vector<D2D1_POINT_2F>* out) {
    if (!out)
        return E_POINTER;
    if (!m_points.empty())
        *out = m_points;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetText(const std::wstring& text) {
    m_text = text;
    return S_OK;
}

HRESULT DrawGeometryOperation::TypeChar(WPARAM ch, int repeat) {
    // The low 16 bits of a WM_CHAR lParam hold the repeat count and the higher bits hold key
    // flags. A value of 0x001E0001 therefore gives a count of 1.
    const int count = repeat & 0xFFFF;
    for (int i = 0; i < count; ++i) {
        // 8 is backspace and removes the last character, doing nothing on empty text. Tab (9) and
        // escape (27) are ignored; other codes, carriage return included, are appended as they
        // come.
        if (ch == 8) {
            if (!m_text.empty())
                m_text.pop_back();
        } else if (ch != 9 && ch != 27) {
            m_text.push_back(static_cast<wchar_t>(ch));
        }
    }
    return S_OK;
}

HRESULT DrawGeometryOperation::CopyBoundingPoints(std::vector<D2D1_POINT_2F>* out) {
    if (!out)
        return E_POINTER;
    if (!m_boundingPoints.empty())
        *out = m_boundingPoints;
    return S_OK;
}

// Overwrites the mode whatever it was, so it also ends a move or resize that HitTest began: MoveBy
// changes points only in modes 1 and 2.
HRESULT DrawGeometryOperation::ShowHandles(BOOL show) {
    m_editMode = show ? 3 : 0;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetSelectionTargetFlag(BOOL onFirst) {
    m_selectionOnFirstTarget = onFirst;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetTextFormat(const TextFormatInfo& info) {
    // 96 dpi is the fallback if the Direct2D factory cannot be had; one point is then 96/72 of a
    // unit.
    float dpiX = 96.0f, dpiY = 96.0f;
    ComPointer<ID2D1Factory> d2d;
    if (SUCCEEDED(GetD2DFactory(d2d.ReleaseAndGetAddressOf())) && d2d) {
        d2d->GetDesktopDpi(&dpiX, &dpiY);
    }
    m_textFormatInfo = info;
    // The name arrays are fixed in size and CreateTextFormat reads up to a terminator. Forcing one
    // into the last element keeps a completely filled array from being read past its end.
    m_textFormatInfo.fontFamilyName[ARRAYSIZE(m_textFormatInfo.fontFamilyName) - 1] = L'\0';
    m_textFormatInfo.localeName[ARRAYSIZE(m_textFormatInfo.localeName) - 1] = L'\0';
    if (!m_writeFactory)
        return E_FAIL;
    // The record's size is in points.
    ComPointer<IDWriteTextFormat> format;
    // Points become Direct2D units by dpi / 72: a 12 point font at 96 dpi gives 12 * 96 / 72 = 16.
    HRESULT hr = m_writeFactory->CreateTextFormat(
        m_textFormatInfo.fontFamilyName, nullptr, static_cast<DWRITE_FONT_WEIGHT>(m_textFormatInfo.fontWeight),
        static_cast<DWRITE_FONT_STYLE>(m_textFormatInfo.fontStyle),
        static_cast<DWRITE_FONT_STRETCH>(m_textFormatInfo.fontStretch), m_textFormatInfo.fontSize * dpiX / 72.0f,
        m_textFormatInfo.localeName, format.ReleaseAndGetAddressOf());
    // The format is replaced only on success, so text goes on being drawn with the previous one
    // after a failure. m_textFormatInfo already holds the new record by then.
    if (SUCCEEDED(hr))
        m_textFormat = format;
    return hr;
}

// Geometry and handles stay, as they do not depend on a device. Brushes and stroke styles come
// back by themselves in the next Draw, but released pictures need another LoadImages call before
// they show again.
HRESULT DrawGeometryOperation::ReleaseResources() {
    CritSecGuard guard(m_lock);
    m_handleBrush = nullptr;
    m_frameBrush = nullptr;
    m_lineBrush = nullptr;
    m_fillBrush = nullptr;
    m_pictureBitmap = nullptr;
    m_pictureBitmap2 = nullptr;
    // A pasted picture with a file is loaded again from it; one without keeps its pixels.
    if (!m_selectionPath.empty()) {
        m_selectionBitmap = nullptr;
        m_selectionBitmap2 = nullptr;
    }
    m_flatStrokeStyle = nullptr;
    m_roundStrokeStyle = nullptr;
    return S_OK;
}

// Ends the input phase: AddPoint stores no further points, and a pencil stroke is drawn from its
// geometry rather than from the bitmap in m_pencilTarget, which is let go here. The annotation
// counts as finished even when the build fails; that error is returned.
HRESULT DrawGeometryOperation::Finish(ID2D1RenderTarget* target) {
    CritSecGuard guard(m_lock);
    HRESULT hr = S_OK;
    if (!m_points.empty())
        hr = BuildGeometry(target, true);
    m_finished = TRUE;
    m_pencilTarget = nullptr;
    return hr;
}

// Writes two points, top left and then bottom right. With no points, or for a kind not listed in
// the switch, it returns S_OK and leaves the vector untouched, so the caller should check its
// size.
HRESULT DrawGeometryOperation::GetBounds(std::vector<D2D1_POINT_2F>* out) {
    if (!out)
        return E_POINTER;
    if (m_points.empty())
        return S_OK;
    const PointF first = ToPoint(m_points.front()), last = ToPoint(m_points.back());
    AnnotationGeometry::RectF r{};
    switch (m_kind) {
    // Uses the seven stored outline corners and not the two end points, which would leave out the
    // width of the head.
    case AnnotationKind::Arrow: {
        PointF polygon[7];
        for (int i = 0; i < 7; ++i)
            polygon[i] = ToPoint(m_arrowPolygon[i]);
        r = AnnotationGeometry::ArrowBounds(polygon);
        break;
    }
    case AnnotationKind::Line:
    case AnnotationKind::Rectangle:
    case AnnotationKind::Ellipse:
        r = AnnotationGeometry::ShapeBounds(first, last, m_strokeWidth);
        break;
    case AnnotationKind::TextBox:
    // A picture covers its box, whichever way it was placed.
    case AnnotationKind::FilePicture:
    case AnnotationKind::SelectionPicture:
        r = AnnotationGeometry::NormalizedRect(first, last);
        break;
    default:
        return S_OK;
    }
    out->assign({D2D1::Point2F(r.left, r.top), D2D1::Point2F(r.right, r.bottom)});
    return S_OK;
}

// Acts on the mode and handle index that HitTest set: mode 1 shifts all points, mode 2 drags one
// handle. In the other modes the points stay, but the geometry is still rebuilt. dx and dy are
// steps added to the current position, not distances from where the drag began.
HRESULT DrawGeometryOperation::MoveBy(ID2D1RenderTarget* target, float dx, float dy) {
    if (m_editMode == 1) {
        for (auto& p : m_points) {
            p.x += dx;
            p.y += dy;
        }
        if (m_kind == AnnotationKind::TextBox && target && !m_points.empty()) {
            const D2D1_SIZE_F size = target->GetSize();
            const auto moved = AnnotationGeometry::NormalizedRect(ToPoint(m_points.front()), ToPoint(m_points.back()));
            AnnotationGeometry::RectF inside{};
            // When the moved box does not fit the target, its corners are replaced by the
            // corrected rectangle. The front point then becomes the top left corner, whichever way
            // the box was drawn.
            if (!AnnotationGeometry::KeepTextBoxInside(moved, size.width, size.height, &inside)) {
                m_points.front() = D2D1::Point2F(inside.left, inside.top);
                m_points.back() = D2D1::Point2F(inside.right, inside.bottom);
            }
            m_lastInsideRect = D2D1::RectF(inside.left, inside.top, inside.right, inside.bottom);
        }
        if (m_kind != AnnotationKind::Pencil && m_kind != AnnotationKind::Eraser &&
            m_kind != AnnotationKind::ClearArea) {
            RecomputeBoundingPoints();
        }
    } else if (m_editMode == 2 && !m_points.empty()) {
        // These shapes are defined by two opposite corners, so a handle may alter one or both of
        // them. For other kinds the handle index is directly an index into m_points: index 1 moves
        // the second point.
        if (IsRectangleLike() || m_kind == AnnotationKind::Ellipse) {
            PointF first = ToPoint(m_points.front()), last = ToPoint(m_points.back());
            AnnotationGeometry::ResizeByHandle(m_handleIndex, dx, dy, &first, &last);
            m_points.front() = ToD2D(first);
            m_points.back() = ToD2D(last);
            RecomputeBoundingPoints();
        } else if (m_handleIndex >= 0 && static_cast<size_t>(m_handleIndex) < m_points.size()) {
            m_points[m_handleIndex].x += dx;
            m_points[m_handleIndex].y += dy;
        }
    }
    if (m_points.empty())
        return S_OK;
    return BuildGeometry(target, false);
}

HRESULT DrawGeometryOperation::SetSize(ID2D1RenderTarget* target, float width, float height) {
    if (m_points.empty())
        return S_OK;
    // Without a target there is no size to keep within, and FLT_MAX then stands for no limit.
    float limitX = FLT_MAX, limitY = FLT_MAX;
    if (target) {
        const D2D1_SIZE_F size = target->GetSize();
        limitX = size.width;
        limitY = size.height;
    }
    PointF first = ToPoint(m_points.front()), last = ToPoint(m_points.back());
    AnnotationGeometry::SetSizeFromEdges(width, height, limitX, limitY, &first, &last);
    m_points.front() = ToD2D(first);
    m_points.back() = ToD2D(last);
    RecomputeBoundingPoints();
    return BuildGeometry(target, false);
}
