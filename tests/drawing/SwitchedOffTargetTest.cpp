// The work areas share one window, and only the one switched on holds a drawing target on it: a
// work area switched off lets its window target go with everything made on it, and switched on
// again it makes them anew and shows what it showed before.

#include <gtest/gtest.h>

#include <functional>

#include "TestFrames.h"
#include "TestPictureFiles.h"
#include "ToolsFixture.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

class SwitchedOffTargetTest : public ToolsTest {
protected:
    void SetUp() override { m_folder = TestSupport::MakeScratchDirectory(L"switched-off"); }
    void TearDown() override {
        ToolsTest::TearDown();
        TestSupport::RemoveTree(m_folder);
    }

    static HRESULT DrawSolid(DrawDevice& device, unsigned rgb) {
        const auto frame = TestFrames::SolidFrame(192, 108, rgb);
        return device.DrawFrame(frame.data(), 192 * 4, 0, 0);
    }

    std::wstring m_folder;
};

TEST_F(SwitchedOffTargetTest, SwitchedOffHoldsNothingOfTheWindowAndSwitchedOnShowsWhatItShowed) {
    TestSupport::TempFolderOverride temp(m_folder);
    OpenCanvas(192, 108); // COM, for the picture file
    const std::wstring green = m_folder + L"green.png";
    ASSERT_EQ(S_OK, TestPictureFiles::WriteSolidPng(green, 400, 225, 0x00FF00));
    const D2D1_COLOR_F page = D2D1::ColorF(0x000000);
    struct Case {
        const char* name;
        std::function<void()> setUp;
        unsigned shown; // at the window's centre once switched on again
    } cases[] = {
        {"paused on a frame", [this]() { ASSERT_EQ(S_OK, DrawSolid(*m_device, 0xFFFF00)); }, 0xFFFF00},
        {"frozen",
         [this]() {
             ASSERT_EQ(S_OK, DrawSolid(*m_device, 0xFF0000));
             m_device->SetFreeze(TRUE);
             ASSERT_EQ(S_OK, DrawSolid(*m_device, 0x0000FF)); // goes on in the stream, not on screen
         },
         0xFF0000},
        {"an opened picture", [&]() { ASSERT_EQ(S_OK, m_device->OpenPicture(green)); }, 0x00FF00},
        {"a drawn rectangle", [this]() { DrawShape(AnnotationKind::Rectangle, 400, 200, 560, 340); }, kPink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCanvas(192, 108);
        c.setUp();
        if (HasFatalFailure())
            return;

        ASSERT_EQ(S_OK, m_device->Activate(FALSE, nullptr, FALSE));
        EXPECT_EQ(nullptr, Access().WindowTarget());
        EXPECT_TRUE(Access().WindowTargetResources().empty())
            << "a switched-off work area holds a resource of its window target";

        ASSERT_EQ(S_OK, m_device->Activate(TRUE, &page, FALSE));
        EXPECT_NE(nullptr, Access().WindowTarget());
        EXPECT_EQ(S_OK, m_device->Redraw());
        std::string report;
        EXPECT_TRUE(m_window->WaitForColors({{480, 270, c.shown}}, &report, 10000, 24)) << report;
    }
}

// Two work areas on one window, switched in turn as the modes are: at every moment at most one
// holds a window target, and each shows its own picture when switched on; a switch that drops
// the pictures (entering the live mode) shows the page, not the last frame made again.
TEST_F(SwitchedOffTargetTest, TwoWorkAreasOnOneWindowHoldOneTargetAtATime) {
    OpenCanvas(192, 108);
    ASSERT_EQ(S_OK, DrawSolid(*m_device, 0xFF0000));

    DrawDevice other;
    ASSERT_EQ(S_OK, other.CreateDevice(m_window->Handle()));
    ASSERT_EQ(S_OK, other.SetFrameSize(192, 108));
    ASSERT_EQ(S_OK, other.Activate(FALSE, nullptr, FALSE));
    DrawDeviceTestAccess otherAccess(other);
    EXPECT_EQ(nullptr, otherAccess.WindowTarget()) << "made switched off, it keeps no target";
    EXPECT_NE(nullptr, Access().WindowTarget());

    const D2D1_COLOR_F green = D2D1::ColorF(0x00FF00);
    ASSERT_EQ(S_OK, m_device->Activate(FALSE, nullptr, FALSE));
    ASSERT_EQ(S_OK, other.Activate(TRUE, &green, FALSE));
    EXPECT_EQ(nullptr, Access().WindowTarget());
    EXPECT_NE(nullptr, otherAccess.WindowTarget());
    EXPECT_EQ(S_OK, other.Redraw());
    std::string report;
    EXPECT_TRUE(m_window->WaitForColors({{480, 270, 0x00FF00}}, &report, 10000, 24)) << report;

    ASSERT_EQ(S_OK, other.Activate(FALSE, nullptr, FALSE));
    const D2D1_COLOR_F black = D2D1::ColorF(0x000000);
    ASSERT_EQ(S_OK, m_device->Activate(TRUE, &black, FALSE));
    EXPECT_EQ(nullptr, otherAccess.WindowTarget());
    EXPECT_NE(nullptr, Access().WindowTarget());
    EXPECT_EQ(S_OK, m_device->Redraw());
    EXPECT_TRUE(m_window->WaitForColors({{480, 270, 0xFF0000}}, &report, 10000, 24)) << report;

    ASSERT_EQ(S_OK, m_device->Activate(FALSE, nullptr, FALSE));
    const D2D1_COLOR_F blue = D2D1::ColorF(0x0000FF);
    ASSERT_EQ(S_OK, m_device->Activate(TRUE, &blue, TRUE));
    EXPECT_EQ(S_OK, m_device->Redraw());
    EXPECT_TRUE(m_window->WaitForColors({{480, 270, 0x0000FF}}, &report, 10000, 24)) << report;
    // The next frame shows as before.
    ASSERT_EQ(S_OK, DrawSolid(*m_device, 0xFFFF00));
    EXPECT_TRUE(m_window->WaitForColors({{480, 270, 0xFFFF00}}, &report, 10000, 24)) << report;
}
