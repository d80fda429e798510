// The renderer as a whole: its drawing settings, the accepted subtypes, the event channel and
// the Media Foundation buffer lock.

#include <gtest/gtest.h>

#include <mfapi.h>
#include <mferror.h>

#include "DrawDeviceTestAccess.h"
#include "drawing/MediaBufferLock.h"
#include "foundation/GraphicsFactories.h"
#include "foundation/Localization.h"
#include "foundation/Settings.h"
#include "tests/support/PixelWindow.h"

namespace {

// Settings under a product key of the test's own, removed afterwards.
class DrawingSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldName = GetLocalizedString(L"CFBundleName");
        m_product = L"Pellatix Drawing Test " + std::to_wstring(GetCurrentProcessId());
        Localization::Instance().SetString(L"CFBundleName", m_product);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + m_product).c_str());
        Localization::Instance().SetString(L"CFBundleName", m_oldName);
    }

    std::wstring m_oldName;
    std::wstring m_product;
};

void ExpectColor(float r, float g, float b, float a, const D2D1_COLOR_F& c) {
    EXPECT_FLOAT_EQ(r, c.r);
    EXPECT_FLOAT_EQ(g, c.g);
    EXPECT_FLOAT_EQ(b, c.b);
    EXPECT_FLOAT_EQ(a, c.a);
}

} // namespace

TEST_F(DrawingSettingsTest, MissingValuesGiveTheDefaults) {
    DrawDevice device;
    DrawDeviceTestAccess access(device);
    EXPECT_EQ(15.0f, access.StrokeWidth());
    EXPECT_EQ(L"Calibri", access.FontFace());
    EXPECT_EQ(48.0f, access.FontSize());
    ExpectColor(0, 0, 1, 1, access.LineColor());
    ExpectColor(1, 182 / 255.0f, 193 / 255.0f, 1, access.FillColor());
    ExpectColor(0, 0, 0, 1, access.PageColor());
    EXPECT_STREQ(L"Calibri", access.TextFormat().fontFamilyName);
    EXPECT_EQ(48.0f, access.TextFormat().fontSize);
    EXPECT_EQ(400, access.TextFormat().fontWeight);
    EXPECT_EQ(5, access.TextFormat().fontStretch);
}

TEST_F(DrawingSettingsTest, StoredValuesAreRead) {
    WriteSettingDword(L"StrokeWidth", 7);
    WriteSettingDword(L"LineColor", 0xFF0000FF);         // blue, opaque
    WriteSettingDword(L"FillColor", 0x0000FF80);         // red at half alpha
    WriteSettingDword(L"HorverBorderColor", 0x00FF00FF); // green
    WriteSettingString(L"TextFont", L"Segoe UI,36");
    DrawDevice device;
    DrawDeviceTestAccess access(device);
    EXPECT_EQ(7.0f, access.StrokeWidth());
    ExpectColor(0, 0, 1, 1, access.LineColor());
    ExpectColor(1, 0, 0, 128 / 255.0f, access.FillColor());
    ExpectColor(0, 1, 0, 1, access.PageColor());
    EXPECT_EQ(L"Segoe UI", access.FontFace());
    EXPECT_EQ(36.0f, access.FontSize());
    EXPECT_STREQ(L"Segoe UI", access.TextFormat().fontFamilyName);
}

TEST_F(DrawingSettingsTest, TextFontIsCutAtTheLastComma) {
    struct Case {
        const wchar_t* stored;
        const wchar_t* face;
        float size;
    } cases[] = {
        {L"Segoe UI,36", L"Segoe UI", 36.0f}, {L"Font, With Comma,20.5", L"Font, With Comma", 20.5f},
        {L"Arial", L"Arial", 48.0f},     // no size: the default size stays (0 would draw nothing)
        {L"Arial,", L"Arial", 48.0f},    // an empty size likewise
        {L"Arial,abc", L"Arial", 48.0f}, // not a number
        {L",24", L"Calibri", 24.0f},     // no face: the default face stays
    };
    for (const Case& c : cases) {
        WriteSettingString(L"TextFont", c.stored);
        DrawDevice device;
        DrawDeviceTestAccess access(device);
        EXPECT_EQ(c.face, access.FontFace()) << c.stored;
        EXPECT_EQ(c.size, access.FontSize()) << c.stored;
    }
}

TEST(DrawDeviceCore, SubtypesOfTheConverterTableAreAccepted) {
    struct Case {
        const GUID* subtype;
        HRESULT expected;
    } cases[] = {
        {&MFVideoFormat_RGB32, S_OK},
        {&MFVideoFormat_RGB24, S_OK},
        {&MFVideoFormat_YUY2, S_OK},
        {&MFVideoFormat_NV12, S_OK},
        {&MFVideoFormat_MJPG, S_OK}, // decoded to YUY2
        {&MFVideoFormat_I420, static_cast<HRESULT>(0xC00D36B4)},
        {&MFVideoFormat_H264, MF_E_INVALIDMEDIATYPE},
    };
    DrawDevice device;
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, device.SetVideoSubtype(*c.subtype));
}

TEST(DrawDeviceCore, CameraCloseHidesThePanelAndPostsItsEvent) {
    TestSupport::PixelWindow window(100, 100);
    DrawDevice device;
    ASSERT_EQ(S_OK, device.CreateDevice(window.Handle()));
    device.SetCameraOpen(TRUE);
    ASSERT_EQ(S_OK, device.ShowWhiteBalancePanel(TRUE));
    ASSERT_EQ(1, DrawDeviceTestAccess(device).WhiteBalancePanelShown());
    window.TakeCommands();
    device.SetCameraOpen(FALSE);
    auto commands = window.TakeCommands();
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(MAKEWPARAM(144, 19), commands[0].wParam);
    EXPECT_EQ(0, commands[0].lParam);
    EXPECT_EQ(0, DrawDeviceTestAccess(device).WhiteBalancePanelShown());
}

TEST(DrawDeviceCore, CreateDeviceWithoutAWindowMakesNoTarget) {
    DrawDevice device;
    EXPECT_EQ(S_OK, device.CreateDevice(nullptr));
    EXPECT_EQ(nullptr, DrawDeviceTestAccess(device).WindowTarget());
    EXPECT_EQ(E_FAIL, device.OnResize(0, 0));
}

TEST(MediaBufferLock, PlainBufferYieldsTheFirstScanLine) {
    ComPointer<IMFMediaBuffer> buffer;
    ASSERT_EQ(S_OK, MFCreateMemoryBuffer(64 * 4, buffer.ReleaseAndGetAddressOf()));
    BYTE* data = nullptr;
    ASSERT_EQ(S_OK, buffer->Lock(&data, nullptr, nullptr));
    buffer->Unlock();

    struct Case {
        LONG defaultStride;
        DWORD height;
        ptrdiff_t offset;
    } cases[] = {
        {16, 4, 0},   // top-down: the data itself
        {-16, 4, 48}, // bottom-up: the last row in memory comes first
        {-16, 1, 0},  // one row
    };
    for (const Case& c : cases) {
        MediaBufferLock lock(buffer);
        BYTE* scan0 = nullptr;
        LONG stride = 0;
        ASSERT_EQ(S_OK, lock.Lock(c.defaultStride, c.height, &scan0, &stride));
        EXPECT_EQ(data + c.offset, scan0);
        EXPECT_EQ(c.defaultStride, stride);
    }
    // Every lock above was released by its scope: the buffer locks again.
    ASSERT_EQ(S_OK, buffer->Lock(&data, nullptr, nullptr));
    EXPECT_EQ(S_OK, buffer->Unlock());
}

TEST(MediaBufferLock, TwoDimensionalBufferReportsItsOwnPitch) {
    ComPointer<IMFMediaBuffer> buffer;
    ASSERT_EQ(S_OK, MFCreate2DMediaBuffer(8, 4, 21 /* D3DFMT_A8R8G8B8 */, FALSE, buffer.ReleaseAndGetAddressOf()));
    MediaBufferLock lock(buffer);
    BYTE* scan0 = nullptr;
    LONG stride = 0;
    ASSERT_EQ(S_OK, lock.Lock(-999, 4, &scan0, &stride));
    EXPECT_NE(nullptr, scan0);
    EXPECT_GE(stride, 32);
    lock.Unlock();
    lock.Unlock(); // harmless when not locked
}

TEST(DrawDeviceCore, CreateDeviceReportsTheFirstFailure) {
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, gone);
    DestroyWindow(gone);
    ASSERT_FALSE(IsWindow(gone));
    DrawDevice device;
    // The window target cannot be made; the later steps that still succeed do not hide that.
    EXPECT_TRUE(FAILED(device.CreateDevice(gone)));
    EXPECT_EQ(nullptr, DrawDeviceTestAccess(device).WindowTarget());
}

TEST(DrawDeviceCore, WorkAreaFactoriesAreKeptWhenTheirWorkAreaGoesAndTakenAgain) {
    // Two work areas at once each draw through a factory of their own, neither the bars' one.
    ComPointer<ID2D1Factory> first, second;
    {
        DrawDevice a, b;
        ASSERT_EQ(S_OK, a.CreateDevice(nullptr));
        ASSERT_EQ(S_OK, b.CreateDevice(nullptr));
        first = DrawDeviceTestAccess(a).Factory();
        second = DrawDeviceTestAccess(b).Factory();
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.Get(), second.Get()) << "two work areas share a factory";
    }
    ComPointer<ID2D1Factory> shared, sharedAgain;
    ASSERT_EQ(S_OK, GetD2DFactory(shared.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, GetD2DFactory(sharedAgain.ReleaseAndGetAddressOf()));
    EXPECT_EQ(shared.Get(), sharedAgain.Get()) << "the bars' factory was made again";
    EXPECT_NE(shared.Get(), first.Get());
    EXPECT_NE(shared.Get(), second.Get());

    // Both work areas are gone; their factories were kept (the references held here keep a new
    // factory from taking their place) and the next two work areas draw through them again.
    DrawDevice c, d;
    ASSERT_EQ(S_OK, c.CreateDevice(nullptr));
    ASSERT_EQ(S_OK, d.CreateDevice(nullptr));
    const ID2D1Factory* taken[] = {DrawDeviceTestAccess(c).Factory(), DrawDeviceTestAccess(d).Factory()};
    for (const ID2D1Factory* factory : taken)
        EXPECT_TRUE(factory == first.Get() || factory == second.Get()) << "a work area made a new factory";
    EXPECT_NE(taken[0], taken[1]) << "one factory was taken twice";
}
