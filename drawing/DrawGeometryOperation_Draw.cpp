// DrawGeometryOperation: drawing and hit testing.

#include "drawing/DrawGeometryOperation.h"

#include "drawing/AnnotationKind.h"

namespace {

using AnnotationGeometry::PointF;
using AnnotationGeometry::ToPoint;

// The rectangle of two corner points with its corners ordered, whatever the drag direction.
D2D1_RECT_F CornerRect(D2D1_POINT_2F first, D2D1_POINT_2F last) {
    const auto r = AnnotationGeometry::NormalizedRect(ToPoint(first), ToPoint(last));
    return D2D1::RectF(r.left, r.top, r.right, r.bottom);
}

// Cursors of the program's resources: over a shape that moves, over a shape, over a handle.
constexpr int kMoveCursor = 261;
constexpr int kShapeCursor = 262;
constexpr int kHandleCursor = 263;

void ShowCursorResource(int id) {
    // Windows treats icon and cursor handles alike, so SetCursor accepts the result. LoadIconW
    // returns a shared handle, which must not be destroyed.
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    // Without the resource the current cursor stays rather than disappearing.
    if (icon)
        SetCursor(icon);
}

// Maps a device point back through a world transform; false when it cannot be inverted.
bool InvertPoint(const D2D1_MATRIX_3X2_F& m, float x, float y, float* outX, float* outY) {
    // The translation is taken off first, then the 2x2 part is inverted. With a scale of 2 and an
    // offset of (10, 20), the device point (110, 70) gives px = 100, py = 50 and det = 4, hence x
    // = 100 * 2 / 4 = 50 and y = 50 * 2 / 4 = 25.
    const double det = static_cast<double>(m._11) * m._22 - static_cast<double>(m._12) * m._21;
    // A scale of zero, for example, flattens the plane and has no inverse. The outputs are left
    // unwritten, so the caller must look at the result first.
    if (det == 0.0)
        return false;
    const double px = x - m._31, py = y - m._32;
    *outX = static_cast<float>((px * m._22 - py * m._21) / det);
    *outY = static_cast<float>((py * m._11 - px * m._12) / det);
    return true;
}

} // namespace

// Fills only the empty slots, so it is cheap to call on each Draw. It needs a non-null target and
// m_lock held, both of which Draw sees to.
HRESULT DrawGeometryOperation::CreateDeviceResources(ID2D1RenderTarget* target) {
    ComPointer<ID2D1Factory> factory;
    target->GetFactory(factory.ReleaseAndGetAddressOf());
    if (!factory)
        return E_FAIL;
    HRESULT hr = S_OK;
    if (!m_flatStrokeStyle) {
        hr = factory->CreateStrokeStyle(D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                                                    D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER, 10.0f,
                                                                    D2D1_DASH_STYLE_SOLID, 0.0f),
                                        nullptr, 0, m_flatStrokeStyle.ReleaseAndGetAddressOf());
    }
    if (!m_roundStrokeStyle) {
        hr = factory->CreateStrokeStyle(D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                                    D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, 10.0f,
                                                                    D2D1_DASH_STYLE_SOLID, 0.0f),
                                        nullptr, 0, m_roundStrokeStyle.ReleaseAndGetAddressOf());
    }
    // An existing brush is reused without checking which target made it. ReleaseBrushes therefore
    // has to run before the annotation is drawn into a target that cannot share the old one's
    // resources.
    if (SUCCEEDED(hr) && !m_lineBrush) {
        hr = target->CreateSolidColorBrush(m_lineColor, m_lineBrush.ReleaseAndGetAddressOf());
    }
    if (SUCCEEDED(hr) && !m_fillBrush) {
        hr = target->CreateSolidColorBrush(m_fillColor, m_fillBrush.ReleaseAndGetAddressOf());
    }
    // Dark red for handles and orange for the text box frame are fixed, so no setter drops these
    // two brushes.
    if (SUCCEEDED(hr) && !m_handleBrush) {
        hr = target->CreateSolidColorBrush(D2D1::ColorF(139.0f / 255.0f, 0.0f, 0.0f, 1.0f),
                                           m_handleBrush.ReleaseAndGetAddressOf());
    }
    if (SUCCEEDED(hr) && !m_frameBrush) {
        hr = target->CreateSolidColorBrush(D2D1::ColorF(1.0f, 165.0f / 255.0f, 0.0f, 1.0f),
                                           m_frameBrush.ReleaseAndGetAddressOf());
    }
    return hr;
}

// Handles show in modes 1, 2 and 3, thus also during a move or resize. Callers invoke this after
// painting the shape so that the handles lie on top.
void DrawGeometryOperation::DrawHandles(ID2D1RenderTarget* target) {
    if (m_handles.empty() || m_editMode == 0 || !m_handleBrush)
        return;
    for (auto& entry : m_handles) {
        if (entry.second)
            target->FillGeometry(entry.second, m_handleBrush);
    }
}

// Stretches the whole bitmap over the box given by the first and last points. A picture that has
// not been loaded is skipped silently.
void DrawGeometryOperation::DrawPicture(ID2D1RenderTarget* target, ID2D1Bitmap* bitmap) {
    if (!bitmap || m_points.empty())
        return;
    const D2D1_POINT_2F first = m_points.front(), last = m_points.back();
    target->DrawBitmap(bitmap, CornerRect(first, last), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

void DrawGeometryOperation::DrawTextBox(ID2D1RenderTarget* target) {
    if (m_points.size() < 2)
        return;
    // The frame belongs to editing only; an unselected text box shows just its text.
    if (!m_handles.empty() && m_editMode != 0) {
        if (m_geometry)
            target->DrawGeometry(m_geometry, m_frameBrush, 5.0f, m_flatStrokeStyle);
        DrawHandles(target);
    }
    const auto r = AnnotationGeometry::TextBoxTextRect(ToPoint(m_points.front()), ToPoint(m_points.back()), m_scale);
    const D2D1_RECT_F rect = D2D1::RectF(r.left, r.top, r.right, r.bottom);
    // The clip cuts off text that does not fit the box. Each push needs its pop before EndDraw, so
    // the pop below stands outside the check for a format and brush.
    target->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    if (m_textFormat && m_lineBrush) {
        target->DrawText(m_text.c_str(), static_cast<UINT32>(m_text.size()), m_textFormat, rect, m_lineBrush,
                         D2D1_DRAW_TEXT_OPTIONS_NONE, DWRITE_MEASURING_MODE_NATURAL);
    }
    target->PopAxisAlignedClip();
}

// Issues drawing calls without BeginDraw or EndDraw, so the caller has to bracket it with them.
// The result covers only the creation of resources; Direct2D reports errors of the drawing calls
// themselves at EndDraw.
HRESULT DrawGeometryOperation::Draw(ID2D1RenderTarget* target) {
    if (!target)
        return E_POINTER;
    CritSecGuard guard(m_lock);
    HRESULT hr = CreateDeviceResources(target);
    if (FAILED(hr))
        return hr;

    switch (m_kind) {
    case AnnotationKind::Line:
        if (m_geometry) {
            target->DrawGeometry(m_geometry, m_lineBrush, m_strokeWidth, m_roundStrokeStyle);
            DrawHandles(target);
        }
        break;
    case AnnotationKind::Rectangle:
    case AnnotationKind::Ellipse:
        if (m_geometry) {
            // The fill comes first because the outline is centred on the edge: of a 4 unit stroke,
            // 2 units lie inside, and a later fill would cover them.
            target->FillGeometry(m_geometry, m_fillBrush);
            target->DrawGeometry(m_geometry, m_lineBrush, m_strokeWidth, m_flatStrokeStyle);
            DrawHandles(target);
        }
        break;
    case AnnotationKind::Arrow:
        if (m_geometry && m_lineBrush) {
            // The stroke width shapes the arrow's outline itself. If it was built for 1 and the
            // width is now 5, the geometry is made again once, and later draws find the two values
            // equal.
            if (m_arrowBuiltWidth != m_strokeWidth) {
                BuildGeometry(target, m_finished != FALSE);
                m_arrowBuiltWidth = m_strokeWidth;
            }
            // Checked again because the rebuild above may have changed m_geometry.
            if (m_geometry) {
                // The geometry is already the full arrow shape, so its contour is traced at the
                // width of m_scale and not at the stroke width, which would thicken the arrow a
                // second time.
                target->DrawGeometry(m_geometry, m_lineBrush, m_scale, nullptr);
                target->FillGeometry(m_geometry, m_lineBrush);
            }
            DrawHandles(target);
        }
        break;
    case AnnotationKind::Eraser: {
        const float w = m_strokeWidth;
        // Each point clears a square reaching w to every side: with w = 5, a point at (100, 100)
        // clears from 95 to 105 on both axes. Clear is needed because painting a transparent
        // colour would blend and leave the pixels unchanged; the clip confines it to the square.
        for (const auto& p : m_points) {
            target->PushAxisAlignedClip(D2D1::RectF(p.x - w, p.y - w, p.x + w, p.y + w), D2D1_ANTIALIAS_MODE_ALIASED);
            target->Clear(D2D1::ColorF(0, 0.0f));
            target->PopAxisAlignedClip();
        }
        break;
    }
    case AnnotationKind::ClearArea:
    case AnnotationKind::Cut:
        if (!m_points.empty()) {
            // Only the first and last points count; they are opposite corners of the area to
            // clear.
            const D2D1_POINT_2F first = m_points.front(), last = m_points.back();
            target->PushAxisAlignedClip(CornerRect(first, last), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
            target->Clear(D2D1::ColorF(0, 0.0f));
            target->PopAxisAlignedClip();
        }
        break;
    case AnnotationKind::SelectionPicture:
        DrawPicture(target, m_selectionOnFirstTarget ? m_selectionBitmap.Get() : m_selectionBitmap2.Get());
        break;
    case AnnotationKind::FilePicture:
        DrawPicture(target, m_pictureOnSecondTarget ? m_pictureBitmap2.Get() : m_pictureBitmap.Get());
        DrawHandles(target);
        break;
    case AnnotationKind::TextBox:
        DrawTextBox(target);
        break;
    case AnnotationKind::Pencil:
        // While the stroke is being drawn, its off-screen bitmap is copied at the origin in its
        // own size. After Finish the smooth geometry takes its place.
        if (!m_finished && m_pencilTarget) {
            ComPointer<ID2D1Bitmap> bitmap;
            if (SUCCEEDED(m_pencilTarget->GetBitmap(bitmap.ReleaseAndGetAddressOf()))) {
                const D2D1_SIZE_F size = bitmap->GetSize();
                target->DrawBitmap(bitmap, D2D1::RectF(0.0f, 0.0f, size.width, size.height), 1.0f,
                                   D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
            }
        } else if (m_finished && m_geometry) {
            target->DrawGeometry(m_geometry, m_lineBrush, m_strokeWidth, m_roundStrokeStyle);
        }
        break;
    default:
        break;
    }
    return hr;
}

HRESULT DrawGeometryOperation::AddPoint(ID2D1RenderTarget* target, float x, float y) {
    const D2D1_POINT_2F point = D2D1::Point2F(x, y);
    // Must be read before the new point is stored, or back() would return the new point itself.
    // For the first point, previous equals point, so no pencil segment is drawn.
    const D2D1_POINT_2F previous = m_points.empty() ? point : m_points.back();
    // After Finish the point is not stored, though the rest of the method still runs.
    if (!m_finished)
        m_points.push_back(point);

    switch (m_kind) {
    case AnnotationKind::Ellipse:
    case AnnotationKind::Arrow:
    case AnnotationKind::Line:
        RecomputeBoundingPoints();
        break;
    default:
        if (IsRectangleLike())
            RecomputeBoundingPoints();
        break;
    }

    HRESULT hr = S_OK;
    // A repeated position would give a segment of zero length, so it is not drawn.
    if (m_kind == AnnotationKind::Pencil && (previous.x != x || previous.y != y)) {
        CritSecGuard guard(m_lock);
        if (m_pencilTarget) {
            ComPointer<ID2D1Factory> factory;
            m_pencilTarget->GetFactory(factory.ReleaseAndGetAddressOf());
            if (!m_pencilStrokeStyle && factory) {
                hr = factory->CreateStrokeStyle(D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                                            D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND,
                                                                            10.0f, D2D1_DASH_STYLE_SOLID, 0.0f),
                                                nullptr, 0, m_pencilStrokeStyle.ReleaseAndGetAddressOf());
            }
            if (SUCCEEDED(hr) && !m_pencilBrush) {
                hr = m_pencilTarget->CreateSolidColorBrush(m_lineColor, m_pencilBrush.ReleaseAndGetAddressOf());
            }
            if (SUCCEEDED(hr)) {
                // There is no Clear after BeginDraw, so the earlier segments stay in the bitmap
                // and only the line from the previous point is added.
                m_pencilTarget->BeginDraw();
                m_pencilTarget->DrawLine(previous, point, m_pencilBrush, m_strokeWidth, m_pencilStrokeStyle);
                // DrawLine returns nothing; its errors arrive here. A failure also skips the
                // rebuild below and is returned to the caller.
                hr = m_pencilTarget->EndDraw();
            }
        }
    }
    if (SUCCEEDED(hr) && !m_points.empty())
        hr = BuildGeometry(target, false);
    return hr;
}

// m_geometry must not be null; HitTest checks that first. The coordinates are device points, and
// the transform places the shape among them.
bool DrawGeometryOperation::HitsShape(ID2D1RenderTarget*, float x, float y, const D2D1_MATRIX_3X2_F& transform) {
    BOOL contains = FALSE;
    HRESULT hr = S_OK;
    if (m_kind == AnnotationKind::Line || m_kind == AnnotationKind::TextBox) {
        // The extra 10 units add 5 on either side, so that thin lines can be grabbed: a stroke of
        // 2 is tested as 12 wide and is hit up to 6 units from its middle. A text box is tested
        // the same way, so its frame responds but its interior does not.
        hr = m_geometry->StrokeContainsPoint(D2D1::Point2F(x, y), m_strokeWidth + 10.0f, nullptr, transform, 0.25f,
                                             &contains);
    } else if (m_kind == AnnotationKind::Ellipse) {
        // Exact ellipse test of our own: not every Direct2D implementation answers for ellipses.
        float lx = 0.0f, ly = 0.0f;
        // The ellipse test works on the untransformed corner points, so the device point is first
        // mapped back. Without an inverse there is no hit.
        if (m_points.empty() || !InvertPoint(transform, x, y, &lx, &ly))
            return false;
        return AnnotationGeometry::EllipseContainsPoint(ToPoint(m_points.front()), ToPoint(m_points.back()), lx, ly);
    } else {
        // Tests the interior whatever the fill colour is, so a rectangle with a transparent fill
        // can still be grabbed in the middle.
        hr = m_geometry->FillContainsPoint(D2D1::Point2F(x, y), transform, &contains);
    }
    return SUCCEEDED(hr) && contains;
}

// Returns 1 for a hit and 0 for a miss. Both are success codes, so SUCCEEDED cannot tell them
// apart and callers must compare the value. On a miss the edit mode and the cursor are left alone.
HRESULT DrawGeometryOperation::HitTest(ID2D1RenderTarget* target, float x, float y, BOOL arm) {
    if (!target)
        return E_POINTER;
    CritSecGuard guard(m_lock);
    D2D1_MATRIX_3X2_F transform = D2D1::Matrix3x2F::Identity();
    // The shape is tested under the same transform it is drawn with, so that the point matches
    // what is on the screen.
    target->GetTransform(&transform);

    bool hit = false;
    if (m_geometry && HitsShape(target, x, y, transform)) {
        hit = true;
        // With arm set, a hit on the body starts a move that MoveBy then carries out; without it
        // only the cursor changes.
        if (arm) {
            m_editMode = 1;
            ShowCursorResource(kMoveCursor);
        } else {
            ShowCursorResource(kShapeCursor);
        }
    }
    // Handles are tested after the body and may overwrite its mode and cursor. A handle lying over
    // the shape thus means resizing, not moving.
    for (auto& entry : m_handles) {
        BOOL contains = FALSE;
        if (entry.second && SUCCEEDED(entry.second->FillContainsPoint(D2D1::Point2F(x, y), transform, &contains)) &&
            contains) {
            m_editMode = 2;
            m_handleIndex = entry.first;
            ShowCursorResource(kHandleCursor);
            hit = true;
            break;
        }
    }
    return hit ? 1 : 0;
}
