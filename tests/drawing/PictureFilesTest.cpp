// Snapshots, exported and imported pictures, opened pages and the selection pictures of cut and
// copy, read back through WIC.

#include <gtest/gtest.h>

#include <wincodec.h>

#include "TestFrames.h"
#include "TestPictureFiles.h"
#include "ToolsFixture.h"
#include "foundation/DisplayScaling.h"
#include "drawing/SnapshotResult.h"
#include "foundation/FileHelpers.h"
#include "foundation/GraphicsFactories.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

using TestFrames::QuadrantFrame;
using TestPictureFiles::Decode;
using TestPictureFiles::Decoded;
using TestPictureFiles::WriteSolidPng;

namespace {

// The third field of SYSTEMTIME is the day of the week and the fourth the day of the month. The
// last is milliseconds: snapshot names leave them out, while selection pictures append them as
// three digits, 042.
void WINAPI FixedTime(LPSYSTEMTIME t) {
    *t = SYSTEMTIME{2024, 3, 0, 3, 14, 5, 9, 42};
}

using TestSupport::FilesIn;

// Whether WIC on this system can write the container at all.
bool HasEncoder(const GUID& container) {
    // Creating the encoder is the whole probe and writes nothing. The && keeps the factory from
    // being used when it couldn't be obtained.
    ComPointer<IWICImagingFactory> factory;
    ComPointer<IWICBitmapEncoder> encoder;
    return SUCCEEDED(GetWicFactory(factory.ReleaseAndGetAddressOf())) &&
           SUCCEEDED(factory->CreateEncoder(container, nullptr, encoder.ReleaseAndGetAddressOf()));
}

} // namespace

// The tests drive the device, let it write into a scratch folder and decode the files again to
// check container, size and pixels. The clock is fixed, so file names are predictable and two
// snapshots are sure to collide. Names are appended straight to m_folder, so that path has to end
// in a separator. Mouse input is in window coordinates, which OpenCanvas's layout maps to canvas
// pixels at twice the value.
class PictureFilesTest : public ToolsTest {
protected:
    void SetUp() override {
        m_folder = TestSupport::MakeScratchDirectory(L"PellatixPictureFiles");
        m_previousClock = DrawDevice::ReplaceLocalTimeSource(FixedTime);
    }
    void TearDown() override {
        // The time source is static and outlives the fixture. If it weren't put back, later tests
        // in the same process would run on the fixed time.
        DrawDevice::ReplaceLocalTimeSource(m_previousClock);
        ToolsTest::TearDown();
        TestSupport::RemoveTree(m_folder);
    }

    std::wstring m_folder;
    DrawDevice::LocalTimeSource m_previousClock = nullptr;
};

TEST_F(PictureFilesTest, SnapshotIsAJpegOfTheFrameNamedFromTheLocalTimeAndKeepsEarlierOnes) {
    OpenCanvas(192, 108);
    const std::vector<BYTE> frame = QuadrantFrame(192, 108);
    ASSERT_EQ(S_OK, m_device->DrawFrame(frame.data(), 192 * 4, 0, 0));
    // A pink rectangle over canvas (800, 400)-(1120, 680): frame (80, 40)-(112, 68).
    DrawShape(AnnotationKind::Rectangle, 400, 200, 560, 340);
    // Takes the events raised so far and drops them, so that the loop after the snapshot sees only
    // what the snapshot itself raised.
    Events();

    ASSERT_EQ(S_OK, m_device->SaveSnapshot(m_folder, 0));
    const std::wstring first = m_folder + L"2024-03-03-140509.jpg";
    EXPECT_EQ(first, m_device->GetLastSnapshotPath());
    Decoded d = Decode(first);
    ASSERT_EQ(S_OK, d.hr);
    EXPECT_EQ(GUID_ContainerFormatJpeg, d.container);
    EXPECT_EQ(192u, d.width);
    EXPECT_EQ(108u, d.height);
    // JPEG is lossy, so these comparisons allow 40 where the PNG checks allow 8. The probes also
    // stay well away from the edges between colours.
    EXPECT_TRUE(Near(d.At(20, 20), 0xFF0000, 40));
    EXPECT_TRUE(Near(d.At(170, 90), 0xFFFFFF, 40));
    EXPECT_TRUE(Near(d.At(90, 50), kPink, 40)) << std::hex << d.At(90, 50);
    bool tipped = false;
    for (const auto& e : Events())
        tipped = tipped || e.first == RendererEvent::ShowTip;
    EXPECT_TRUE(tipped);
    EXPECT_NE(std::wstring::npos, Access().Tip().text.find(L"2024-03-03-140509.jpg"));
    EXPECT_EQ(217, Access().Tip().iconNumber);

    // A second snapshot in the same second gets a name of its own.
    ASSERT_EQ(S_OK, m_device->SaveSnapshot(m_folder, 0));
    // The number goes before the extension, and the first file must survive.
    EXPECT_EQ(m_folder + L"2024-03-03-140509 (2).jpg", m_device->GetLastSnapshotPath());
    EXPECT_TRUE(FileExists(first));
    EXPECT_EQ(S_OK, Decode(m_device->GetLastSnapshotPath()).hr);
    EXPECT_EQ(2u, FilesIn(m_folder).size()); // and no side files left behind
}

TEST_F(PictureFilesTest, SnapshotIntoAMissingOrBlockedFolderFailsAndLeavesNoFile) {
    OpenCanvas(192, 108);
    const std::vector<BYTE> frame = QuadrantFrame(192, 108);
    ASSERT_EQ(S_OK, m_device->DrawFrame(frame.data(), 192 * 4, 0, 0));
    Events();

    const std::wstring missing = m_folder + L"missing";
    EXPECT_TRUE(FAILED(m_device->SaveSnapshot(missing, 0)));
    // The snapshot must not create the folder, nor a file under its name.
    EXPECT_FALSE(FileExists(missing));

    // A file where the folder should be.
    const std::wstring blocked = m_folder + L"blocked";
    ASSERT_TRUE(TestSupport::WriteFileBytes(blocked, "not a folder"));
    EXPECT_TRUE(FAILED(m_device->SaveSnapshot(blocked, 0)));
    // The one entry is the blocking file that the test wrote itself.
    EXPECT_EQ(1u, FilesIn(m_folder).size());
    for (const auto& e : Events())
        EXPECT_NE(RendererEvent::ShowTip, e.first) << "a failed snapshot shows no tip";
}

TEST_F(PictureFilesTest, SnapshotWithoutFrameOnlyOnTheDrawingBoard) {
    OpenCanvas();
    DrawShape(AnnotationKind::Rectangle, 400, 200, 560, 340);
    Events();
    // Live and playback before their first frame: nothing to take, and the caller hears so.
    for (int mode : {0, 1}) {
        // Modes 0 and 1 depend on a frame, and none has been drawn yet. Mode 2 needs none and
        // saves at the canvas size, 1920 by 1080. The result is compared with its exact code
        // because the caller has to tell "no picture" from other outcomes.
        EXPECT_EQ(kSnapshotNoPicture, m_device->SaveSnapshot(m_folder, mode)) << "mode " << mode;
        EXPECT_TRUE(FilesIn(m_folder).empty());
    }
    for (const auto& e : Events())
        EXPECT_NE(RendererEvent::ShowTip, e.first) << "no tip for a snapshot that was not saved";

    ASSERT_EQ(S_OK, m_device->SaveSnapshot(m_folder, 2));
    Decoded d = Decode(m_device->GetLastSnapshotPath());
    ASSERT_EQ(S_OK, d.hr);
    EXPECT_EQ(1920u, d.width);
    EXPECT_EQ(1080u, d.height);
    EXPECT_TRUE(Near(d.At(960, 540), kPink, 40));
    EXPECT_TRUE(Near(d.At(100, 100), kBlack, 40));
}

TEST_F(PictureFilesTest, ExportChoosesTheEncoderByExtensionAndKeepsOnlyTheAnnotations) {
    OpenCanvas();
    DrawShape(AnnotationKind::Rectangle, 400, 200, 560, 340);
    struct Case {
        const wchar_t* name;
        // The extension is matched regardless of case, and an unknown or absent one falls back to
        // BMP. All four files must show the rectangle, which covers canvas (800, 400) to (1120,
        // 680) and so includes the probe at (960, 540).
        GUID container;
    } cases[] = {
        {L"a.PNG", GUID_ContainerFormatPng},
        {L"b.tiff", GUID_ContainerFormatTiff},
        {L"c.xyz", GUID_ContainerFormatBmp},
        {L"nodot", GUID_ContainerFormatBmp},
    };
    for (const Case& c : cases) {
        const std::wstring path = m_folder + c.name;
        ASSERT_EQ(S_OK, m_device->ExportPicture(path));
        Decoded d = Decode(path);
        ASSERT_EQ(S_OK, d.hr);
        EXPECT_EQ(c.container, d.container);
        EXPECT_EQ(1920u, d.width);
        EXPECT_TRUE(Near(d.At(960, 540), kPink, 8));
    }
    Decoded png = Decode(m_folder + L"a.PNG");
    EXPECT_EQ(0, png.AlphaAt(100, 100)); // no page, no frame: transparent

    // A shape in progress is exported alone, in the area it covers.
    m_device->SetTool(AnnotationKind::Rectangle);
    Run(Drag(100, 100, 200, 150)); // canvas (200, 200)-(400, 300)
    ASSERT_EQ(S_OK, m_device->ExportPicture(m_folder + L"shape.png"));
    Decoded shape = Decode(m_folder + L"shape.png");
    ASSERT_EQ(S_OK, shape.hr);
    // The shape itself is 200 pixels wide. The export may be a little wider to take in what is
    // drawn around it, but must stay far below the canvas width of 1920.
    EXPECT_GE(shape.width, 200u);
    EXPECT_LT(shape.width, 260u);
    EXPECT_TRUE(Near(shape.At(shape.width / 2, shape.height / 2), kPink, 8));

    // An HD Photo file where the system has the encoder; where it has none (Wine has only the
    // decoder) the export fails and leaves nothing.
    const std::wstring wmp = m_folder + L"d.wmp";
    const HRESULT exported = m_device->ExportPicture(wmp);
    if (HasEncoder(GUID_ContainerFormatWmp)) {
        ASSERT_EQ(S_OK, exported);
        Decoded d = Decode(wmp);
        ASSERT_EQ(S_OK, d.hr);
        EXPECT_EQ(GUID_ContainerFormatWmp, d.container);
        EXPECT_TRUE(Near(d.At(960, 540), kPink, 8));
    } else {
        EXPECT_TRUE(FAILED(exported)) << "no HD Photo encoder here, yet the export reported 0x" << std::hex << exported;
        EXPECT_FALSE(FileExists(wmp));
        EXPECT_FALSE(FileExists(wmp + L".writing"));
    }
}

TEST_F(PictureFilesTest, ImportPlacesThePictureAndRefusesUnreadableOrTinyOnes) {
    OpenCanvas();
    const std::wstring small = m_folder + L"small.png";
    ASSERT_EQ(S_OK, WriteSolidPng(small, 400, 300, 0x00FF00));
    m_device->SetTool(AnnotationKind::FilePicture);
    ASSERT_EQ(S_OK, m_device->ImportPicture(small));
    EXPECT_EQ(AnnotationKind::FilePicture, Tools().CurrentKind());
    ASSERT_GE(Tools().Points().size(), 2u);
    // A picture smaller than the canvas keeps its size and is centred: (1920 - 400) / 2 = 760 and
    // (1080 - 300) / 2 = 390, with the far corner at 1160 and 690.
    EXPECT_FLOAT_EQ(760.0f, Tools().Points().front().x);
    EXPECT_FLOAT_EQ(390.0f, Tools().Points().front().y);
    EXPECT_FLOAT_EQ(1160.0f, Tools().Points().back().x);
    EXPECT_FLOAT_EQ(690.0f, Tools().Points().back().y);
    // Choosing another tool is what commits the imported picture. Until then it is the current
    // operation and not in the layer.
    m_device->SetTool(AnnotationKind::None);
    EXPECT_EQ(1u, Tools().LayerCount());
    EXPECT_TRUE(Near(OutputPixel(960, 540), 0x00FF00));

    const std::wstring garbage = m_folder + L"garbage.png";
    // The file begins with the PNG signature but holds no valid image data, so neither its name
    // nor its first bytes give it away. The failed import must also drop the tool back to None.
    ASSERT_TRUE(TestSupport::WriteFileBytes(garbage, std::string("\x89PNG\r\n\x1a\n broken", 16)));
    m_device->SetTool(AnnotationKind::FilePicture);
    EXPECT_TRUE(FAILED(m_device->ImportPicture(garbage)));
    EXPECT_EQ(nullptr, Tools().Current());
    EXPECT_EQ(AnnotationKind::None, Tools().Tool());

    // On the fallback canvas a one-pixel picture would be zero pixels wide.
    OpenCanvas();
    Access().SetCanvasBase(1280, 720);
    m_device->SetFrameSize(1280, 720);
    ASSERT_EQ(1280u, Access().CanvasWidth());
    const std::wstring tiny = m_folder + L"tiny.png";
    ASSERT_EQ(S_OK, WriteSolidPng(tiny, 1, 1, 0xFF0000));
    m_device->SetTool(AnnotationKind::FilePicture);
    EXPECT_TRUE(FAILED(m_device->ImportPicture(tiny)));
    EXPECT_EQ(nullptr, Tools().Current());
}

TEST_F(PictureFilesTest, OpenedPictureBecomesThePageAndAnUnreadableOneChangesNothing) {
    OpenCanvas();
    const std::wstring page = m_folder + L"page.png";
    ASSERT_EQ(S_OK, WriteSolidPng(page, 400, 300, 0x00FF00));
    ASSERT_EQ(S_OK, m_device->OpenPicture(page));
    EXPECT_EQ(1440u, Access().CanvasHeight()); // 1920 wide at 4:3
    // The snapshot has the picture's own width of 400, not the canvas width of 1920 that the page
    // is shown at.
    ASSERT_EQ(S_OK, m_device->SaveSnapshot(m_folder, 1));
    Decoded d = Decode(m_device->GetLastSnapshotPath());
    ASSERT_EQ(S_OK, d.hr);
    EXPECT_EQ(400u, d.width);
    EXPECT_TRUE(Near(d.At(200, 150), 0x00FF00, 40));

    EXPECT_TRUE(FAILED(m_device->OpenPicture(m_folder + L"none.png")));
    EXPECT_EQ(1440u, Access().CanvasHeight());
}

TEST_F(PictureFilesTest, CutAndCopyTurnTheSelectionIntoPicturesThatRestoreItsPixels) {
    // Selection pictures are written below the temporary folder. Pointing that at the scratch
    // folder lets the test list them and has TearDown remove them.
    TestSupport::TempFolderOverride temp(m_folder);
    OpenCanvas();
    // A pink rectangle over canvas (400, 300)-(800, 700), selected with a margin.
    DrawShape(AnnotationKind::Rectangle, 200, 150, 400, 350);
    m_device->SetTool(AnnotationKind::Selection);
    // The drag selects canvas (300, 200) to (900, 800), which is why the exported pictures are 600
    // by 600. The rectangle sits 100 pixels inside on every side.
    Run(Drag(150, 100, 450, 400));
    ASSERT_NE(nullptr, Tools().SelectionBitmap2());
    // The offset of a pasted picture depends on the desktop DPI, so expected positions are
    // computed from it rather than written as fixed numbers.
    const float d = ScaleToDesktopDpi(20.0f);

    // Exported now, the file holds only the selected area.
    ASSERT_EQ(S_OK, m_device->ExportPicture(m_folder + L"selection.png"));
    Decoded selected = Decode(m_folder + L"selection.png");
    ASSERT_EQ(S_OK, selected.hr);
    EXPECT_EQ(600u, selected.width);
    EXPECT_EQ(600u, selected.height);
    EXPECT_TRUE(Near(selected.At(300, 300), kPink, 8));

    // Copy: a picture of the selection, shifted by d, over the untouched original.
    m_device->SetTool(AnnotationKind::SelectionPicture);
    // The tool is set before the call that makes the picture. The new picture is then the current
    // operation and counts as a layer entry only after the tool changes.
    m_device->CreateFromSelection();
    EXPECT_EQ(AnnotationKind::SelectionPicture, Tools().CurrentKind());
    EXPECT_FLOAT_EQ(300.0f + d, Tools().Points().front().x);
    const std::wstring pictures = m_folder + L"MorvaneSoftware";
    std::vector<std::wstring> files = FilesIn(pictures);
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(L"2024-03-03-140509042.png", files[0]);
    Decoded picture = Decode(pictures + L"\\" + files[0]);
    ASSERT_EQ(S_OK, picture.hr);
    EXPECT_EQ(600u, picture.width);
    EXPECT_TRUE(Near(picture.At(300, 300), kPink, 8)); // canvas (600, 500)
    m_device->SetTool(AnnotationKind::None);
    EXPECT_EQ(2u, Tools().LayerCount());

    // Cut: the selected area is cleared and comes back as a picture beside it.
    m_device->SetTool(AnnotationKind::Selection);
    Run(Drag(150, 100, 450, 400));
    m_device->SetTool(AnnotationKind::Cut);
    m_device->CutSelection();
    // The three entries are the rectangle, the copied picture and the cut. The picture made by the
    // cut becomes the fourth once the tool is set to None.
    EXPECT_EQ(3u, Tools().LayerCount()); // the cut is committed
    EXPECT_EQ(AnnotationKind::SelectionPicture, Tools().CurrentKind());
    // The area outside the shifted picture shows the cleared canvas, the picture the pixels.
    EXPECT_TRUE(Near(OutputPixel(310, 210), kBlack));
    m_device->SetTool(AnnotationKind::None);
    EXPECT_EQ(4u, Tools().LayerCount());
    EXPECT_TRUE(Near(OutputPixel(static_cast<int>(600 + d), static_cast<int>(500 + d)), kPink));

    // A second cut of the same selection cuts nothing more.
    Events();
    m_device->SetTool(AnnotationKind::Cut);
    m_device->CutSelection();
    EXPECT_EQ(4u, Tools().LayerCount());
}

TEST_F(PictureFilesTest, ImportedPictureLargerThanTheCanvasIsFittedInsideIt) {
    OpenCanvas();
    struct Case {
        UINT width, height;
        float left, top, right, bottom; // canvas pixels
    } cases[] = {
        {3840, 2160, 0.0f, 0.0f, 1920.0f, 1080.0f},  // twice the canvas: halved
        {4000, 1000, 0.0f, 300.0f, 1920.0f, 780.0f}, // too wide: fitted to the width
        {500, 2160, 835.0f, 0.0f, 1085.0f, 1080.0f}, // too tall: fitted to the height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const std::wstring path = m_folder + L"large.png";
        // Each round overwrites the same path with a picture of another size, so the import has to
        // read the file afresh to give the right corners.
        ASSERT_EQ(S_OK, WriteSolidPng(path, c.width, c.height, 0x00FF00));
        m_device->SetTool(AnnotationKind::FilePicture);
        ASSERT_EQ(S_OK, m_device->ImportPicture(path));
        ASSERT_GE(Tools().Points().size(), 2u);
        EXPECT_NEAR(c.left, Tools().Points().front().x, 1.0f);
        EXPECT_NEAR(c.top, Tools().Points().front().y, 1.0f);
        EXPECT_NEAR(c.right, Tools().Points().back().x, 1.0f);
        EXPECT_NEAR(c.bottom, Tools().Points().back().y, 1.0f);
    }
}

TEST_F(PictureFilesTest, ExportWhileAnImportedPictureIsSelectedWritesThePicture) {
    OpenCanvas();
    const std::wstring picture = m_folder + L"picture.png";
    ASSERT_EQ(S_OK, WriteSolidPng(picture, 400, 300, 0x00FF00));
    m_device->SetTool(AnnotationKind::FilePicture);
    ASSERT_EQ(S_OK, m_device->ImportPicture(picture));
    ASSERT_EQ(AnnotationKind::FilePicture, Tools().CurrentKind());

    const std::wstring path = m_folder + L"exported.png";
    ASSERT_EQ(S_OK, m_device->ExportPicture(path));
    Decoded d = Decode(path);
    ASSERT_EQ(S_OK, d.hr);
    EXPECT_EQ(400u, d.width);
    EXPECT_EQ(300u, d.height);
    EXPECT_TRUE(Near(d.At(200, 150), 0x00FF00, 8)) << std::hex << d.At(200, 150);
    // This probe is close to the bottom right corner, so a picture that was shifted or scaled down
    // within the file would miss it.
    EXPECT_TRUE(Near(d.At(396, 296), 0x00FF00, 8)) << std::hex << d.At(396, 296);
}

TEST_F(PictureFilesTest, ExportOfTheAnnotationInProgressIsTheSameAtAnyWindowDpi) {
    OpenCanvas();
    m_device->SetTool(AnnotationKind::Rectangle);
    Run(Drag(100, 100, 300, 250)); // canvas (200, 200)-(600, 500), in progress
    ASSERT_EQ(S_OK, m_device->ExportPicture(m_folder + L"at96.png"));
    // Direct2D measures in units of 1/96 inch, so at 144 DPI one unit covers 1.5 pixels. An export
    // that took over the window's DPI would differ in size or in where the border lies.
    Access().WindowTarget()->SetDpi(144.0f, 144.0f);
    ASSERT_EQ(S_OK, m_device->ExportPicture(m_folder + L"at144.png"));
    Access().WindowTarget()->SetDpi(96.0f, 96.0f);

    Decoded at96 = Decode(m_folder + L"at96.png"), at144 = Decode(m_folder + L"at144.png");
    ASSERT_EQ(S_OK, at96.hr);
    ASSERT_EQ(S_OK, at144.hr);
    ASSERT_EQ(at96.width, at144.width);
    ASSERT_EQ(at96.height, at144.height);
    // The border on every side and the fill inside, where they are at 96 DPI.
    const UINT w = at96.width, h = at96.height;
    // Each edge is probed three pixels in from the outermost one, which is why the far sides use w
    // - 4 and h - 4.
    const UINT probes[][2] = {{3, h / 2}, {w - 4, h / 2}, {w / 2, 3}, {w / 2, h - 4}, {w / 2, h / 2}};
    for (const auto& p : probes) {
        EXPECT_EQ(at96.At(p[0], p[1]), at144.At(p[0], p[1])) << p[0] << "," << p[1];
        EXPECT_EQ(at96.AlphaAt(p[0], p[1]), at144.AlphaAt(p[0], p[1])) << p[0] << "," << p[1];
    }
    // Two blank files would also match each other, so the fill is checked against its real colour
    // as well.
    EXPECT_TRUE(Near(at144.At(w / 2, h / 2), kPink, 8));
}
