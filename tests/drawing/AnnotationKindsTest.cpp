// Every annotation kind drawn into a WIC canvas: pixels at probe points, bounds, hit tests
// and handles; then moving, resizing, the pencil's colour and the selection picture.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "drawing/AnnotationKind.h"
#include "drawing/DrawGeometryOperation.h"
#include "tests/support/DrawingCanvas.h"
#include "tests/support/TestPaths.h"

namespace {

// Builds drawing operations, feeds them points and compares what they draw and report with numbers
// worked out by hand. MakeOperation sets the kind, width and colours, AddPoints supplies the
// points, and DrawInto renders into the fixture's canvas, whose pixels are then read back. The
// tests call Finish themselves, because some of them act on an operation that is still open. A
// HitTest before MoveBy is part of the drag: the point it hit decides whether one handle or the
// whole shape moves. Cases within a test share one canvas, so it is filled again before a new
// picture is judged.
constexpr UINT32 kWhite = 0xFFFFFFFF;
constexpr UINT32 kBlue = 0xFF0000FF;
constexpr UINT32 kRed = 0xFFFF0000;
constexpr UINT32 kGreen = 0xFF00FF00;
// Alpha 0, so a cleared pixel differs from opaque black as well as from the blue background.
constexpr UINT32 kClear = 0x00000000;
constexpr UINT32 kHandle = 0xFF8B0000;
constexpr UINT32 kFrame = 0xFFFFA500;
constexpr UINT32 kMagenta = 0xFFFF00FF;

// Red goes in as the line colour and green as the fill, so a probe can tell an outline from an
// interior.
const D2D1_COLOR_F kRedF = D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f);
const D2D1_COLOR_F kGreenF = D2D1::ColorF(0.0f, 1.0f, 0.0f, 1.0f);
const D2D1_COLOR_F kBlueF = D2D1::ColorF(0.0f, 0.0f, 1.0f, 1.0f);

struct Probe {
    UINT x, y;
    UINT32 argb;
};

using KindSetup = std::function<void(IDrawGeometryOperation*, ID2D1RenderTarget*)>;

// Returns a null pointer after a recorded failure if creation fails. EXPECT is used because the
// ASSERT macros return without a value, which a function with a result does not allow.
ComPointer<IDrawGeometryOperation> MakeOperation(int kind, float width, D2D1_COLOR_F line, D2D1_COLOR_F fill) {
    ComPointer<IDrawGeometryOperation> op;
    EXPECT_EQ(SharedObject<DrawGeometryOperation>::Create(op.ReleaseAndGetAddressOf()), S_OK);
    if (!op)
        return op;
    op->SetKind(kind);
    op->SetStrokeWidth(width);
    op->SetLineColor(line);
    op->SetFillColor(fill);
    return op;
}

// Adds the points as the work area does (the first one twice) and finishes the object.
void AddPoints(IDrawGeometryOperation* op, ID2D1RenderTarget* target, const std::vector<D2D1_POINT_2F>& points) {
    // The index picks out the first point for its second call; an empty list adds nothing.
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            op->AddPoint(target, points[i].x, points[i].y);
        op->AddPoint(target, points[i].x, points[i].y);
    }
}

// EndDraw runs even when Draw fails, so each BeginDraw is paired and the canvas stays usable for
// the next case. Draw's own error wins; otherwise the caller gets EndDraw's result, where Direct2D
// reports errors from the batched drawing calls.
HRESULT DrawInto(DrawingCanvas& canvas, IDrawGeometryOperation* op) {
    canvas.Target()->BeginDraw();
    HRESULT hr = op->Draw(canvas.Target());
    HRESULT end = canvas.Target()->EndDraw();
    return FAILED(hr) ? hr : end;
}

// Makes a 4 × 4 bitmap, hence 16 pixels. An opaque colour has the same value premultiplied or not,
// so argb can be stored unchanged; a translucent one would have to be multiplied by its alpha
// first.
ComPointer<ID2D1Bitmap> SolidBitmap(ID2D1RenderTarget* target, UINT32 argb) {
    std::vector<UINT32> pixels(16, argb);
    ComPointer<ID2D1Bitmap> bitmap;
    const D2D1_BITMAP_PROPERTIES props =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    // The 16 here is the row pitch in bytes: 4 pixels of 4 bytes. Direct2D copies the pixels
    // during the call, so the local vector may go afterwards.
    EXPECT_EQ(target->CreateBitmap(D2D1::SizeU(4, 4), pixels.data(), 16, props, bitmap.ReleaseAndGetAddressOf()), S_OK);
    return bitmap;
}

class AnnotationKindsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // missing target. Each test gets its own fixture and therefore a new canvas.
    void SetUp() override { ASSERT_EQ(canvas.Create(200, 200), S_OK) << "no Direct2D canvas (is a display running?)"; }
    DrawingCanvas canvas;
};

// Runs each row through the same steps: fill, build, set up, add points, finish, draw, then probe
// pixels, bounds, hits and the handle. A new kind needs a row, and the flags switch off the checks
// that do not apply to it.
TEST_F(AnnotationKindsTest, EachKindDrawsBoundsHitsAndHandlesAsItsRowSays) {
    struct Case {
        const char* name;
        int kind;
        std::vector<D2D1_POINT_2F> points;
        float width;
        // Blue for the kinds that clear pixels, so that a cleared spot stands out from an
        // untouched one.
        UINT32 background;
        // Probes sit on both sides of an edge. The ellipse has centre (100, 80) and radii 60 and
        // 40: (80, 42) gives 0.11 + 0.90, about 1, so it is on the outline, while (48, 46) gives
        // 0.75 + 0.72 and lies outside, though within the box. The eraser's (85, 50) stays blue
        // between its two points, which shows that they clear separate patches.
        std::vector<Probe> probes;
        // False does not skip the check: the operation must then report an empty list.
        bool hasBounds;
        // For the line, rectangle and ellipse the box starts half a stroke before the near corner
        // and ends half a stroke plus 3 beyond the far one. With width 4, 40 - 2 = 38 and 160 + 2
        // + 3 = 165; with width 8, 180 + 4 + 3 = 187.
        D2D1_RECT_F bounds;
        bool hasHit;
        // (0, 0) means that no point should hit, and only hitOff is tested.
        D2D1_POINT_2F hitOn;
        D2D1_POINT_2F hitOff;
        bool hasHandle; // a handle on the last point's corner
        D2D1_POINT_2F handle;
        // A handle can be hit without being drawn, as the selection and cut rows expect, so this
        // is separate from hasHandle.
        bool handleDrawn;
        KindSetup setup;
    };
    // The file picture's setup captures this string by reference, so it has to live until the loop
    // below has finished.
    const std::wstring picture = TestSupport::SourcePath(L"tests/fixtures/foundation/red-8x4.png");
    const Case cases[] = {
        {"pencil",
         AnnotationKind::Pencil,
         {{20, 20}, {100, 20}, {100, 100}},
         6,
         kWhite,
         {{60, 20, kRed}, {100, 60, kRed}, {60, 60, kWhite}},
         false,
         {},
         false,
         {},
         {},
         false,
         {},
         false,
         nullptr},
        {"arrow",
         AnnotationKind::Arrow,
         {{20, 100}, {180, 100}},
         10,
         kWhite,
         {{100, 100, kRed}, {172, 100, kRed}, {166, 112, kRed}, {100, 112, kWhite}, {100, 80, kWhite}},
         true,
         {17, 82, 183, 118},
         true,
         {100, 100},
         {100, 130},
         true,
         {180, 100},
         true,
         nullptr},
        {"eraser",
         AnnotationKind::Eraser,
         {{50, 50}, {120, 50}},
         10,
         kBlue,
         {{50, 50, kClear}, {120, 55, kClear}, {85, 50, kBlue}, {50, 70, kBlue}},
         false,
         {},
         true,
         {0, 0},
         {50, 50},
         false,
         {},
         false,
         nullptr},
        {"clear area",
         AnnotationKind::ClearArea,
         {{30, 30}, {100, 80}},
         4,
         kBlue,
         {{60, 60, kClear}, {150, 150, kBlue}},
         false,
         {},
         true,
         {0, 0},
         {60, 60},
         false,
         {},
         false,
         nullptr},
        {"clear area dragged up and left",
         AnnotationKind::ClearArea,
         {{100, 80}, {30, 30}},
         4,
         kBlue,
         {{60, 60, kClear}, {150, 150, kBlue}},
         false,
         {},
         false,
         {},
         {},
         false,
         {},
         false,
         nullptr},
        {"line",
         AnnotationKind::Line,
         {{20, 20}, {180, 180}},
         8,
         kWhite,
         {{100, 100, kRed}, {100, 150, kWhite}},
         true,
         {16, 16, 187, 187},
         true,
         {100, 104},
         {100, 130},
         true,
         {180, 180},
         true,
         nullptr},
        {"rectangle",
         AnnotationKind::Rectangle,
         {{40, 40}, {160, 120}},
         4,
         kWhite,
         {{100, 80, kGreen}, {40, 60, kRed}, {20, 20, kWhite}},
         true,
         {38, 38, 165, 125},
         true,
         {100, 80},
         {170, 80},
         true,
         {160, 120},
         true,
         nullptr},
        {"ellipse",
         AnnotationKind::Ellipse,
         {{40, 40}, {160, 120}},
         4,
         kWhite,
         {{100, 80, kGreen}, {80, 42, kRed}, {48, 46, kWhite}},
         true,
         {38, 38, 165, 125},
         true,
         {100, 80},
         {48, 46},
         true,
         {160, 120},
         true,
         nullptr},
        {"text box",
         AnnotationKind::TextBox,
         {{30, 30}, {170, 100}},
         2,
         kWhite,
         {{70, 31, kFrame}, {100, 65, kWhite}},
         true,
         {30, 30, 170, 100},
         true,
         {70, 31},
         {100, 65},
         true,
         {170, 100},
         true,
         nullptr},
        {"selection",
         AnnotationKind::Selection,
         {{40, 40}, {160, 120}},
         4,
         kWhite,
         {{100, 80, kWhite}, {40, 80, kWhite}},
         false,
         {},
         true,
         {100, 80},
         {170, 80},
         true,
         {160, 120},
         false,
         nullptr},
        {"cut",
         AnnotationKind::Cut,
         {{40, 40}, {160, 120}},
         4,
         kBlue,
         {{100, 80, kClear}, {170, 130, kBlue}},
         false,
         {},
         true,
         {100, 80},
         {170, 80},
         true,
         {160, 120},
         false,
         nullptr},
        {"selection picture",
         AnnotationKind::SelectionPicture,
         {{40, 40}, {120, 100}},
         4,
         kWhite,
         {{80, 70, kMagenta}, {130, 110, kWhite}},
         true, // a picture covers its box
         {40, 40, 120, 100},
         true,
         {80, 70},
         {150, 150},
         true,
         {120, 100},
         false,
         [](IDrawGeometryOperation* op, ID2D1RenderTarget* target) {
             // The temporary pointer is gone after this statement, so the picture can be drawn
             // later only because the operation keeps a reference of its own.
             op->SetBitmap(SolidBitmap(target, kMagenta));
             op->SetSelectionTargetFlag(TRUE);
         }},
        {"file picture",
         AnnotationKind::FilePicture,
         {{40, 40}, {120, 100}},
         4,
         kWhite,
         {{80, 70, kRed}, {130, 110, kWhite}},
         true, // a picture covers its box
         {40, 40, 120, 100},
         true,
         {80, 70},
         {150, 150},
         true,
         {120, 100},
         true,
         [&picture](IDrawGeometryOperation* op, ID2D1RenderTarget*) { op->SetImagePath(picture); }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes the previous case's drawing, which could otherwise satisfy or spoil a probe.
        ASSERT_EQ(canvas.Fill(c.background), S_OK);
        auto op = MakeOperation(c.kind, c.width, kRedF, kGreenF);
        ASSERT_TRUE(op);
        // Setup comes before the points and receives the target, because a Direct2D bitmap has to
        // be created by the target that will draw it.
        if (c.setup)
            c.setup(op, canvas.Target());
        AddPoints(op, canvas.Target(), c.points);
        ASSERT_EQ(op->Finish(canvas.Target()), S_OK);
        ASSERT_EQ(DrawInto(canvas, op), S_OK);

        for (const auto& p : c.probes) {
            EXPECT_TRUE(ColorNear(canvas.Pixel(p.x, p.y), p.argb, 8))
                << "pixel at " << p.x << "," << p.y << " is " << std::hex << canvas.Pixel(p.x, p.y) << ", expected "
                << p.argb;
        }

        std::vector<D2D1_POINT_2F> bounds;
        ASSERT_EQ(op->GetBounds(&bounds), S_OK);
        if (c.hasBounds) {
            // Fatal, because the lines below index both entries: the top-left corner, then the
            // bottom-right.
            ASSERT_EQ(bounds.size(), 2u);
            EXPECT_FLOAT_EQ(bounds[0].x, c.bounds.left);
            EXPECT_FLOAT_EQ(bounds[0].y, c.bounds.top);
            EXPECT_FLOAT_EQ(bounds[1].x, c.bounds.right);
            EXPECT_FLOAT_EQ(bounds[1].y, c.bounds.bottom);
        } else {
            EXPECT_TRUE(bounds.empty());
        }

        if (c.hasHit) {
            if (c.hitOn.x != 0.0f || c.hitOn.y != 0.0f) {
                EXPECT_EQ(op->HitTest(canvas.Target(), c.hitOn.x, c.hitOn.y, FALSE), 1) << "hit on the shape";
            }
            EXPECT_EQ(op->HitTest(canvas.Target(), c.hitOff.x, c.hitOff.y, FALSE), 0) << "hit beside the shape";
        }
        if (c.hasHandle) {
            // Two pixels out from the corner is where a 4-wide outline ends (160 + 4 / 2 = 162),
            // so the colour found there comes from the handle and not from the line.
            EXPECT_EQ(op->HitTest(canvas.Target(), c.handle.x + 2, c.handle.y + 2, FALSE), 1) << "hit on the handle";
            // (5, 195) lies outside the shapes of the rows that reach this with handleDrawn false,
            // so it supplies the background colour.
            const UINT32 expected = c.handleDrawn ? kHandle : canvas.Pixel(5, 195);
            EXPECT_TRUE(ColorNear(canvas.Pixel(static_cast<UINT>(c.handle.x + 2), static_cast<UINT>(c.handle.y + 2)),
                                  expected, 8))
                << (c.handleDrawn ? "handle drawn" : "handle not drawn");
        }
    }
}

// A click without a drag gives such a shape. It must draw without an error, leave no mark and not
// be hit, even at its own point.
TEST_F(AnnotationKindsTest, ShapesWhoseEndsCoincideHaveNoGeometryAndNoHandles) {
    const int kinds[] = {AnnotationKind::Rectangle, AnnotationKind::Ellipse,    AnnotationKind::TextBox,
                         AnnotationKind::Selection, AnnotationKind::Line,       AnnotationKind::Arrow,
                         AnnotationKind::Cut,       AnnotationKind::FilePicture};
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(canvas.Fill(kWhite), S_OK);
        auto op = MakeOperation(kind, 6, kRedF, kGreenF);
        AddPoints(op, canvas.Target(), {{50, 50}, {50, 50}});
        op->Finish(canvas.Target());
        ASSERT_EQ(DrawInto(canvas, op), S_OK);
        EXPECT_EQ(op->HitTest(canvas.Target(), 50, 50, TRUE), 0);
        // The window from 30 to 70 holds 40 × 40 = 1600 pixels, so a single changed one fails the
        // test. It is wide enough to catch a stray 6-wide stroke or a handle around (50, 50).
        EXPECT_EQ(canvas.CountNear(kWhite, 8, 30, 30, 70, 70), 40 * 40);
    }
}

TEST_F(AnnotationKindsTest, DraggingAHandleResizesAndDraggingTheShapeMovesIt) {
    auto op = MakeOperation(AnnotationKind::Rectangle, 4, kRedF, kGreenF);
    // Drawn up and to the left: handle 0 stays on the starting corner, 4 on the pointer.
    AddPoints(op, canvas.Target(), {{160, 120}, {40, 40}});
    std::vector<D2D1_POINT_2F> corners;
    op->CopyBoundingPoints(&corners);
    // Eight handles run round the box, so indexes 0 and 4 are opposite corners. Their order
    // follows the drag and not the screen: 0 is at x = 160 although that is the right side.
    ASSERT_EQ(corners.size(), 8u);
    EXPECT_FLOAT_EQ(corners[0].x, 160);
    EXPECT_FLOAT_EQ(corners[4].x, 40);

    // (41, 41) is on handle 4 at (40, 40), so the MoveBy that follows drags that corner only: 40 -
    // 10 = 30 and 40 - 5 = 35, with the start still at 160.
    ASSERT_EQ(op->HitTest(canvas.Target(), 41, 41, FALSE), 1);
    op->MoveBy(canvas.Target(), -10, -5);
    std::vector<D2D1_POINT_2F> points;
    op->CopyPoints(&points);
    EXPECT_FLOAT_EQ(points.back().x, 30);
    EXPECT_FLOAT_EQ(points.back().y, 35);
    EXPECT_FLOAT_EQ(points.front().x, 160);

    op->ShowHandles(TRUE);
    // (100, 80) is well inside the box and away from the handles, so now both ends move: 160 + 5 =
    // 165, 120 + 7 = 127 and 30 + 5 = 35.
    ASSERT_EQ(op->HitTest(canvas.Target(), 100, 80, TRUE), 1);
    op->MoveBy(canvas.Target(), 5, 7);
    op->CopyPoints(&points);
    EXPECT_FLOAT_EQ(points.front().x, 165);
    EXPECT_FLOAT_EQ(points.front().y, 127);
    EXPECT_FLOAT_EQ(points.back().x, 35);
    // The handles have to be recomputed after a move; handle 4 follows its corner to 35 + 7 = 42.
    op->CopyBoundingPoints(&corners);
    EXPECT_FLOAT_EQ(corners[4].y, 42);

    // A line moves the end point whose handle was hit.
    auto line = MakeOperation(AnnotationKind::Line, 4, kRedF, kGreenF);
    AddPoints(line, canvas.Target(), {{20, 20}, {100, 20}});
    // (21, 21) is on the handle of the starting point, so only that end goes down, from 20 to 50.
    ASSERT_EQ(line->HitTest(canvas.Target(), 21, 21, FALSE), 1);
    line->MoveBy(canvas.Target(), 0, 30);
    line->CopyPoints(&points);
    EXPECT_FLOAT_EQ(points.front().y, 50);
    EXPECT_FLOAT_EQ(points.back().y, 20);
}

TEST_F(AnnotationKindsTest, AMovedTextBoxNeverLeavesTheTarget) {
    auto op = MakeOperation(AnnotationKind::TextBox, 2, kRedF, kGreenF);
    AddPoints(op, canvas.Target(), {{150, 20}, {190, 60}});
    ASSERT_EQ(op->HitTest(canvas.Target(), 160, 21, TRUE), 1);
    // The move is limited on each axis separately and the box keeps its 40 × 40 size. Moving right
    // by 30 would put the right edge at 220, so it goes 10, to 200; moving up by 30 would put the
    // top at -10, so it goes 20, to 0.
    op->MoveBy(canvas.Target(), 30, -30);
    std::vector<D2D1_POINT_2F> points;
    op->CopyPoints(&points);
    EXPECT_FLOAT_EQ(points.front().x, 160);
    EXPECT_FLOAT_EQ(points.front().y, 0);
    EXPECT_FLOAT_EQ(points.back().x, 200);
    EXPECT_FLOAT_EQ(points.back().y, 40);
}

TEST_F(AnnotationKindsTest, APencilKeepsItsColourUntilFinishedAndThenDrawsOneStroke) {
    ASSERT_EQ(canvas.Fill(kWhite), S_OK);
    auto op = MakeOperation(AnnotationKind::Pencil, 6, kRedF, kGreenF);
    AddPoints(op, canvas.Target(), {{20, 50}, {100, 50}});
    // Changing the colour in mid-stroke must not show yet: both the segment already there (x = 60)
    // and the one added next (x = 140) stay red.
    op->SetLineColor(kBlueF);
    op->AddPoint(canvas.Target(), 180, 50);
    ASSERT_EQ(DrawInto(canvas, op), S_OK);
    EXPECT_TRUE(ColorNear(canvas.Pixel(60, 50), kRed, 8));
    EXPECT_TRUE(ColorNear(canvas.Pixel(140, 50), kRed, 8)) << "segments after the change keep the stroke's colour";

    ASSERT_EQ(op->Finish(canvas.Target()), S_OK);
    // Without a fresh background, the red from the first drawing would still be on the canvas
    // under the blue stroke.
    ASSERT_EQ(canvas.Fill(kWhite), S_OK);
    ASSERT_EQ(DrawInto(canvas, op), S_OK);
    EXPECT_TRUE(ColorNear(canvas.Pixel(60, 50), kBlue, 8)) << "the finished stroke takes the line colour";
    EXPECT_TRUE(ColorNear(canvas.Pixel(140, 50), kBlue, 8));
    // Points are no longer taken once finished.
    op->AddPoint(canvas.Target(), 180, 150);
    std::vector<D2D1_POINT_2F> points;
    // The late point had y = 150, so a last y of 50 shows that it was dropped.
    op->CopyPoints(&points);
    EXPECT_FLOAT_EQ(points.back().y, 50);
}

TEST_F(AnnotationKindsTest, TextBoxTextAppearsInTheLineColour) {
    auto op = MakeOperation(AnnotationKind::TextBox, 2, kBlueF, kGreenF);
    op->SetTextFormat(MakeTextFormatInfo(L"DejaVu Sans", 20.0f));
    // The second argument is a repeat count, giving "MMMM". Text can be typed before the box has
    // any points.
    op->TypeChar(L'M', 4);
    op->TypeChar(9, 1);  // tab: ignored
    op->TypeChar(27, 1); // escape: ignored
    op->TypeChar(8, 1);  // backspace: "MMM"
    AddPoints(op, canvas.Target(), {{20, 20}, {190, 100}});
    op->Finish(canvas.Target());
    op->ShowHandles(FALSE);
    ASSERT_EQ(canvas.Fill(kWhite), S_OK);
    ASSERT_EQ(DrawInto(canvas, op), S_OK);
    // The amount of ink depends on how the font is rendered, so the test asks for a low minimum
    // and a loose colour match, since smoothed edges blend blue with white.
    EXPECT_GT(canvas.CountNear(kBlue, 40, 20, 20, 190, 100), 20) << "text ink in the line colour";
    EXPECT_EQ(canvas.CountNear(kFrame, 8, 0, 0, 200, 200), 0) << "no frame while not selected";

    // Ten backspaces meet three characters, and the count has to stop at empty.
    op->TypeChar(8, 10); // more backspaces than characters: empty, no error
    ASSERT_EQ(canvas.Fill(kWhite), S_OK);
    ASSERT_EQ(DrawInto(canvas, op), S_OK);
    // All 40000 pixels are white: with no text and the handles hidden, an empty box draws nothing,
    // not even a frame.
    EXPECT_EQ(canvas.CountNear(kWhite, 8, 0, 0, 200, 200), 200 * 200);
}

TEST_F(AnnotationKindsTest, SelectionPictureIsHandedOutWithAReference) {
    auto op = MakeOperation(AnnotationKind::SelectionPicture, 2, kRedF, kGreenF);
    ComPointer<ID2D1Bitmap> bitmap = SolidBitmap(canvas.Target(), kMagenta);
    op->SetBitmap(bitmap);
    ComPointer<ID2D1Bitmap> out;
    ASSERT_EQ(op->GetBitmap(out.ReleaseAndGetAddressOf()), S_OK);
    // The same object comes back, not a copy.
    EXPECT_EQ(out.Get(), bitmap.Get());
    op = nullptr; // the object's reference goes; ours keep the bitmap alive
    bitmap = nullptr;
    // By now both other holders have let go, so this call works only if GetBitmap added a
    // reference for the caller. The 4 is the width set in SolidBitmap.
    EXPECT_EQ(out->GetSize().width, 4.0f);
}

} // namespace

namespace {

// Hit points are device pixels, while the shape keeps its own coordinates. At scale 2 the box (20,
// 20)-(80, 60) covers (40, 40)-(160, 120). The ellipse's off point (60, 44) maps back to (30, 22),
// where 0.44 + 0.81 exceeds 1; taken without the transform, it would fall inside, so ignoring the
// scale fails the test.
TEST_F(AnnotationKindsTest, HitTestsFollowTheTargetTransform) {
    struct Case {
        int kind;
        D2D1_POINT_2F on, off;
    } cases[] = {
        {AnnotationKind::Ellipse, {100, 80}, {60, 44}},
        {AnnotationKind::Rectangle, {100, 80}, {180, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto op = MakeOperation(c.kind, 2, kRedF, kGreenF);
        AddPoints(op, canvas.Target(), {{20, 20}, {80, 60}});
        op->Finish(canvas.Target());
        op->ShowHandles(FALSE);
        // Set only after the shape is built, so the scale affects the hit tests and not the
        // points.
        canvas.Target()->SetTransform(D2D1::Matrix3x2F::Scale(2.0f, 2.0f));
        EXPECT_EQ(op->HitTest(canvas.Target(), c.on.x, c.on.y, FALSE), 1) << "device point over the scaled shape";
        EXPECT_EQ(op->HitTest(canvas.Target(), c.off.x, c.off.y, FALSE), 0) << "device point off the scaled shape";
        // The target is shared, so the next case would otherwise build its shape under the scale
        // left here.
        canvas.Target()->SetTransform(D2D1::Matrix3x2F::Identity());
    }
}

} // namespace
