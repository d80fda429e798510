/*
 * Works out the outlines, handles, bounds and hit areas of drawn annotations from two points, the
 * first and the last of a drag, and moves those points when a shape is resized. The functions keep
 * no state: results come back by value or through the caller's pointers. The last point may lie on
 * any side of the first, so most calculations either order the edges or carry a sign.
 * ComputeBoundingPoints and ResizeByHandle share one numbering of the eight handles, and a change
 * to it must be made in both.
 */
#include "drawing/AnnotationGeometry.h"

#include <algorithm>
#include <cmath>

namespace AnnotationGeometry {

// With tail (0,0), tip (10,0) and stroke 2 the head is 3 long, the base (7,0), the barbs (7,3) and
// (7,-3), and the shaft runs from y = -1 to 1, the stroke's width. The indices do not follow the
// outline; 0, 1, 3, 5, 6, 4, 2 does.
ArrowShape ComputeArrow(PointF tail, PointF tip, float strokeWidth) {
    const double fx = tail.x, fy = tail.y, tx = tip.x, ty = tip.y;
    const double length = std::sqrt((fx - tx) * (fx - tx) + (fy - ty) * (fy - ty));
    const double head = 1.5 * static_cast<double>(strokeWidth);

    double px = fx, py = fy;
    // An arrow shorter than its head keeps the base at the tail, so the head shrinks to the
    // arrow's length and the shaft vanishes. The second test prevents dividing by zero when stroke
    // and length are both 0.
    if (length >= head && length > 0.0) {
        px = tx + head / length * (fx - tx);
        py = ty + head / length * (fy - ty);
    }
    // The head vector (tip minus base) turned a quarter turn either way.
    const double ax = px + py - ty, ay = tx - px + py;
    const double bx = px - py + ty, by = px - tx + py;

    ArrowShape shape{};
    shape.base = {static_cast<float>(px), static_cast<float>(py)};
    shape.polygon[0] = tip;
    shape.polygon[1] = {static_cast<float>(ax), static_cast<float>(ay)};
    shape.polygon[2] = {static_cast<float>(bx), static_cast<float>(by)};
    shape.polygon[3] = {static_cast<float>(ax + (bx - ax) / 3.0), static_cast<float>(ay + (by - ay) / 3.0)};
    shape.polygon[4] = {static_cast<float>(bx + (ax - bx) / 3.0), static_cast<float>(by + (ay - by) / 3.0)};
    shape.polygon[5] = {static_cast<float>(fx + (ax - bx) / 6.0), static_cast<float>(fy + (ay - by) / 6.0)};
    shape.polygon[6] = {static_cast<float>(fx + (bx - ax) / 6.0), static_cast<float>(fy + (by - ay) / 6.0)};
    return shape;
}

// Goes round the box from the first point: even indices are corners, odd ones the middles of
// edges. Sizes are cut to whole units, so from (0,0) to (5.8,3.2) the far corner is (5,3) and the
// middles lie at 2 and 1.
void ComputeBoundingPoints(PointF first, PointF last, PointF out[8]) {
    const int w = static_cast<int>(std::fabs(last.x - first.x));
    const int h = static_cast<int>(std::fabs(last.y - first.y));
    const float sx = last.x >= first.x ? 1.0f : -1.0f;
    const float sy = last.y >= first.y ? 1.0f : -1.0f;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float hw = static_cast<float>(w / 2), hh = static_cast<float>(h / 2);
    out[0] = first;
    out[1] = {first.x + sx * hw, first.y};
    out[2] = {first.x + sx * fw, first.y};
    out[3] = {first.x + sx * fw, first.y + sy * hh};
    out[4] = {first.x + sx * fw, first.y + sy * fh};
    out[5] = {first.x + sx * hw, first.y + sy * fh};
    out[6] = {first.x, first.y + sy * fh};
    out[7] = {first.x, first.y + sy * hh};
}

RectF HandleRect(PointF at, float scale, bool textBox) {
    // This is half the side: at scale 1 a handle is 10 units square, or 6 on a text box.
    const float s = (textBox ? 3.0f : 5.0f) * scale;
    return {at.x - s, at.y - s, at.x + s, at.y + s};
}

RectF TextBoxTextRect(PointF first, PointF last, float scale) {
    // The frame is inset by 2 at the first point's edge and 4 at the last point's edge; the
    // result is always ordered so that text boxes dragged up or left show their text too.
    RectF r{};
    if (last.x > first.x) {
        r.left = first.x + 2.0f * scale;
        r.right = last.x - 4.0f * scale;
    } else {
        // Dragged left from 100 to 20 at scale 1, the text runs from 24 to 98: the wider inset
        // stays with the last point.
        r.left = last.x + 4.0f * scale;
        r.right = first.x - 2.0f * scale;
    }
    if (last.y > first.y) {
        r.top = first.y + 2.0f * scale;
        r.bottom = last.y - 4.0f * scale;
    } else {
        r.top = last.y + 4.0f * scale;
        r.bottom = first.y - 2.0f * scale;
    }
    return r;
}

RectF NormalizedRect(PointF first, PointF last) {
    return {std::min(first.x, last.x), std::min(first.y, last.y), std::max(first.x, last.x), std::max(first.y, last.y)};
}

RectF ShapeBounds(PointF first, PointF last, float strokeWidth) {
    RectF r = NormalizedRect(first, last);
    const float half = strokeWidth / 2.0f;
    // The extra 3 is added at the right and bottom only, and does not grow with the stroke. A box
    // from (10,10) to (20,20) with stroke 4 gives (8,8) to (25,25).
    return {r.left - half, r.top - half, r.right + half + 3.0f, r.bottom + half + 3.0f};
}

RectF ArrowBounds(const PointF polygon[7]) {
    // Starting from a real point, not from zero, keeps the origin out of the bounds. The order of
    // the points does not matter.
    RectF r{polygon[0].x, polygon[0].y, polygon[0].x, polygon[0].y};
    for (int i = 1; i < 7; ++i) {
        r.left = std::min(r.left, polygon[i].x);
        r.top = std::min(r.top, polygon[i].y);
        r.right = std::max(r.right, polygon[i].x);
        r.bottom = std::max(r.bottom, polygon[i].y);
    }
    return {r.left - 3.0f, r.top - 3.0f, r.right + 3.0f, r.bottom + 3.0f};
}

bool EllipseContainsPoint(PointF first, PointF last, float x, float y) {
    const double rx = std::fabs((last.x - first.x) / 2.0);
    const double ry = std::fabs((last.y - first.y) / 2.0);
    // A flat ellipse contains nothing, and leaving here also keeps the divisions below from
    // meeting a zero radius.
    if (rx <= 0.0 || ry <= 0.0)
        return false;
    const double cx = (last.x - first.x) / 2.0 + first.x;
    const double cy = (last.y - first.y) / 2.0 + first.y;
    const double nx = (x - cx) / rx, ny = (y - cy) / ry;
    // Scaled to a unit circle, with the edge counted as inside. For (0,0) to (10,4), the point
    // (5,4) gives 0 + 1 and is in; the corner (10,4) gives 1 + 1 and is out.
    return nx * nx + ny * ny <= 1.0;
}

// Moves just the coordinates that the handle's edges lie on. Nothing stops one point from passing
// the other, so afterwards first may be right of or below last.
void ResizeByHandle(int index, float dx, float dy, PointF* first, PointF* last) {
    switch (index) {
    case 0:
        first->x += dx;
        first->y += dy;
        break;
    case 1:
        first->y += dy;
        break;
    case 2:
        last->x += dx;
        first->y += dy;
        break;
    case 3:
        last->x += dx;
        break;
    case 4:
        last->x += dx;
        last->y += dy;
        break;
    case 5:
        last->y += dy;
        break;
    case 6:
        first->x += dx;
        last->y += dy;
        break;
    case 7:
        first->x += dx;
        break;
    default:
        break;
    }
}

// True means the box fits as it is, false that it had to be shifted; lastInside is written in both
// cases, with its edges ordered.
bool KeepTextBoxInside(RectF moved, float width, float height, RectF* lastInside) {
    RectF r{std::min(moved.left, moved.right), std::min(moved.top, moved.bottom), std::max(moved.left, moved.right),
            std::max(moved.top, moved.bottom)};
    if (r.left >= 0.0f && r.top >= 0.0f && r.right <= width && r.bottom <= height) {
        *lastInside = r;
        return true;
    }
    // A shifted box gets a whole-number size: from -5 to 45.5 the width 50.5 becomes 50, and the
    // box lands at 0 to 50.
    const float bw = static_cast<float>(static_cast<int>(r.right - r.left));
    const float bh = static_cast<float>(static_cast<int>(r.bottom - r.top));
    if (r.left < 0.0f)
        r = {0.0f, r.top, bw, r.bottom};
    if (r.right > width)
        r = {width - bw, r.top, width, r.bottom};
    if (r.top < 0.0f)
        r = {r.left, 0.0f, r.right, bh};
    if (r.bottom > height)
        r = {r.left, height - bh, r.right, height};
    *lastInside = r;
    return false;
}

// On each axis the smaller coordinate stays and the larger one moves, up to the limit. With
// first.x 100, last.x 40, width 80 and limit 110, first.x becomes min(120, 110) = 110.
void SetSizeFromEdges(float width, float height, float limitX, float limitY, PointF* first, PointF* last) {
    if (last->x > first->x) {
        last->x = std::min(first->x + width, limitX);
    } else {
        first->x = std::min(last->x + width, limitX);
    }
    if (last->y > first->y) {
        last->y = std::min(first->y + height, limitY);
    } else {
        first->y = std::min(last->y + height, limitY);
    }
}

} // namespace AnnotationGeometry
