// The drawing layer: commit order, undo of the last annotation, the undo floor, rendering at
// a scale into another target, and a hundred annotations in one canvas.

#include <gtest/gtest.h>

#include <windows.h>

#include "drawing/AnnotationKind.h"
#include "drawing/DrawGeometryOperation.h"
#include "drawing/DrawingLayer.h"
#include "tests/support/DrawingCanvas.h"
#include "tests/support/TestPaths.h"

namespace {

// These are opaque colours, with alpha in the top byte and red, green and blue below it. ColorNear
// compares them with a tolerance of 8.
constexpr UINT32 kWhite = 0xFFFFFFFF;
constexpr UINT32 kRed = 0xFFFF0000;
constexpr UINT32 kBlue = 0xFF0000FF;

// Builds a finished annotation ready for DrawingLayer::Add. Without a target it sets only the
// style, so the operation gets no points, which is enough for tests that just count commits. The
// creation check is an EXPECT because gtest's ASSERT macros return without a value and can't be
// used in a function that returns one.
ComPointer<IDrawGeometryOperation> MakeShape(ID2D1RenderTarget* target, int kind, D2D1_RECT_F rect,
                                             D2D1_COLOR_F color) {
    ComPointer<IDrawGeometryOperation> op;
    EXPECT_EQ(SharedObject<DrawGeometryOperation>::Create(op.ReleaseAndGetAddressOf()), S_OK);
    op->SetKind(kind);
    op->SetStrokeWidth(2.0f);
    op->SetLineColor(color);
    op->SetFillColor(color);
    if (target) {
        // The starting corner goes in twice, then the opposite one. Tests read the corners back as
        // the first and last points, so the order matters.
        op->AddPoint(target, rect.left, rect.top);
        op->AddPoint(target, rect.left, rect.top);
        op->AddPoint(target, rect.right, rect.bottom);
        op->Finish(target);
        op->ShowHandles(FALSE);
    }
    return op;
}

// Each test adds annotations to a 200 by 200 layer, draws the layer's bitmap onto the canvas
// through ShowLayer, then probes single pixels. The scales given in SetUp are 1, so the
// coordinates passed to MakeShape are also the pixels to probe.
class DrawingLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(canvas.Create(200, 200), S_OK) << "no Direct2D canvas (is a display running?)";
        ASSERT_EQ(layer.Resize(canvas.Target(), 200, 200, canvas.Target(), 1.0f, 1.0f, 1.0f, FALSE), S_OK);
    }

    // The layer's canvas bitmap over a white page.
    void ShowLayer() {
        // The white fill wipes what an earlier call drew, so an annotation that was undone can't
        // linger, and white shows wherever the layer is transparent.
        ASSERT_EQ(canvas.Fill(kWhite), S_OK);
        ComPointer<ID2D1Bitmap> bitmap;
        ASSERT_EQ(layer.GetBitmap(bitmap.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(canvas.DrawBitmap(bitmap), S_OK);
    }

    // Members are destroyed in reverse order, so the layer, which was given the canvas's target,
    // goes before the canvas does.
    DrawingCanvas canvas;
    DrawingLayer layer;
};

TEST_F(DrawingLayerTest, CommitsStayInOrderAndUndoTakesTheLastOneOff) {
    auto red =
        MakeShape(canvas.Target(), AnnotationKind::Rectangle, {20, 20, 120, 120}, D2D1::ColorF(D2D1::ColorF::Red));
    auto blue = MakeShape(canvas.Target(), AnnotationKind::Rectangle, {60, 60, 160, 160}, D2D1::ColorF(0, 0, 1.0f));
    ASSERT_EQ(layer.Add(red, 1.0f), S_OK);
    ASSERT_EQ(layer.Add(blue, 1.0f), S_OK);
    EXPECT_EQ(layer.GetCount(), 2u);
    ShowLayer();
    // The squares overlap from 60 to 120, so (90, 90) shows whichever is on top, (40, 40) lies
    // only in the red one and (140, 140) only in the blue one.
    EXPECT_TRUE(ColorNear(canvas.Pixel(90, 90), kBlue, 8)) << "the later annotation lies on top";
    EXPECT_TRUE(ColorNear(canvas.Pixel(40, 40), kRed, 8));

    ComPointer<IUnknown> popped;
    ASSERT_EQ(layer.PopLast(popped.ReleaseAndGetAddressOf()), S_OK);
    // COM guarantees identity only for the pointer returned by a query for IID_IUnknown, so both
    // sides are queried before they are compared.
    ComPointer<IUnknown> blueIdentity;
    blue->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(blueIdentity.ReleaseAndGetAddressOf()));
    ComPointer<IUnknown> poppedIdentity;
    popped->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(poppedIdentity.ReleaseAndGetAddressOf()));
    EXPECT_EQ(poppedIdentity.Get(), blueIdentity.Get());
    ShowLayer();
    EXPECT_TRUE(ColorNear(canvas.Pixel(90, 90), kRed, 8));
    EXPECT_TRUE(ColorNear(canvas.Pixel(140, 140), kWhite, 8));

    ASSERT_EQ(layer.PopLast(popped.ReleaseAndGetAddressOf()), S_OK);
    ShowLayer();
    EXPECT_EQ(canvas.CountNear(kWhite, 8, 0, 0, 200, 200), 200 * 200) << "an empty layer is a cleared bitmap";
    EXPECT_EQ(layer.PopLast(popped.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_EQ(popped.Get(), nullptr);
}

TEST(DrawingLayerUndo, OnlyTheTwentyMostRecentCommitsCanBeUndone) {
    struct Case {
        int commits, undos, recommits;
        // The floor is commits minus 20, but not below zero: 21 commits give 1 and 25 give 5. It
        // doesn't sink again after undos: 25 commits, 20 undos and 3 recommits leave 8 entries,
        // and the floor is still 5.
        UINT32 count, floor;
    } cases[] = {
        {10, 0, 0, 10, 0}, {21, 0, 0, 21, 1}, {25, 0, 0, 25, 5}, {25, 20, 0, 5, 5}, {25, 20, 3, 8, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.commits << " commits, " << c.undos << " undos, " << c.recommits);
        DrawingLayer layer; // no targets: commits are only kept
        auto commit = [&layer] {
            auto op = MakeShape(nullptr, AnnotationKind::Selection, {}, D2D1::ColorF(0));
            ASSERT_EQ(layer.Add(op, 1.0f), S_OK);
        };
        for (int i = 0; i < c.commits; ++i)
            commit();
        for (int i = 0; i < c.undos; ++i) {
            ComPointer<IUnknown> popped;
            ASSERT_EQ(layer.PopLast(popped.ReleaseAndGetAddressOf()), S_OK);
        }
        for (int i = 0; i < c.recommits; ++i)
            commit();
        EXPECT_EQ(layer.GetCount(), c.count);
        EXPECT_EQ(layer.GetUndoFloor(), c.floor);
        ComPointer<ID2D1Bitmap> bitmap;
        EXPECT_EQ(layer.GetBitmap(bitmap.ReleaseAndGetAddressOf()), E_FAIL) << "no canvas without targets";
    }
}

TEST_F(DrawingLayerTest, AHundredAnnotationsAllLandInOneCanvas) {
    for (int i = 0; i < 100; ++i) {
        // Ten columns and ten rows of 12 pixel squares, 20 pixels apart. Number 37 is in column 7,
        // row 3, and covers (144, 64) to (156, 76). It is probed at (150, 70) for blue, being odd,
        // and at (159, 79) for the white gap before the next square at 164.
        const float x = static_cast<float>((i % 10) * 20 + 4), y = static_cast<float>((i / 10) * 20 + 4);
        const D2D1_COLOR_F color = (i % 2) ? D2D1::ColorF(0, 0, 1.0f) : D2D1::ColorF(1.0f, 0, 0);
        auto op = MakeShape(canvas.Target(), AnnotationKind::Rectangle, {x, y, x + 12, y + 12}, color);
        ASSERT_EQ(layer.Add(op, 1.0f), S_OK);
    }
    EXPECT_EQ(layer.GetCount(), 100u);
    ShowLayer();
    for (int i = 0; i < 100; ++i) {
        const UINT x = (i % 10) * 20 + 10, y = (i / 10) * 20 + 10;
        EXPECT_TRUE(ColorNear(canvas.Pixel(x, y), (i % 2) ? kBlue : kRed, 8)) << "annotation " << i;
        EXPECT_TRUE(ColorNear(canvas.Pixel(x + 9, y + 9), kWhite, 8)) << "gap after annotation " << i;
    }
}

TEST_F(DrawingLayerTest, RenderIntoDrawsEverythingAtTheScaleGiven) {
    auto red = MakeShape(canvas.Target(), AnnotationKind::Rectangle, {20, 20, 120, 120}, D2D1::ColorF(1.0f, 0, 0));
    ASSERT_EQ(layer.Add(red, 1.0f), S_OK);

    ComPointer<ID2D1Bitmap> none;
    // A missing target isn't an error here: the call succeeds and yields no bitmap.
    EXPECT_EQ(layer.RenderInto(nullptr, none.ReleaseAndGetAddressOf(), 1.0f), S_OK);
    EXPECT_EQ(none.Get(), nullptr);

    ComPointer<ID2D1BitmapRenderTarget> half;
    ASSERT_EQ(canvas.Target()->CreateCompatibleRenderTarget(D2D1::SizeF(100, 100), half.ReleaseAndGetAddressOf()),
              S_OK);
    ComPointer<ID2D1Bitmap> bitmap;
    // At scale 0.5 the square from 20 to 120 lands on 10 to 60. Pixel (80, 80) tells the scales
    // apart, since it is white here but would be red at full size.
    ASSERT_EQ(layer.RenderInto(half, bitmap.ReleaseAndGetAddressOf(), 0.5f), S_OK);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(canvas.Fill(kWhite), S_OK);
    ASSERT_EQ(canvas.DrawBitmap(bitmap), S_OK);
    EXPECT_TRUE(ColorNear(canvas.Pixel(30, 30), kRed, 8));
    EXPECT_TRUE(ColorNear(canvas.Pixel(80, 80), kWhite, 8));

    // The screen canvas is unchanged by rendering elsewhere.
    ShowLayer();
    EXPECT_TRUE(ColorNear(canvas.Pixel(100, 100), kRed, 8));
}

TEST_F(DrawingLayerTest, APictureFileIsNotDecodedAgainForEveryFrame) {
    const std::wstring folder = TestSupport::MakeScratchDirectory(L"annot-picture");
    const std::wstring path = folder + L"\\picture.png";
    ASSERT_TRUE(
        CopyFileW(TestSupport::SourcePath(L"tests/fixtures/foundation/red-8x4.png").c_str(), path.c_str(), FALSE));
    ComPointer<IDrawGeometryOperation> op;
    ASSERT_EQ(SharedObject<DrawGeometryOperation>::Create(op.ReleaseAndGetAddressOf()), S_OK);
    op->SetKind(AnnotationKind::FilePicture);
    op->SetImagePath(path);
    op->AddPoint(canvas.Target(), 20, 20);
    op->AddPoint(canvas.Target(), 20, 20);
    op->AddPoint(canvas.Target(), 100, 60);
    op->Finish(canvas.Target());
    op->ShowHandles(FALSE);
    ASSERT_EQ(layer.Add(op, 1.0f), S_OK);

    // Without a size argument the new target takes the size of its parent, so the picture keeps
    // its place and can be probed at (60, 40), the middle of its box.
    ComPointer<ID2D1BitmapRenderTarget> frame;
    ASSERT_EQ(canvas.Target()->CreateCompatibleRenderTarget(frame.ReleaseAndGetAddressOf()), S_OK);
    ComPointer<ID2D1Bitmap> bitmap;
    ASSERT_EQ(layer.RenderInto(frame, bitmap.ReleaseAndGetAddressOf(), 1.0f), S_OK);
    // The one frame rendered so far is the only chance to decode the file. Once it is deleted, a
    // layer that went back to the path for each frame would have nothing to draw.
    ASSERT_TRUE(DeleteFileW(path.c_str()));

    // Later frames and the screen canvas draw the picture from memory.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(layer.RenderInto(frame, bitmap.ReleaseAndGetAddressOf(), 1.0f), S_OK);
    }
    ASSERT_EQ(canvas.Fill(kWhite), S_OK);
    ASSERT_EQ(canvas.DrawBitmap(bitmap), S_OK);
    EXPECT_TRUE(ColorNear(canvas.Pixel(60, 40), kRed, 8)) << "frame drawn after the file went away";
    ShowLayer();
    EXPECT_TRUE(ColorNear(canvas.Pixel(60, 40), kRed, 8)) << "screen canvas after the file went away";
    TestSupport::RemoveTree(folder);
}

TEST_F(DrawingLayerTest, ResizeRescalesAnnotationsAndRefusesMissingTargets) {
    auto red = MakeShape(canvas.Target(), AnnotationKind::Rectangle, {20, 20, 120, 120}, D2D1::ColorF(1.0f, 0, 0));
    ASSERT_EQ(layer.Add(red, 1.0f), S_OK);

    EXPECT_EQ(layer.Resize(nullptr, 100, 100, canvas.Target(), 1.0f, 2.0f, 2.0f, FALSE), E_INVALIDARG);
    ShowLayer(); // the previous canvas is still there
    EXPECT_TRUE(ColorNear(canvas.Pixel(100, 100), kRed, 8));

    ASSERT_EQ(layer.Resize(canvas.Target(), 100, 100, canvas.Target(), 0.5f, 2.0f, 2.0f, TRUE), S_OK);
    std::vector<D2D1_POINT_2F> points;
    // The layer holds the same object as the test, so the rescaled points can be read through red.
    // The factor 0.5 turns 20 into 10 and 120 into 60, which puts (30, 30) inside the square and
    // (80, 80) outside.
    red->CopyPoints(&points);
    EXPECT_FLOAT_EQ(points.front().x, 10);
    EXPECT_FLOAT_EQ(points.back().y, 60);
    ShowLayer();
    EXPECT_TRUE(ColorNear(canvas.Pixel(30, 30), kRed, 8));
    EXPECT_TRUE(ColorNear(canvas.Pixel(80, 80), kWhite, 8));
}

} // namespace
