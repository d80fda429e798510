// Geometry of the annotation objects that needs no platform: arrows, bounding points,
// handles, insets, bounds, the ellipse test and moving and resizing rules.

#include <gtest/gtest.h>

#include <cmath>

#include "drawing/AnnotationGeometry.h"

using namespace AnnotationGeometry;

namespace {

// The tolerance is absolute, a thousandth of a unit, because the arrow points come out of float
// arithmetic and need not match to the last bit. The label says which of the checked points was
// off.
void ExpectPoint(PointF actual, float x, float y, const char* what) {
    EXPECT_NEAR(actual.x, x, 1e-3) << what;
    EXPECT_NEAR(actual.y, y, 1e-3) << what;
}

} // namespace

// The polygon stores its points in pairs, one on either side of the shaft, and not in the order of
// the outline. Walking round the edge would visit 0, 1, 3, 5, 6, 4, 2, so code that joins the
// points needs that order.
TEST(ArrowGeometry, HeadIsOneAndAHalfStrokesLongAndShaftOneStrokeWide) {
    // Horizontal arrow to the right, stroke 10: head 15 long, 30 wide; shaft 10 wide.
    const ArrowShape a = ComputeArrow({20, 100}, {180, 100}, 10.0f);
    // The base is the tip moved back by the head length, 180 - 15 = 165. The corners then lie 15
    // to either side of y 100, and the inner and tail points 5 to either side.
    ExpectPoint(a.base, 165, 100, "base");
    ExpectPoint(a.polygon[0], 180, 100, "tip");
    ExpectPoint(a.polygon[1], 165, 115, "corner A");
    ExpectPoint(a.polygon[2], 165, 85, "corner B");
    ExpectPoint(a.polygon[3], 165, 105, "inner A");
    ExpectPoint(a.polygon[4], 165, 95, "inner B");
    ExpectPoint(a.polygon[5], 20, 105, "tail A");
    ExpectPoint(a.polygon[6], 20, 95, "tail B");
}

// An arrow shorter than its head must not get a base behind its tail: 55 - 15 would give x 40, but
// the base stops at the tail, x 50.
TEST(ArrowGeometry, ShortArrowPutsTheHeadBaseOnTheTail) {
    const ArrowShape a = ComputeArrow({50, 50}, {55, 50}, 10.0f); // 5 < 15
    ExpectPoint(a.base, 50, 50, "base on tail");
    ExpectPoint(a.polygon[0], 55, 50, "tip");
}

// Distances are measured here instead of coordinates, so the check doesn't depend on the arrow's
// direction. With stroke 4 the head is 1.5 * 4 = 6 long, its corners are 3 * 4 = 12 apart and the
// tail points 4 apart. The arrow is about 141 long, far more than the head needs.
TEST(ArrowGeometry, DiagonalArrowKeepsItsProportions) {
    const ArrowShape a = ComputeArrow({0, 0}, {100, 100}, 4.0f);
    const float headX = a.polygon[0].x - a.base.x, headY = a.polygon[0].y - a.base.y;
    EXPECT_NEAR(std::sqrt(headX * headX + headY * headY), 6.0, 1e-3);
    const float wx = a.polygon[1].x - a.polygon[2].x, wy = a.polygon[1].y - a.polygon[2].y;
    EXPECT_NEAR(std::sqrt(wx * wx + wy * wy), 12.0, 1e-3);
    const float sx = a.polygon[5].x - a.polygon[6].x, sy = a.polygon[5].y - a.polygon[6].y;
    EXPECT_NEAR(std::sqrt(sx * sx + sy * sy), 4.0, 1e-3);
}

// Even indices are corners and odd ones the middles between them. From index 0 the walk goes along
// the first point's horizontal edge, reaches the last point's corner at 4 and comes back, so
// dragging up or left gives mirrored positions with the same numbering.
TEST(BoundingPoints, IndexZeroStaysOnTheFirstCornerInEveryDragDirection) {
    struct Case {
        PointF first, last;
        PointF expected[8];
    } cases[] = {
        {{10, 20}, {31, 41}, {{10, 20}, {20, 20}, {31, 20}, {31, 30}, {31, 41}, {20, 41}, {10, 41}, {10, 30}}},
        {{100, 100}, {60, 70}, {{100, 100}, {80, 100}, {60, 100}, {60, 85}, {60, 70}, {80, 70}, {100, 70}, {100, 85}}},
        {{100, 10}, {50, 60}, {{100, 10}, {75, 10}, {50, 10}, {50, 35}, {50, 60}, {75, 60}, {100, 60}, {100, 35}}},
        // Fractional sizes are truncated before halving.
        {{0, 0}, {10.7f, 5.9f}, {{0, 0}, {5, 0}, {10, 0}, {10, 2}, {10, 5}, {5, 5}, {0, 5}, {0, 2}}},
    };
    for (const auto& c : cases) {
        PointF out[8];
        // The halves are whole numbers too: in the first case the size is 21, its half becomes 10,
        // and the middle is 10 + 10 = 20, not 20.5. In the last case 10.7 by 5.9 counts as 10 by
        // 5, so even corner 4 lands on (10, 5) and not on the last point.
        ComputeBoundingPoints(c.first, c.last, out);
        for (int i = 0; i < 8; ++i) {
            EXPECT_FLOAT_EQ(out[i].x, c.expected[i].x) << "index " << i << " from " << c.first.x << "," << c.first.y;
            EXPECT_FLOAT_EQ(out[i].y, c.expected[i].y) << "index " << i << " from " << c.first.x << "," << c.first.y;
        }
    }
}

// At scale 2 the square reaches 10 from its centre, giving 50 - 10 = 40 and 60 + 10 = 70. With the
// last argument true it reaches only 6.
TEST(HandleAndInsetGeometry, HandleSquaresAndTextInsetsFollowTheScale) {
    const RectF h = HandleRect({50, 60}, 2.0f, false);
    EXPECT_FLOAT_EQ(h.left, 40);
    EXPECT_FLOAT_EQ(h.bottom, 70);
    const RectF t = HandleRect({50, 60}, 2.0f, true);
    EXPECT_FLOAT_EQ(t.left, 44);
    EXPECT_FLOAT_EQ(t.bottom, 66);

    struct Case {
        PointF first, last;
        RectF expected;
    } cases[] = {
        {{10, 10}, {110, 60}, {12, 12, 106, 56}},
        // Dragged up and left: same insets, still an ordered rectangle.
        {{110, 60}, {10, 10}, {14, 14, 108, 58}},
    };
    for (const auto& c : cases) {
        // The insets belong to the two points and not to left and right: 2 beside the first point
        // and 4 beside the last. Dragged from (110, 60) to (10, 10), the left edge is 10 + 4 = 14
        // and the right one 110 - 2 = 108.
        const RectF r = TextBoxTextRect(c.first, c.last, 1.0f);
        EXPECT_FLOAT_EQ(r.left, c.expected.left);
        EXPECT_FLOAT_EQ(r.top, c.expected.top);
        EXPECT_FLOAT_EQ(r.right, c.expected.right);
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(BoundsGeometry, ShapesGrowByHalfTheStrokeAndArrowsByThree) {
    // The corners are given in reverse, so the bounds must be ordered first. With stroke 6 the
    // left and top edges move out by 3, while the right and bottom edges move out by 6.
    const RectF s = ShapeBounds({100, 80}, {20, 10}, 6.0f);
    EXPECT_FLOAT_EQ(s.left, 17);
    EXPECT_FLOAT_EQ(s.top, 7);
    EXPECT_FLOAT_EQ(s.right, 106);
    EXPECT_FLOAT_EQ(s.bottom, 86);

    const ArrowShape a = ComputeArrow({20, 100}, {180, 100}, 10.0f);
    // ArrowBounds gets only the polygon, which already contains the width of the head: it spans 20
    // to 180 and 85 to 115, and 3 is added on each side.
    const RectF b = ArrowBounds(a.polygon);
    EXPECT_FLOAT_EQ(b.left, 17);
    EXPECT_FLOAT_EQ(b.top, 82);
    EXPECT_FLOAT_EQ(b.right, 183);
    EXPECT_FLOAT_EQ(b.bottom, 118);
}

TEST(EllipseHitTest, InsideOnAndOutsideTheInscribedEllipse) {
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {100, 80, true},  {160, 80, true},  {100, 40, true}, {45, 45, false},
        {161, 80, false}, {150, 110, false}, {140, 100, true},
    };
    for (const auto& c : cases) {
        // The centre is (100, 80) and the radii are 60 and 40. A point on the curve, such as (160,
        // 80), counts as inside. For (150, 110) the sum is (50/60)² + (30/40)², about 1.26, which
        // is over 1 and so outside.
        EXPECT_EQ(EllipseContainsPoint({40, 40}, {160, 120}, c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    // The horizontal radius is 0 here, so the usual division by it has no meaning. The answer is
    // false even for a point on the remaining line.
    EXPECT_FALSE(EllipseContainsPoint({40, 40}, {40, 120}, 40, 80)) << "a flat ellipse holds nothing";
}

// Handle numbers match the indices of ComputeBoundingPoints: a corner handle moves two coordinates
// and a middle handle one. Handle 2, for instance, lies at the last x and the first y, so it
// changes just those. A number that is no handle, such as 9, leaves both points alone.
TEST(ResizeByHandle, EachHandleMovesItsOwnEdges) {
    struct Case {
        int handle;
        PointF first, last;
    } cases[] = {
        {0, {15, 25}, {100, 100}}, {1, {10, 25}, {100, 100}}, {2, {10, 25}, {105, 100}},
        {3, {10, 20}, {105, 100}}, {4, {10, 20}, {105, 105}}, {5, {10, 20}, {100, 105}},
        {6, {15, 20}, {100, 105}}, {7, {15, 20}, {100, 100}}, {9, {10, 20}, {100, 100}},
    };
    for (const auto& c : cases) {
        PointF first{10, 20}, last{100, 100};
        ResizeByHandle(c.handle, 5, 5, &first, &last);
        EXPECT_FLOAT_EQ(first.x, c.first.x) << "handle " << c.handle;
        EXPECT_FLOAT_EQ(first.y, c.first.y) << "handle " << c.handle;
        EXPECT_FLOAT_EQ(last.x, c.last.x) << "handle " << c.handle;
        EXPECT_FLOAT_EQ(last.y, c.last.y) << "handle " << c.handle;
    }
}

TEST(KeepTextBoxInside, BoxesThatLeaveTheTargetArePushedBackWhole) {
    struct Case {
        RectF moved;
        bool inside;
        RectF expected;
    } cases[] = {
        {{10, 10, 60, 40}, true, {10, 10, 60, 40}},
        {{-5, 10, 45, 40}, false, {0, 10, 50, 40}},
        {{170, 10, 220, 40}, false, {150, 10, 200, 40}},
        {{10, -3, 60, 27}, false, {10, 0, 60, 30}},
        {{10, 90, 60, 120}, false, {10, 70, 60, 100}},
        // Two edges at once: both are pushed back.
        {{-5, -5, 45, 25}, false, {0, 0, 50, 30}},
        // A box given with its corners reversed is normalised first.
        {{60, 40, 10, 10}, true, {10, 10, 60, 40}},
    };
    for (const auto& c : cases) {
        RectF r{};
        // The return value tells whether the box already fitted the 200 by 100 target, while the
        // result is filled in either way. The box is shifted, never shrunk: 170 to 220 is 20 too
        // far right and becomes 150 to 200, still 50 wide.
        EXPECT_EQ(KeepTextBoxInside(c.moved, 200, 100, &r), c.inside);
        EXPECT_FLOAT_EQ(r.left, c.expected.left);
        EXPECT_FLOAT_EQ(r.top, c.expected.top);
        EXPECT_FLOAT_EQ(r.right, c.expected.right);
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(SetSizeFromEdges, TheLeftAndTopEdgesStayAndTheOthersStopAtTheLimit) {
    PointF first{10, 10}, last{50, 30};
    // The limit is a coordinate, not a size: the right edge stops at x 80, which leaves a width of
    // 70. The height fits, so the bottom is 10 + 40 = 50.
    SetSizeFromEdges(100, 40, 80, 1000, &first, &last);
    EXPECT_FLOAT_EQ(first.x, 10);
    EXPECT_FLOAT_EQ(last.x, 80); // 110 limited to 80
    EXPECT_FLOAT_EQ(last.y, 50);

    // With the points reversed, the last one holds the left and top edges and stays, and the first
    // one moves to 10 + 20 = 30 and 10 + 5 = 15.
    PointF f2{50, 30}, l2{10, 10};
    SetSizeFromEdges(20, 5, 1000, 1000, &f2, &l2);
    EXPECT_FLOAT_EQ(f2.x, 30);
    EXPECT_FLOAT_EQ(f2.y, 15);
    EXPECT_FLOAT_EQ(l2.x, 10);
}
