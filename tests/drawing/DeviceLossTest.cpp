// A lost window target: everything made on it is released and made again once, whatever the
// work area shows (a frozen picture, a paused frame, an opened picture, the white-balance panel,
// an imported picture), and the next pictures draw. The end-draw seam stands in for the
// display: it reports the loss once, and from then on refuses, as a real device does, every
// picture drawn while the renderer still holds a resource of the lost target.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TestFrames.h"
#include "TestPictureFiles.h"
#include "ToolsFixture.h"
#include "foundation/DisplayScaling.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

namespace {

// State shared between the tests and the end-draw seam. While g_watched is null the seam passes
// results through untouched, so a test can prepare its picture first. Pointing g_watched at a live
// access object and setting g_loseNext arms one loss at the next EndDraw. That call fills g_lost,
// and each later EndDraw compares the renderer's resources with it and counts a refusal in
// g_wrongDomain.
DrawDeviceTestAccess* g_watched = nullptr;
std::vector<ComPointer<IUnknown>> g_lost; // resources of the lost target, kept so none is reused
bool g_loseNext = false;
int g_wrongDomain = 0;

// Compares addresses only, which is sound because g_lost owns a reference to each old resource, so
// no new one can appear at the same address. Needs g_watched set; with g_lost empty, as before a
// loss, the answer is false.
bool HoldsLostResource() {
    for (const auto& held : g_watched->WindowTargetResources()) {
        for (const auto& lost : g_lost) {
            if (held.Get() == lost.Get())
                return true;
        }
    }
    return false;
}

HRESULT EndDrawOnALosableDevice(ID2D1RenderTarget* target) {
    // The real EndDraw runs in every case, so the BeginDraw bracket is closed even when its result
    // is replaced below.
    const HRESULT hr = target->EndDraw();
    if (!g_watched)
        return hr;
    if (g_loseNext) {
        // Cleared before returning, so a drawing made during the recovery isn't reported as a
        // second loss.
        g_loseNext = false;
        // Taken before the renderer learns of the loss, while it still holds the old set.
        g_lost = g_watched->WindowTargetResources();
        return D2DERR_RECREATE_TARGET;
    }
    if (HoldsLostResource()) {
        ++g_wrongDomain;
        return D2DERR_WRONG_RESOURCE_DOMAIN;
    }
    return hr;
}

// Installs the seam for one scope. On leaving, the destructor forgets the watched object and the
// lost resources, so the next case of a loop starts with nothing marked as lost.
class LosableDevice {
public:
    LosableDevice() {
        // Starts from the defaults so that only the end of a drawing is replaced.
        DrawDevice::Seams seams = DrawDevice::DefaultSeams();
        seams.endDraw = EndDrawOnALosableDevice;
        m_previous = DrawDevice::ReplaceSeams(seams);
    }
    ~LosableDevice() {
        g_watched = nullptr;
        g_lost.clear();
        DrawDevice::ReplaceSeams(m_previous);
    }

private:
    DrawDevice::Seams m_previous{};
};

} // namespace

class DeviceLossTest : public ToolsTest {
protected:
    void SetUp() override { m_folder = TestSupport::MakeScratchDirectory(L"device-loss"); }
    void TearDown() override {
        ToolsTest::TearDown();
        TestSupport::RemoveTree(m_folder);
    }

    // The frame has 4 bytes per pixel, so a row of 192 pixels is 768 bytes. The size matches the
    // canvas that the callers open with OpenCanvas(192, 108).
    HRESULT DrawSolid(unsigned rgb) {
        const auto frame = TestFrames::SolidFrame(192, 108, rgb);
        return m_device->DrawFrame(frame.data(), 192 * 4, 0, 0);
    }

    std::wstring m_folder;
};

TEST_F(DeviceLossTest, EverythingMadeOnTheLostTargetIsMadeAgainOnceAndThePictureStays) {
    // Sends the log into the scratch folder, where it is read back after the loop.
    TestSupport::TempFolderOverride temp(m_folder);
    const std::wstring green = m_folder + L"green.png";
    ASSERT_EQ(S_OK, TestPictureFiles::WriteSolidPng(green, 400, 225, 0x00FF00));
    struct Case {
        const char* name;
        std::function<void()> setUp;
        unsigned shown; // at the window's centre after the loss
    } cases[] = {
        {"frozen",
         [this]() {
             ASSERT_EQ(S_OK, DrawSolid(0xFF0000));
             // From here the window must keep red: showing blue after the loss would mean the
             // picture was rebuilt from the stream instead of the frozen frame.
             m_device->SetFreeze(TRUE);
             ASSERT_EQ(S_OK, DrawSolid(0x0000FF)); // goes on in the stream, not on screen
         },
         0xFF0000},
        {"paused on a frame", [this]() { ASSERT_EQ(S_OK, DrawSolid(0xFFFF00)); }, 0xFFFF00},
        {"an opened picture",
         [&]() { ASSERT_EQ(S_OK, m_device->OpenPicture(green)); }, 0x00FF00},
        {"the white-balance panel",
         [this]() {
             ASSERT_EQ(S_OK, DrawSolid(0xFF00FF));
             ASSERT_EQ(S_OK, m_device->ShowWhiteBalancePanel(TRUE));
             ASSERT_NE(nullptr, Access().WhiteBalanceThumbBrush());
         },
         0xFF00FF},
        {"an imported picture",
         [&]() {
             m_device->SetTool(AnnotationKind::FilePicture);
             ASSERT_EQ(S_OK, m_device->ImportPicture(green));
             ASSERT_EQ(AnnotationKind::FilePicture, Tools().CurrentKind());
         },
         0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCanvas(192, 108);
        LosableDevice device;
        c.setUp();
        // A failed ASSERT inside the lambda leaves only the lambda, so the test has to stop itself
        // here.
        if (HasFatalFailure())
            return;
        DrawDeviceTestAccess access = Access();
        g_watched = &access;
        g_wrongDomain = 0;
        // Read before the loss, because the brush is expected again only where the panel was
        // already open.
        const bool panelShown = access.WhiteBalancePanelShown() != 0;

        g_loseNext = true;
        // The drawing that meets the loss still returns the error, yet the checks below expect the
        // new targets to exist already when it returns.
        EXPECT_EQ(static_cast<HRESULT>(D2DERR_RECREATE_TARGET), m_device->Redraw());
        EXPECT_FALSE(HoldsLostResource()) << "a resource of the lost target is still held";
        EXPECT_NE(nullptr, access.WindowTarget());
        EXPECT_NE(nullptr, access.CanvasTarget());
        if (panelShown) {
            EXPECT_NE(nullptr, access.WhiteBalanceThumbBrush());
        }

        // Succeeds only if no lost resource is left, since the seam would otherwise answer with
        // the wrong-domain error.
        EXPECT_EQ(S_OK, m_device->Redraw());
        EXPECT_EQ(0, g_wrongDomain) << "pictures were refused after the recovery";
        std::string report;
        EXPECT_TRUE(m_window->WaitForColors({{480, 270, c.shown}}, &report, 10000, 24)) << report;
    }
    const std::string log = TestSupport::ReadFileBytes(m_folder + L"MorvaneSoftLog.txt");
    // 8899000c is D2DERR_RECREATE_TARGET in hexadecimal, the result the seam reported.
    EXPECT_NE(std::string::npos, log.find("EndDraw Result = 8899000c")) << log;
}

TEST_F(DeviceLossTest, LostDuringAFrameTheNextFrameDrawsOnTheNewTarget) {
    OpenCanvas(192, 108);
    LosableDevice device;
    DrawDeviceTestAccess access = Access();
    // Holding a reference keeps the old target's address occupied, so the comparison below can't
    // be fooled by a new target placed there.
    ComPointer<ID2D1HwndRenderTarget> before(access.WindowTarget());
    g_watched = &access;
    g_loseNext = true;
    // Here the loss strikes inside DrawFrame rather than Redraw. The red frame fails, and the blue
    // one must draw without another step in between.
    EXPECT_EQ(static_cast<HRESULT>(D2DERR_RECREATE_TARGET), DrawSolid(0xFF0000));
    EXPECT_NE(before.Get(), access.WindowTarget());
    ASSERT_EQ(S_OK, DrawSolid(0x0000FF));
    EXPECT_EQ(0, g_wrongDomain);
    std::string report;
    EXPECT_TRUE(m_window->WaitForColors({{480, 270, 0x0000FF}}, &report, 10000, 24)) << report;
}

TEST_F(DeviceLossTest, MovedPastedPicturesKeepTheirPixelsInSnapshotsRecordingAndAfterALoss) {
    TestSupport::TempFolderOverride temp(m_folder);
    const std::wstring pictureFiles = m_folder + L"MorvaneSoftware";
    struct Case {
        const char* name;
        int tool;
        void (DrawDevice::*paste)();
        UINT32 layerCount; // the rectangle, the cut when there is one, and both pictures
    } cases[] = {{"copied", AnnotationKind::SelectionPicture, &DrawDevice::CreateFromSelection, 3u},
                 {"cut", AnnotationKind::Cut, &DrawDevice::CutSelection, 4u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCanvas();
        // Counted afresh for each case, since both use the same folder and the first may leave its
        // files there.
        const size_t filesBefore = TestSupport::FilesIn(pictureFiles).size();
        // A pink rectangle over canvas (200, 200)-(400, 400), selected with a margin:
        // (160, 160)-(440, 440).
        DrawShape(AnnotationKind::Rectangle, 100, 100, 200, 200);
        m_device->SetTool(AnnotationKind::Selection);
        // Drags are in window pixels, half the canvas scale: 80 to 220 here selects 160 to 440 on
        // the canvas.
        Run(Drag(80, 80, 220, 220));
        // With d = 20, for example, the probes below fall on canvas (920, 320) and (940, 840).
        const int d = static_cast<int>(ScaleToDesktopDpi(20.0f)); // each picture lands this far off

        // The selection pasted, and the picture dragged 600 canvas pixels to the right: its
        // centre at (900 + d, 300 + d).
        m_device->SetTool(c.tool);
        (m_device.get()->*c.paste)();
        // Pasting must leave the picture tool current, also after a cut; the drag that follows
        // relies on it to move the picture.
        ASSERT_EQ(AnnotationKind::SelectionPicture, Tools().CurrentKind());
        // Grabs canvas (300, 300), inside the pasted picture, and moves it by 300 window pixels,
        // which are 600 on the canvas.
        Run(Drag(150, 150, 450, 150));
        // Copied again from the same selection, that copy dragged 500 down: (900 + 2d, 800 + 2d).
        m_device->SetTool(AnnotationKind::SelectionPicture);
        m_device->CreateFromSelection();
        ASSERT_EQ(AnnotationKind::SelectionPicture, Tools().CurrentKind());
        // Canvas (900, 300) lies in both pictures where they overlap; the drag is meant for the
        // newer one. 250 window pixels down are 500 on the canvas.
        Run(Drag(450, 150, 450, 400));
        m_device->SetTool(AnnotationKind::None);
        ASSERT_EQ(c.layerCount, Tools().LayerCount());
        EXPECT_EQ(filesBefore + 2, TestSupport::FilesIn(pictureFiles).size()) << "each picture keeps its file";

        struct Probe {
            const char* name;
            int x, y; // canvas pixels
        } probes[] = {{"the first picture", 900 + d, 300 + d}, {"the second picture", 900 + 2 * d, 800 + 2 * d}};
        ASSERT_EQ(S_OK, m_device->SaveSnapshot(m_folder, 2));
        const TestPictureFiles::Decoded snapshot = TestPictureFiles::Decode(m_device->GetLastSnapshotPath());
        ASSERT_EQ(S_OK, snapshot.hr);
        for (const Probe& p : probes) {
            SCOPED_TRACE(p.name);
            EXPECT_TRUE(Near(snapshot.At(p.x, p.y), kPink, 40)) << "snapshot: " << std::hex << snapshot.At(p.x, p.y);
            EXPECT_TRUE(Near(OutputPixel(p.x, p.y), kPink, 40))
                << "recorded frame: " << std::hex << OutputPixel(p.x, p.y);
        }

        // Installed only now, so the pasting and the snapshot above run with the ordinary end of
        // drawing.
        LosableDevice device;
        DrawDeviceTestAccess access = Access();
        g_watched = &access;
        g_loseNext = true;
        EXPECT_EQ(static_cast<HRESULT>(D2DERR_RECREATE_TARGET), m_device->Redraw());
        EXPECT_EQ(S_OK, m_device->Redraw());
        std::vector<TestSupport::PixelProbe> shown;
        // Back from canvas to window pixels: with d = 20 the first probe (920, 320) becomes (460,
        // 160).
        for (const Probe& p : probes)
            shown.push_back({p.x / 2, p.y / 2, kPink});
        std::string report;
        EXPECT_TRUE(m_window->WaitForColors(shown, &report, 10000, 40)) << "after the loss: " << report;
    }
}
