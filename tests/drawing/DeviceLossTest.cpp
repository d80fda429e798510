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
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

namespace {

DrawDeviceTestAccess* g_watched = nullptr;
std::vector<ComPointer<IUnknown>> g_lost; // resources of the lost target, kept so none is reused
bool g_loseNext = false;
int g_wrongDomain = 0;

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
    const HRESULT hr = target->EndDraw();
    if (!g_watched)
        return hr;
    if (g_loseNext) {
        g_loseNext = false;
        g_lost = g_watched->WindowTargetResources();
        return D2DERR_RECREATE_TARGET;
    }
    if (HoldsLostResource()) {
        ++g_wrongDomain;
        return D2DERR_WRONG_RESOURCE_DOMAIN;
    }
    return hr;
}

class LosableDevice {
public:
    LosableDevice() {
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

    HRESULT DrawSolid(unsigned rgb) {
        const auto frame = TestFrames::SolidFrame(192, 108, rgb);
        return m_device->DrawFrame(frame.data(), 192 * 4, 0, 0);
    }

    std::wstring m_folder;
};

TEST_F(DeviceLossTest, EverythingMadeOnTheLostTargetIsMadeAgainOnceAndThePictureStays) {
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
        if (HasFatalFailure())
            return;
        DrawDeviceTestAccess access = Access();
        g_watched = &access;
        g_wrongDomain = 0;
        const bool panelShown = access.WhiteBalancePanelShown() != 0;

        g_loseNext = true;
        EXPECT_EQ(static_cast<HRESULT>(D2DERR_RECREATE_TARGET), m_device->Redraw());
        EXPECT_FALSE(HoldsLostResource()) << "a resource of the lost target is still held";
        EXPECT_NE(nullptr, access.WindowTarget());
        EXPECT_NE(nullptr, access.CanvasTarget());
        if (panelShown) {
            EXPECT_NE(nullptr, access.WhiteBalanceThumbBrush());
        }

        EXPECT_EQ(S_OK, m_device->Redraw());
        EXPECT_EQ(0, g_wrongDomain) << "pictures were refused after the recovery";
        std::string report;
        EXPECT_TRUE(m_window->WaitForColors({{480, 270, c.shown}}, &report, 10000, 24)) << report;
    }
    const std::string log = TestSupport::ReadFileBytes(m_folder + L"MorvaneSoftLog.txt");
    EXPECT_NE(std::string::npos, log.find("EndDraw Result = 8899000c")) << log;
}

TEST_F(DeviceLossTest, LostDuringAFrameTheNextFrameDrawsOnTheNewTarget) {
    OpenCanvas(192, 108);
    LosableDevice device;
    DrawDeviceTestAccess access = Access();
    ComPointer<ID2D1HwndRenderTarget> before(access.WindowTarget());
    g_watched = &access;
    g_loseNext = true;
    EXPECT_EQ(static_cast<HRESULT>(D2DERR_RECREATE_TARGET), DrawSolid(0xFF0000));
    EXPECT_NE(before.Get(), access.WindowTarget());
    ASSERT_EQ(S_OK, DrawSolid(0x0000FF));
    EXPECT_EQ(0, g_wrongDomain);
    std::string report;
    EXPECT_TRUE(m_window->WaitForColors({{480, 270, 0x0000FF}}, &report, 10000, 24)) << report;
}
