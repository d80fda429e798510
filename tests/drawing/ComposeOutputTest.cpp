// Composed output frames for the recorder: the frame with its flips, output flips, zoom and
// rotation, the committed annotations scaled to the output and the page colour around it.

#include <gtest/gtest.h>

#include "TestFrames.h"
#include "ToolsFixture.h"

namespace {

using TestFrames::QuadrantFrame;

constexpr unsigned kRed = 0xFF0000, kGreen = 0x00FF00, kQuadBlue = 0x0000FF, kWhite = 0xFFFFFF, kYellow = 0xFFFF00;

struct Probe {
    int x, y; // output pixels
    unsigned rgb;
};

struct ComposeCase {
    const char* name;
    UINT32 frameWidth, frameHeight;
    bool ring;
    BOOL flipH, flipV, outFlipH, outFlipV;
    float zoom, rotation;
    std::vector<Probe> probes;
};

} // namespace

class ComposeOutputTest : public ToolsTest {
protected:
    unsigned At(const BYTE* pixels, int width, int x, int y) {
        return TestFrames::PixelRgb(pixels + (static_cast<size_t>(y) * width + x) * 4);
    }
};

TEST_F(ComposeOutputTest, FrameTransformsAndAnnotationsLandInTheFixedOutputSize) {
    // Output 1280 × 720; quadrant centres at (320, 180), (960, 180), (320, 540), (960, 540).
    const ComposeCase cases[] = {
        {"plain",
         192,
         108,
         false,
         FALSE,
         FALSE,
         FALSE,
         FALSE,
         1.0f,
         0.0f,
         {{320, 180, kRed}, {960, 180, kGreen}, {320, 540, kQuadBlue}, {960, 540, kWhite}}},
        {"mirrored left to right",
         192,
         108,
         false,
         TRUE,
         FALSE,
         FALSE,
         FALSE,
         1.0f,
         0.0f,
         {{320, 180, kGreen}, {960, 180, kRed}, {320, 540, kWhite}, {960, 540, kQuadBlue}}},
        {"mirrored top to bottom",
         192,
         108,
         false,
         FALSE,
         TRUE,
         FALSE,
         FALSE,
         1.0f,
         0.0f,
         {{320, 180, kQuadBlue}, {960, 180, kWhite}, {320, 540, kRed}, {960, 540, kGreen}}},
        {"output flip of a bottom-up stream",
         192,
         108,
         false,
         FALSE,
         FALSE,
         FALSE,
         TRUE,
         1.0f,
         0.0f,
         {{320, 180, kQuadBlue}, {960, 540, kGreen}}},
        {"both flips cancel", 192, 108, false, FALSE, TRUE, FALSE, TRUE, 1.0f, 0.0f, {{320, 180, kRed}}},
        // Zoom 2 shows the central half: the ring at the edge is gone.
        {"zoom 2",
         192,
         108,
         true,
         FALSE,
         FALSE,
         FALSE,
         FALSE,
         2.0f,
         0.0f,
         {{40, 200, kRed}, {1240, 200, kGreen}, {40, 680, kQuadBlue}}},
        {"ring without zoom", 192, 108, true, FALSE, FALSE, FALSE, FALSE, 1.0f, 0.0f, {{40, 200, kYellow}}},
        // A quarter turn clockwise: the top-left quadrant goes to the top right; the page shows
        // left and right of the turned frame.
        {"rotation 90",
         192,
         108,
         false,
         FALSE,
         FALSE,
         FALSE,
         FALSE,
         1.0f,
         90.0f,
         {{960, 180, kRed}, {320, 180, kQuadBlue}, {100, 360, 0x000000}, {1180, 360, 0x000000}}},
        // A 4:3 frame is stretched to the 16:9 output.
        {"aspect mismatch",
         160,
         120,
         false,
         FALSE,
         FALSE,
         FALSE,
         FALSE,
         1.0f,
         0.0f,
         {{20, 20, kRed}, {1260, 20, kGreen}, {20, 700, kQuadBlue}, {1260, 700, kWhite}}},
    };
    UINT32 openWidth = 0, openHeight = 0;
    for (const ComposeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One work area per frame size; the view is set afresh for each case.
        if (c.frameWidth != openWidth || c.frameHeight != openHeight) {
            OpenCanvas(c.frameWidth, c.frameHeight);
            openWidth = c.frameWidth;
            openHeight = c.frameHeight;
        }
        const std::vector<BYTE> frame = QuadrantFrame(c.frameWidth, c.frameHeight, c.ring);
        ASSERT_EQ(S_OK, m_device->DrawFrame(frame.data(), static_cast<LONG>(c.frameWidth * 4), 0, 0));
        m_device->SetFlipHorizontal(c.flipH);
        m_device->SetFlipVertical(c.flipV);
        m_device->SetOutputFlip(c.outFlipH, c.outFlipV);
        m_device->SetZoom(c.zoom);
        m_device->SetRotation(c.rotation);
        ASSERT_EQ(S_OK, m_device->SetOutputSize(1280, 720));
        int width = 0, height = 0;
        const BYTE* pixels = m_device->ComposeOutputFrame(&width, &height);
        ASSERT_NE(nullptr, pixels);
        ASSERT_EQ(1280, width);
        ASSERT_EQ(720, height);
        for (const Probe& p : c.probes) {
            const unsigned seen = At(pixels, width, p.x, p.y);
            EXPECT_TRUE(Near(seen, p.rgb)) << "at (" << p.x << ", " << p.y << "): " << std::hex << seen;
        }
    }
}

TEST_F(ComposeOutputTest, AnnotationAtTheCanvasCentreLandsAtTheOutputCentreUnflipped) {
    OpenCanvas(192, 108);
    const std::vector<BYTE> frame = QuadrantFrame(192, 108, false);
    ASSERT_EQ(S_OK, m_device->DrawFrame(frame.data(), 192 * 4, 0, 0));
    // A rectangle around canvas (960, 540) of the 1920 × 1080 canvas: window (465, 255)-(495, 285).
    DrawShape(AnnotationKind::Rectangle, 450, 240, 510, 300);
    ASSERT_EQ(1u, Tools().LayerCount());
    m_device->SetOutputFlip(FALSE, TRUE);
    ASSERT_EQ(S_OK, m_device->SetOutputSize(1280, 720));
    int width = 0, height = 0;
    const BYTE* pixels = m_device->ComposeOutputFrame(&width, &height);
    ASSERT_NE(nullptr, pixels);
    // Canvas (960, 540) × 2/3 = output (640, 360): the fill, while the frame under it is mirrored.
    EXPECT_TRUE(Near(At(pixels, width, 640, 360), kPink));
    EXPECT_TRUE(Near(At(pixels, width, 320, 180), kQuadBlue));
    // Top-down premultiplied BGRA: an opaque frame gives alpha 255 everywhere.
    EXPECT_EQ(0xFF, pixels[3]);
    EXPECT_EQ(0xFF, pixels[(static_cast<size_t>(719) * width + 1279) * 4 + 3]);
}

TEST_F(ComposeOutputTest, WithoutOutputTargetsTheBufferHasTheReportedSize) {
    OpenCanvas(192, 108);
    int width = -1, height = -1;
    // The canvas rebuild set the output size to the frame size; no bitmap exists yet.
    const BYTE* pixels = m_device->ComposeOutputFrame(&width, &height);
    EXPECT_EQ(192, width);
    EXPECT_EQ(108, height);
    EXPECT_NE(nullptr, pixels);
}

TEST_F(ComposeOutputTest, ZeroOutputSizeGivesNoBuffer) {
    OpenCanvas(192, 108);
    // A stream of no size: the canvas rebuild sets a 0 x 0 output and no bitmap exists.
    m_device->SetFrameSize(0, 0);
    int width = -1, height = -1;
    EXPECT_EQ(nullptr, m_device->ComposeOutputFrame(&width, &height));
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);
}
