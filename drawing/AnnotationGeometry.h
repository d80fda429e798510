#pragma once
// Platform-free geometry of the annotation objects: arrow polygons, the eight bounding
// points of a rectangle-like object, handle squares, text-box insets, bounds, the ellipse
// hit test and the moving and resizing rules. Everything is in target pixels.

namespace AnnotationGeometry {

struct PointF {
    float x;
    float y;
};

struct RectF {
    float left;
    float top;
    float right;
    float bottom;
};

// An arrow from `tail` to `tip`: the base centre of its head and the seven polygon points
// tip, corner A, corner B, inner A, inner B, tail A, tail B.
struct ArrowShape {
    PointF base;
    PointF polygon[7];
};

// The head is 1.5 stroke widths long and twice as wide as long; the shaft is one stroke
// width wide. A shaft shorter than the head puts the head's base on the tail.
ArrowShape ComputeArrow(PointF tail, PointF tip, float strokeWidth);

// Index 0 is always `first`, index 4 always the `last` corner, whatever the drag direction;
// sizes are truncated to whole pixels and halved in integer division.
void ComputeBoundingPoints(PointF first, PointF last, PointF out[8]);

// The square of a selection handle: half side 5 × scale, 3 × scale for a text box.
RectF HandleRect(PointF at, float scale, bool textBox);

// The rectangle that holds a text box's text inside its frame.
RectF TextBoxTextRect(PointF first, PointF last, float scale);

// (min, max) corner rectangle of two points.
RectF NormalizedRect(PointF first, PointF last);

// Area covered by a line, rectangle or ellipse drawn with `strokeWidth`.
RectF ShapeBounds(PointF first, PointF last, float strokeWidth);

// Area covered by an arrow polygon.
RectF ArrowBounds(const PointF polygon[7]);

// Whether (x, y) lies inside or on the ellipse inscribed in the rectangle of two points.
bool EllipseContainsPoint(PointF first, PointF last, float x, float y);

// Resizing a rectangle-like object by the handle `index` (0..7) moves its corners.
void ResizeByHandle(int index, float dx, float dy, PointF* first, PointF* last);

// Keeping a moved text box inside a target of width × height. `moved` is normalised first.
// When it lies wholly inside it becomes `lastInside` and true is returned. Otherwise every
// edge it crosses is pushed back inside (left, right, top, bottom in turn, the box keeping
// its size), the result becomes `lastInside` and false is returned; the caller then puts
// the box there.
bool KeepTextBoxInside(RectF moved, float width, float height, RectF* lastInside);

// Sets a box's size from its left and top edges, keeping the moved edge within the limit.
void SetSizeFromEdges(float width, float height, float limitX, float limitY, PointF* first, PointF* last);

} // namespace AnnotationGeometry
