// Display scaling, the graphics factories and bitmap loading.

#include <gtest/gtest.h>

#include <string>

#include "foundation/BitmapLoading.h"
#include "foundation/ComPointer.h"
#include "foundation/DisplayScaling.h"
#include "foundation/GraphicsFactories.h"
#include "tests/support/FakeDisplay.h"
#include "tests/support/TestPaths.h"

using TestSupport::FakeDisplay;

// Checks the arithmetic that fits the window design to a screen, the shared graphics factories,
// and bitmap loading, which relies on both. A FakeDisplay with a chosen DPI, work area and caption
// height stands in for the real screen while it is in scope. The bitmap fixture takes its
// factories from the shared getters, writes its own PNG files and loads them into an off-screen
// target. COM must be initialized before the WIC factory is fetched, and the WIC references are
// dropped before it is shut down.
TEST(DisplayScaling, ConversionsFitTheDesignToTheWorkArea) {
    struct Case {
        const char* name;
        float dpi;
        int workWidth, workHeight, caption;
        int dipX, dipY;
        // The design needs 1000 by 683 at 96 DPI, caption included. If it does not fit at the real
        // DPI, the tighter dimension sets the value, but never below 92: for 800 x 600 the height
        // would allow 84.3 and the width 76.8, so 92 is used.
        float fittedDpi; // what the conversions work with
    } cases[] = {
        {"fits at 96 DPI", 96.0f, 1920, 1040, 23, 1000, 653, 96.0f},
        {"fits at 144 DPI on a large screen", 144.0f, 2560, 1400, 23, 1000, 653, 144.0f},
        // 1500 > 1366, and the height is the tighter dimension: 728 / 683 * 96.
        {"144 DPI on 1366 x 728", 144.0f, 1366, 728, 23, 1000, 653, 728.0f / 683.0f * 96.0f},
        // The width is the tighter dimension: 1100 / 1000 * 96.
        {"width-bound", 120.0f, 1100, 1000, 23, 1000, 653, 1100.0f / 1000.0f * 96.0f},
        {"below the floor", 96.0f, 800, 600, 23, 1000, 653, 92.0f},
        {"tiny work area", 96.0f, 320, 200, 23, 1000, 653, 92.0f},
        {"empty work area", 96.0f, 0, 0, 23, 1000, 653, 92.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisplay display(c.dpi, c.workWidth, c.workHeight, c.caption);

        float dpiX = c.dpi, dpiY = c.dpi;
        // The arguments go in as the real DPI and come back fitted. The expectations below are
        // built from these results.
        FitDpiToWorkArea(&dpiX, &dpiY);
        EXPECT_NEAR(c.fittedDpi, dpiX, 0.01f);
        EXPECT_FLOAT_EQ(dpiX, dpiY);

        POINT px = DipsToPixels(c.dipX, c.dipY);
        // The cast drops the fraction: at 92 DPI, 653 becomes 625.79 and then 625.
        EXPECT_EQ(static_cast<LONG>(static_cast<float>(c.dipX) * dpiX / 96.0f), px.x);
        EXPECT_EQ(static_cast<LONG>(static_cast<float>(c.dipY) * dpiY / 96.0f), px.y);

        POINT dips = PixelsToDips(300, 200);
        EXPECT_EQ(static_cast<LONG>(300.0f * 96.0f / dpiX), dips.x);
        EXPECT_EQ(static_cast<LONG>(200.0f * 96.0f / dpiY), dips.y);

        // The floating-point variant keeps fractions and sign: at 144 DPI, -75 pixels become -50.
        D2D1_POINT_2F p = PixelsToDipsPoint(150.0f, -75.0f);
        EXPECT_NEAR(150.0f * 96.0f / dpiX, p.x, 0.001f);
        EXPECT_NEAR(-75.0f * 96.0f / dpiY, p.y, 0.001f);

        // Uses the real DPI, not the fitted one: on the 1366 x 728 screen at 144 DPI, 10 becomes
        // 15, where the fitted value would give about 10.66.
        EXPECT_NEAR(10.0f * c.dpi / 96.0f, ScaleToDesktopDpi(10.0f), 0.001f);
    }
}

TEST(DisplayScaling, ExactNumbersAt96Dpi) {
    FakeDisplay display(96.0f, 1920, 1040, 23);
    POINT px = DipsToPixels(1000, 653);
    EXPECT_EQ(1000, px.x);
    EXPECT_EQ(653, px.y);
    EXPECT_FLOAT_EQ(1.0f, GetUiScale());
}

TEST(DisplayScaling, PointFromLParamReadsSignedWords) {
    FakeDisplay display(144.0f, 2560, 1400, 23);
    struct Case {
        short x, y;
    } cases[] = {{0, 0}, {150, 300}, {-30, -6}, {32767, -32768}};
    for (const Case& c : cases) {
        // The cast to WORD keeps the bits, so -30 is packed as 65506. It must be read back as
        // signed to give -20 at 144 DPI; read as unsigned it would give about 43670.
        LPARAM lParam = MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y));
        D2D1_POINT_2F p = PointFromLParam(lParam);
        EXPECT_NEAR(c.x * 96.0f / 144.0f, p.x, 0.001f) << c.x;
        EXPECT_NEAR(c.y * 96.0f / 144.0f, p.y, 0.001f) << c.y;
    }
}

TEST(DisplayScaling, ScaleLengthToDpiFitsWithoutTheCaption) {
    struct Case {
        float dpi;
        int workWidth, workHeight;
        // The height needed here is 660, without the caption. For 1920 x 680 that allows 98.9 DPI
        // and a length of about 103.03; counting the caption would give 99.56. The last row ends
        // at the floor of 92 DPI, about 95.83.
        float expected; // for a length of 100
    } cases[] = {
        {96.0f, 1920, 1040, 100.0f},
        {144.0f, 1920, 1040, 150.0f},
        // 990 > 680 at 144 DPI: the height binds, 680 / 660 * 96 DPI.
        {144.0f, 1920, 680, 100.0f * (680.0f / 660.0f * 96.0f) / 96.0f},
        {96.0f, 640, 480, 100.0f * 92.0f / 96.0f},
    };
    for (const Case& c : cases) {
        FakeDisplay display(c.dpi, c.workWidth, c.workHeight, 23);
        EXPECT_NEAR(c.expected, ScaleLengthToDpi(100.0f), 0.01f) << c.dpi << " " << c.workWidth << "x" << c.workHeight;
    }
}

TEST(DisplayScaling, UiScaleShrinksTheLayoutToTheWorkArea) {
    struct Case {
        int workWidth, workHeight, caption;
        // The factor is the design size divided by the work area, taking the larger of the two
        // ratios and never less than 1. A larger factor therefore means a smaller layout. An empty
        // work area gives 1 instead of a division by zero.
        float expected;
    } cases[] = {
        {1920, 1040, 23, 1.0f},
        {800, 600, 23, 1.25f},         // max(663 / 600, 1000 / 800)
        {1280, 600, 23, 663.0f / 600}, // only the height is short
        {1000, 663, 23, 1.0f},         // exactly the design
        {0, 0, 23, 1.0f},              // no work area to fit to
    };
    for (const Case& c : cases) {
        FakeDisplay display(96.0f, c.workWidth, c.workHeight, c.caption);
        EXPECT_FLOAT_EQ(c.expected, GetUiScale()) << c.workWidth << "x" << c.workHeight;
    }
}

TEST(GraphicsFactories, AreProcessWideAndWicCanBeReleased) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        // The inner block makes the pointers release their objects before CoUninitialize runs.
        ComPointer<ID2D1Factory> d2d1, d2d2;
        ASSERT_EQ(S_OK, GetD2DFactory(d2d1.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, GetD2DFactory(d2d2.ReleaseAndGetAddressOf()));
        EXPECT_EQ(d2d1.Get(), d2d2.Get());

        ComPointer<IDWriteFactory> dw1, dw2;
        ASSERT_EQ(S_OK, GetDWriteFactory(dw1.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, GetDWriteFactory(dw2.ReleaseAndGetAddressOf()));
        EXPECT_EQ(dw1.Get(), dw2.Get());

        ComPointer<IWICImagingFactory> wic1, wic2;
        ASSERT_EQ(S_OK, GetWicFactory(wic1.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, GetWicFactory(wic2.ReleaseAndGetAddressOf()));
        EXPECT_EQ(wic1.Get(), wic2.Get());

        // After the release the holder no longer counts: ours is the only reference left.
        EXPECT_EQ(S_OK, ReleaseWicFactory());
        // Leaves wic1 as the last owner, so the AddRef and Release pair goes to 2 and back to 1. A
        // reference still kept by the shared holder would make it 2.
        wic2 = nullptr;
        wic1->AddRef();
        EXPECT_EQ(1u, wic1->Release());

        EXPECT_EQ(E_POINTER, GetD2DFactory(nullptr));
    }
    CoUninitialize();
}

namespace {

// A WIC bitmap render target for loading bitmaps into, and a PNG of a given size to load.
class BitmapLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_EQ(S_OK, GetWicFactory(m_wic.ReleaseAndGetAddressOf()));
        ComPointer<ID2D1Factory> d2d;
        ASSERT_EQ(S_OK, GetD2DFactory(d2d.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, m_wic->CreateBitmap(64, 64, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                                            m_surface.ReleaseAndGetAddressOf()));
        // The target draws into m_surface, so no window is needed.
        ASSERT_EQ(S_OK, d2d->CreateWicBitmapRenderTarget(m_surface, D2D1::RenderTargetProperties(),
                                                         m_target.ReleaseAndGetAddressOf()));
        m_dir = TestSupport::MakeScratchDirectory(L"bitmaps");
    }

    void TearDown() override {
        TestSupport::RemoveTree(m_dir);
        // The target, its surface and the fixture's factory pointer go first, then the shared
        // factory reference, so these WIC objects are released before COM is shut down.
        m_target = nullptr;
        m_surface = nullptr;
        m_wic = nullptr;
        ReleaseWicFactory();
        CoUninitialize();
    }

    std::wstring WritePng(const wchar_t* name, UINT width, UINT height) {
        std::wstring path = m_dir + name;
        // These local pointers are released on return, which closes the file before a loader opens
        // it.
        ComPointer<IWICStream> stream;
        ComPointer<IWICBitmapEncoder> encoder;
        ComPointer<IWICBitmapFrameEncode> frame;
        EXPECT_EQ(S_OK, m_wic->CreateStream(stream.ReleaseAndGetAddressOf()));
        EXPECT_EQ(S_OK, stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE));
        EXPECT_EQ(S_OK, m_wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.ReleaseAndGetAddressOf()));
        EXPECT_EQ(S_OK, encoder->Initialize(stream, WICBitmapEncoderNoCache));
        EXPECT_EQ(S_OK, encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), nullptr));
        EXPECT_EQ(S_OK, frame->Initialize(nullptr));
        EXPECT_EQ(S_OK, frame->SetSize(width, height));
        // SetPixelFormat takes a pointer because the encoder may replace the format with one it
        // supports, so a local copy is passed instead of the constant.
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
        EXPECT_EQ(S_OK, frame->SetPixelFormat(&format));
        // Serves as a plain byte buffer with four bytes per pixel: 200 x 50 needs 40000 bytes, and
        // a row is 800 bytes long.
        std::basic_string<BYTE> pixels(width * height * 4, 0x80);
        EXPECT_EQ(S_OK, frame->WritePixels(height, width * 4, static_cast<UINT>(pixels.size()), &pixels[0]));
        // The frame has to be committed before the encoder; the file is not complete until both
        // are done.
        EXPECT_EQ(S_OK, frame->Commit());
        EXPECT_EQ(S_OK, encoder->Commit());
        return path;
    }

    ComPointer<IWICImagingFactory> m_wic;
    ComPointer<IWICBitmap> m_surface;
    ComPointer<ID2D1RenderTarget> m_target;
    std::wstring m_dir;
};

} // namespace

TEST_F(BitmapLoadingTest, FileIsScaledToTheRequestedSizeKeepingItsAspect) {
    std::wstring path = WritePng(L"wide.png", 200, 50);
    struct Case {
        UINT width, height;
        // The image is 4:1. Two zeros keep its own size, and a single zero is worked out from the
        // other side, so width 100 gives height 25. Two given sizes are used as they are, even if
        // that distorts the image. Width 1 would give a height of 0.25, which is raised to 1.
        UINT expectedWidth, expectedHeight;
    } cases[] = {
        {0, 0, 200, 50}, {100, 0, 100, 25}, {0, 10, 40, 10}, {30, 30, 30, 30}, {1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        ComPointer<ID2D1Bitmap> bitmap;
        ASSERT_EQ(S_OK, LoadBitmapFromFile(m_target, path.c_str(), c.width, c.height, bitmap.ReleaseAndGetAddressOf()))
            << c.width << "x" << c.height;
        D2D1_SIZE_U size = bitmap->GetPixelSize();
        EXPECT_EQ(c.expectedWidth, size.width);
        EXPECT_EQ(c.expectedHeight, size.height);
    }
}

TEST_F(BitmapLoadingTest, ScaledLoadersConvertTheImageSizeFromDips) {
    std::wstring path = WritePng(L"icon.png", 40, 20);
    FakeDisplay display(144.0f, 2560, 1400, 23);
    ComPointer<ID2D1Bitmap> fromFile, fromResource;
    ASSERT_EQ(S_OK, LoadBitmapFromFileScaled(m_target, path.c_str(), fromFile.ReleaseAndGetAddressOf()));
    // The image size is read as DIPs: 40 x 144 / 96 = 60, and 20 becomes 30.
    EXPECT_EQ(60u, fromFile->GetPixelSize().width);
    EXPECT_EQ(30u, fromFile->GetPixelSize().height);

    ASSERT_EQ(S_OK, LoadBitmapFromResource(m_target, 101, L"PNG", fromResource.ReleaseAndGetAddressOf()));
    // At the same factor of 1.5, 12 x 6 pixels correspond to an 8 x 4 image in the resource.
    EXPECT_EQ(12u, fromResource->GetPixelSize().width);
    EXPECT_EQ(6u, fromResource->GetPixelSize().height);
}

TEST_F(BitmapLoadingTest, FailuresHandOutNoBitmap) {
    // The name ends in .png but the content is text, so the file can be opened and the failure
    // comes from decoding.
    std::wstring notAnImage = m_dir + L"notes.png";
    HANDLE file = CreateFileW(notAnImage.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, "not a picture", 13, &written, nullptr);
    // The file was opened without sharing, so the loader could not open it while this handle
    // exists.
    CloseHandle(file);

    // Reset to a junk value before each call, so a null afterwards shows that the loader itself
    // cleared it.
    ID2D1Bitmap* bitmap = reinterpret_cast<ID2D1Bitmap*>(1);
    EXPECT_EQ(E_FAIL, LoadBitmapFromResource(m_target, 4242, L"PNG", &bitmap));
    EXPECT_EQ(nullptr, bitmap);

    bitmap = reinterpret_cast<ID2D1Bitmap*>(1);
    std::wstring missing = m_dir + L"missing.png";
    EXPECT_TRUE(FAILED(LoadBitmapFromFile(m_target, missing.c_str(), 0, 0, &bitmap)));
    EXPECT_EQ(nullptr, bitmap);

    bitmap = reinterpret_cast<ID2D1Bitmap*>(1);
    EXPECT_TRUE(FAILED(LoadBitmapFromFileScaled(m_target, notAnImage.c_str(), &bitmap)));
    EXPECT_EQ(nullptr, bitmap);
}
