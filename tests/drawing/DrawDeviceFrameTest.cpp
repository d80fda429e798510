// Frames drawn into the work area: placement, transforms, freeze, the software resize for
// frames too large for a bitmap, the frame copy, and recovery from a lost window target.

#include <gtest/gtest.h>

#include <mfapi.h>
#include <mferror.h>

#include <vector>

#include "TestFrames.h"
#include "WorkAreaFixture.h"
#include "foundation/Log.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

using TestFrames::QuadrantFrame;
using TestFrames::SolidFrame;
using TestSupport::PixelProbe;

namespace {

constexpr unsigned kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kYellow = 0xFFFF00;
constexpr unsigned kBlack = 0x000000;

// Probes at the centres of the four quadrants of a 400 × 300 window.
std::vector<PixelProbe> Quadrants(unsigned tl, unsigned tr, unsigned bl, unsigned br) {
    return {{100, 75, tl}, {300, 75, tr}, {100, 225, bl}, {300, 225, br}};
}

} // namespace

class FrameTest : public WorkAreaTest {
protected:
    static constexpr UINT32 kWidth = 64, kHeight = 48;

    void OpenQuarterVga() { Open(400, 300, kWidth, kHeight); }

    HRESULT Draw(const std::vector<BYTE>& pixels, UINT32 width) {
        return m_device->DrawFrame(pixels.data(), static_cast<LONG>(width * 4), 0, 0);
    }

    void ExpectShown(const std::vector<PixelProbe>& probes, int tolerance = 24, int line = __builtin_LINE()) {
        std::string report;
        EXPECT_TRUE(m_window->WaitForColors(probes, &report, 2000, tolerance)) << "expected at line " << line << "\n"
                                                                               << report;
    }
};

TEST(FrameSubtypeTest, TheFourFrameSubtypesAndMjpgAreAcceptedOthersRefused) {
    // The subtype only decides whether a stream is taken: every frame arrives as 32-bit pixels.
    struct Case {
        const GUID* subtype;
        HRESULT expected;
    } cases[] = {
        {&MFVideoFormat_RGB32, S_OK}, {&MFVideoFormat_RGB24, S_OK},   {&MFVideoFormat_YUY2, S_OK},
        {&MFVideoFormat_NV12, S_OK},  {&MFVideoFormat_MJPG, S_OK},    {&MFVideoFormat_H264, MF_E_INVALIDMEDIATYPE},
        {&MFVideoFormat_I420, MF_E_INVALIDMEDIATYPE}, {&GUID_NULL, MF_E_INVALIDMEDIATYPE},
    };
    DrawDevice device;
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, device.SetVideoSubtype(*c.subtype));
}

TEST_F(FrameTest, FrameIsShownInPlace) {
    OpenQuarterVga();
    ASSERT_EQ(S_OK, Draw(QuadrantFrame(kWidth, kHeight, false), kWidth));
    ExpectShown(Quadrants(kRed, kGreen, kBlue, kWhite));
}

TEST_F(FrameTest, TransformsMoveTheQuadrants) {
    struct Case {
        const char* name;
        BOOL flipH, flipV, outputFlipH;
        float zoom, rotation;
        unsigned tl, tr, bl, br;
        unsigned edge; // the point (10, 75): in the yellow ring unless zoomed past it
    } cases[] = {
        {"as it comes", FALSE, FALSE, FALSE, 1.0f, 0.0f, kRed, kGreen, kBlue, kWhite, kYellow},
        {"horizontal flip", TRUE, FALSE, FALSE, 1.0f, 0.0f, kGreen, kRed, kWhite, kBlue, kYellow},
        {"vertical flip", FALSE, TRUE, FALSE, 1.0f, 0.0f, kBlue, kWhite, kRed, kGreen, kYellow},
        {"both horizontal flips cancel", TRUE, FALSE, TRUE, 1.0f, 0.0f, kRed, kGreen, kBlue, kWhite, kYellow},
        {"zoom 2", FALSE, FALSE, FALSE, 2.0f, 0.0f, kRed, kGreen, kBlue, kWhite, kRed},
        {"rotation 90", FALSE, FALSE, FALSE, 1.0f, 90.0f, kBlue, kRed, kWhite, kGreen, kBlack},
        {"rotation 180", FALSE, FALSE, FALSE, 1.0f, 180.0f, kWhite, kBlue, kGreen, kRed, kYellow},
        {"flip and zoom", TRUE, FALSE, FALSE, 2.0f, 0.0f, kGreen, kRed, kWhite, kBlue, kGreen},
    };
    OpenQuarterVga();
    const auto frame = QuadrantFrame(kWidth, kHeight, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device->SetFlipHorizontal(c.flipH);
        m_device->SetFlipVertical(c.flipV);
        Access().SetOutputFlips(c.outputFlipH, FALSE);
        m_device->SetRotation(c.rotation);
        m_device->SetZoom(c.zoom);
        ASSERT_EQ(S_OK, Draw(frame, kWidth));
        auto probes = Quadrants(c.tl, c.tr, c.bl, c.br);
        probes.push_back({10, 75, c.edge});
        ExpectShown(probes);
    }
}

TEST_F(FrameTest, LetterboxShowsBackgroundAroundThePage) {
    Open(400, 300, 64, 36); // 16:9 in 4:3: bars above and below
    m_device->SetBackgroundColor(D2D1::ColorF(0x404040));
    ASSERT_EQ(S_OK, Draw(QuadrantFrame(64, 36, false), 64));
    ExpectShown({{200, 10, 0x404040}, {200, 290, 0x404040}, {100, 95, kRed}, {300, 205, kWhite}});
}

TEST_F(FrameTest, RepaintKeepsTheValuesTheFrameWasDrawnWith) {
    OpenQuarterVga();
    const auto frame = QuadrantFrame(kWidth, kHeight, false);
    ASSERT_EQ(S_OK, Draw(frame, kWidth));
    ExpectShown(Quadrants(kRed, kGreen, kBlue, kWhite));
    m_device->SetFlipHorizontal(TRUE);
    m_device->SetRotation(180.0f);
    ASSERT_EQ(S_OK, m_device->Redraw());
    ExpectShown(Quadrants(kRed, kGreen, kBlue, kWhite));
    ASSERT_EQ(S_OK, Draw(frame, kWidth));
    ExpectShown(Quadrants(kBlue, kWhite, kRed, kGreen)); // mirrored, then turned half way
}

TEST_F(FrameTest, FreezeKeepsThePictureWhileFramesArrive) {
    OpenQuarterVga();
    ASSERT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kRed), kWidth));
    ExpectShown(Quadrants(kRed, kRed, kRed, kRed));

    m_device->SetFreeze(TRUE);
    ASSERT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kGreen), kWidth));
    // The copy follows the stream (snapshots read it); the window keeps the frozen picture.
    const BYTE* copy = Access().FrameCopy();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(0xFF, copy[1]);
    EXPECT_EQ(0x00, copy[2]);
    m_window->Pump(150);
    ASSERT_EQ(S_OK, m_device->Redraw());
    ExpectShown(Quadrants(kRed, kRed, kRed, kRed));

    m_device->SetFreeze(FALSE);
    ASSERT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kBlue), kWidth));
    ExpectShown(Quadrants(kBlue, kBlue, kBlue, kBlue));

    // A second freeze holds its own picture, at once and after further frames: never the
    // first freeze's.
    m_device->SetFreeze(TRUE);
    ASSERT_EQ(S_OK, m_device->Redraw());
    ExpectShown(Quadrants(kBlue, kBlue, kBlue, kBlue));
    ASSERT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kWhite), kWidth));
    ASSERT_EQ(S_OK, m_device->Redraw());
    ExpectShown(Quadrants(kBlue, kBlue, kBlue, kBlue));
    m_device->SetFreeze(FALSE);
}

TEST_F(FrameTest, InactiveWorkAreaDropsFrames) {
    OpenQuarterVga();
    m_device->SetActiveState(false);
    EXPECT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kRed), kWidth));
    EXPECT_EQ(nullptr, Access().FrameCopy());
    EXPECT_EQ(nullptr, Access().FrameBitmap());
}

TEST_F(FrameTest, FrameCopyIsKeptAtTheSizeItWasMadeWith) {
    OpenQuarterVga();
    ASSERT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kRed), kWidth));
    EXPECT_EQ(kWidth, m_device->GetFrameCopyWidth());
    EXPECT_EQ(kHeight, m_device->GetFrameCopyHeight());

    // The stream changes resolution: until a frame of the new size arrives the copy keeps
    // the old size, and a frame whose rows are shorter than the new width is refused.
    m_device->SetFrameSize(128, 96);
    EXPECT_EQ(kWidth, m_device->GetFrameCopyWidth());
    const auto small = SolidFrame(kWidth, kHeight, kGreen);
    EXPECT_EQ(E_INVALIDARG, m_device->DrawFrame(small.data(), kWidth * 4, 0, 0));
    EXPECT_EQ(E_INVALIDARG, m_device->DrawFrame(small.data(), -static_cast<LONG>(128 * 4), 0, 0));
    EXPECT_EQ(kWidth, m_device->GetFrameCopyWidth());
    EXPECT_EQ(0x00, Access().FrameCopy()[1]); // still the red frame

    ASSERT_EQ(S_OK, Draw(SolidFrame(128, 96, kGreen), 128));
    EXPECT_EQ(128u, m_device->GetFrameCopyWidth());
    EXPECT_EQ(96u, m_device->GetFrameCopyHeight());
    ExpectShown(Quadrants(kGreen, kGreen, kGreen, kGreen));
}

namespace {

HRESULT RefuseLargeBitmaps(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* bits, UINT32 pitch,
                           const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** out) {
    if (size.width > 2000)
        return E_OUTOFMEMORY;
    return DrawDevice::DefaultSeams().createFrameBitmap(target, size, bits, pitch, properties, out);
}

class SeamsOverride {
public:
    explicit SeamsOverride(const DrawDevice::Seams& seams) : m_previous(DrawDevice::ReplaceSeams(seams)) {}
    ~SeamsOverride() { DrawDevice::ReplaceSeams(m_previous); }

private:
    DrawDevice::Seams m_previous;
};

} // namespace

TEST_F(FrameTest, FrameTooLargeForABitmapIsShownFromACanvasSizeCopy) {
    DrawDevice::Seams seams = DrawDevice::DefaultSeams();
    seams.createFrameBitmap = RefuseLargeBitmaps;
    SeamsOverride override(seams);
    Open(400, 300, 4096, 2160);
    ASSERT_EQ(S_OK, Draw(QuadrantFrame(4096, 2160, false), 4096));
    ASSERT_NE(nullptr, Access().FrameBitmap());
    D2D1_SIZE_U size = Access().FrameBitmap()->GetPixelSize();
    EXPECT_EQ(1920u, size.width);
    EXPECT_EQ(1013u, size.height);
    ExpectShown({{100, 100, kRed}, {300, 100, kGreen}, {100, 200, kBlue}, {300, 200, kWhite}});
}

namespace {

HRESULT LoseTheTarget(ID2D1RenderTarget* target) {
    target->EndDraw();
    return static_cast<HRESULT>(D2DERR_RECREATE_TARGET);
}

} // namespace

// The start-up waits on this event for the live picture: repaints and a frame whose drawing
// failed do not set it, a frame on the screen does.
TEST_F(FrameTest, OnlyAFrameOnTheScreenSetsTheFrameShownEvent) {
    OpenQuarterVga();
    const HANDLE shown = m_device->FrameShownEvent();
    ASSERT_NE(nullptr, shown);
    ASSERT_EQ(S_OK, m_device->Redraw());
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(shown, 0)) << "a repaint set it";
    {
        DrawDevice::Seams seams = DrawDevice::DefaultSeams();
        seams.endDraw = LoseTheTarget;
        SeamsOverride override(seams);
        Draw(SolidFrame(kWidth, kHeight, kRed), kWidth);
    }
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(shown, 0)) << "a frame that was not shown set it";
    ASSERT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kGreen), kWidth));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(shown, 0));
    ExpectShown(Quadrants(kGreen, kGreen, kGreen, kGreen));
}

TEST_F(FrameTest, ReleasedWindowTargetIsRecreatedByTheNextFrame) {
    OpenQuarterVga();
    ASSERT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kRed), kWidth));
    ExpectShown(Quadrants(kRed, kRed, kRed, kRed));
    m_device->ReleaseDeviceResources();
    ASSERT_EQ(nullptr, Access().WindowTarget());
    ASSERT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kGreen), kWidth));
    EXPECT_NE(nullptr, Access().WindowTarget());
    EXPECT_NE(nullptr, Access().CanvasTarget());
    ExpectShown(Quadrants(kGreen, kGreen, kGreen, kGreen));
}

TEST_F(FrameTest, OverlayButtonHighlightFollowsThePointer) {
    OpenQuarterVga();
    ASSERT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kBlack), kWidth));
    m_device->ShowOverlay();
    // Over the button (290..340 × 60..110): DodgerBlue at 0.4 over the black picture.
    ASSERT_TRUE(m_device->TrackOverlayPointer(300, 80, false));
    ASSERT_EQ(S_OK, m_device->Redraw());
    ExpectShown({{315, 85, 0x0C3A66}, {280, 85, kBlack}}, 24);
    // Pressed: 0.8.
    ASSERT_TRUE(m_device->PressOverlay(300, 80));
    ASSERT_EQ(S_OK, m_device->Redraw());
    ExpectShown({{315, 85, 0x1873CC}});
    // Released and left: no highlight.
    ASSERT_TRUE(m_device->ReleaseOverlay(300, 80));
    ASSERT_FALSE(m_device->TrackOverlayPointer(200, 200, false));
    ExpectShown({{315, 85, kBlack}});

    // The highlight brush belongs to the window target: a new target gets a new one.
    m_device->ReleaseDeviceResources();
    ASSERT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kBlack), kWidth));
    ASSERT_TRUE(m_device->TrackOverlayPointer(300, 80, false));
    ASSERT_EQ(S_OK, m_device->Redraw());
    ExpectShown({{315, 85, 0x0C3A66}});
}

TEST_F(FrameTest, EraserCursorIsDrawnAtThePointer) {
    OpenQuarterVga();
    // Canvas scale 4.8: the canvas point (960, 720) is the window's centre, and a stroke
    // width of 48 canvas pixels gives a square 10 DIPs each way.
    Access().SetPointer(3 /* eraser */, true, 960.0f, 720.0f, 48.0f);
    ASSERT_EQ(S_OK, Draw(SolidFrame(kWidth, kHeight, kBlue), kWidth));
    ExpectShown({{200, 150, kWhite}, {193, 143, kWhite}, {215, 150, kBlue}, {200, 165, kBlue}});
    Access().SetPointer(3, false, 960.0f, 720.0f, 48.0f); // the pointer left the window
    ASSERT_EQ(S_OK, m_device->Redraw());
    ExpectShown({{200, 150, kBlue}});
}
