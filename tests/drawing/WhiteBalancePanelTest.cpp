// The white-balance panel on a fake camera amplifier: stepping, dragging with the snap to the
// default, the arrow keys at the ends of the range, the Auto checkbox, a closed camera and a
// camera whose range is empty.

#include <gtest/gtest.h>

#include "ToolsFixture.h"
#include "foundation/DisplayScaling.h"
#include "foundation/Localization.h"
#include "tests/support/FakeVideoProcAmp.h"

using TestSupport::FakeVideoProcAmp;

namespace {

FakeVideoProcAmp* g_camera = nullptr;

int CameraAmplifier(IAMVideoProcAmp** out) {
    if (!out || !g_camera)
        return -1;
    *out = g_camera;
    g_camera->AddRef();
    return 0;
}

} // namespace

class WhiteBalancePanelTest : public ToolsTest {
protected:
    // A camera of 2800 K to 6500 K, default 4600 K, now at `value` in manual mode.
    void OpenPanel(long minimum = 2800, long maximum = 6500, long value = 5000) {
        m_device.reset();
        m_window.reset();
        if (m_camera)
            m_camera->Release();
        m_camera = new FakeVideoProcAmp(minimum, maximum, 4600, value, 2);
        m_camera->AddRef();
        g_camera = m_camera;
        // The panel sits at design y 486-566: a window tall enough for it.
        Open(1000, 700, 1920, 1080);
        m_device->SetVideoProcAmpSource(CameraAmplifier);
        m_device->SetCameraOpen(TRUE);
        ASSERT_EQ(S_OK, m_device->ShowWhiteBalancePanel(TRUE));
        Events();
        m_u = GetUiScale();
    }

    void TearDown() override {
        g_camera = nullptr;
        ToolsTest::TearDown();
        if (m_camera)
            m_camera->Release();
    }

    // Hover first (the panel learns where the pointer is), then press.
    void Press(float x, float y) {
        m_device->OnMouseMove(x, y);
        m_device->OnMouseDown(x, y);
    }

    float SliderY() {
        const D2D1_RECT_F s = Tools().WhiteBalanceSlider();
        return (s.top + s.bottom) / 2;
    }

    long LastSetValue() { return m_camera->Calls().empty() ? -1 : m_camera->Calls().back().value; }
    long LastSetFlags() { return m_camera->Calls().empty() ? -1 : m_camera->Calls().back().flags; }

    FakeVideoProcAmp* m_camera = nullptr;
    float m_u = 1.0f;
};

TEST_F(WhiteBalancePanelTest, PressBesideTheThumbStepsByOneAndShowsTheValue) {
    OpenPanel();
    ASSERT_EQ(1, Tools().WhiteBalanceAvailable());
    const float thumb = Tools().WhiteBalanceThumb().x;
    Press(thumb + 12.0f / m_u, SliderY());
    EXPECT_EQ(5001, Tools().WhiteBalanceValue());
    EXPECT_EQ(5001, LastSetValue());
    EXPECT_EQ(2, LastSetFlags()); // manual
    EXPECT_EQ(GetLocalizedString(L"WB Temp") + L"\n5001", Access().Tip().text);
    EXPECT_EQ(274, Access().Tip().iconNumber);

    // Held and moved away from the thumb it steps by 16 a move, never past the range.
    m_device->OnMouseMove(thumb + 100.0f / m_u, SliderY());
    EXPECT_EQ(5001 + static_cast<long>(16.0f / m_u), Tools().WhiteBalanceValue());
    for (int i = 0; i < 100; ++i)
        m_device->OnMouseMove(Tools().WhiteBalanceSlider().right, SliderY());
    // Steps stop once the thumb is within reach of the pointer at the slider's end.
    EXPECT_LE(Tools().WhiteBalanceValue(), 6500);
    EXPECT_GT(Tools().WhiteBalanceValue(), 6300);
    m_device->OnMouseUp(Tools().WhiteBalanceSlider().right, SliderY());
    // The panel stays: the press was on it.
    EXPECT_EQ(1, Access().WhiteBalancePanelShown());
}

TEST_F(WhiteBalancePanelTest, DraggingTheThumbNearTheDefaultSnapsToIt) {
    OpenPanel();
    const float thumb = Tools().WhiteBalanceThumb().x;
    Press(thumb, SliderY());
    const D2D1_RECT_F s = Tools().WhiteBalanceSlider();
    // 30 K above the default.
    const float nearDefault = s.left + (4630.0f - 2800.0f) * (s.right - s.left) / 3700.0f;
    m_device->OnMouseMove(nearDefault, SliderY());
    EXPECT_EQ(4600, Tools().WhiteBalanceValue());
    EXPECT_EQ(4600, LastSetValue());
    // Far from it the value follows the thumb.
    const float distant = s.left + (6000.0f - 2800.0f) * (s.right - s.left) / 3700.0f;
    m_device->OnMouseMove(distant, SliderY());
    EXPECT_NEAR(6000, Tools().WhiteBalanceValue(), 20);
    m_device->OnMouseUp(distant, SliderY());
}

TEST_F(WhiteBalancePanelTest, ArrowKeysStopAtTheEndsOfTheRange) {
    OpenPanel(2800, 6500, 6499);
    m_device->OnKeyDown(VK_RIGHT);
    m_device->OnKeyDown(VK_UP);
    EXPECT_EQ(6500, Tools().WhiteBalanceValue());
    EXPECT_EQ(6500, LastSetValue());
    m_device->OnKeyDown(VK_LEFT);
    EXPECT_EQ(6499, Tools().WhiteBalanceValue());
    const size_t calls = m_camera->Calls().size();
    m_device->OnKeyDown('A');
    EXPECT_EQ(calls, m_camera->Calls().size());
}

TEST_F(WhiteBalancePanelTest, ReleaseOnTheCheckboxSwitchesAutoAndElsewhereNothing) {
    OpenPanel();
    const D2D1_RECT_F box = Tools().WhiteBalanceCheckbox();
    const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    Press(cx, cy);
    m_device->OnMouseUp(cx, cy);
    EXPECT_EQ(1, Tools().WhiteBalanceAutomatic());
    EXPECT_EQ(1, LastSetFlags());
    EXPECT_EQ(GetLocalizedString(L"WB Mode") + L"\n" + GetLocalizedString(L"Auto"), Access().Tip().text);

    // Pressed on the box, released away from it: no change.
    const size_t calls = m_camera->Calls().size();
    Press(cx, cy);
    m_device->OnMouseUp(cx - 60.0f / m_u, cy + 30.0f / m_u);
    EXPECT_EQ(1, Tools().WhiteBalanceAutomatic());
    EXPECT_EQ(calls, m_camera->Calls().size());
}

TEST_F(WhiteBalancePanelTest, ClosedCameraOrEmptyRangeTakesNoInputAndClosingDropsTheAmplifier) {
    OpenPanel(5000, 5000, 5000); // a range without room: unavailable, no division by zero
    EXPECT_EQ(0, Tools().WhiteBalanceAvailable());
    Press(Tools().WhiteBalanceThumb().x + 20.0f, SliderY());
    m_device->OnKeyDown(VK_RIGHT);
    EXPECT_TRUE(m_camera->Calls().empty());
    m_device->OnMouseUp(Tools().WhiteBalanceThumb().x + 20.0f, SliderY());

    OpenPanel();
    ASSERT_TRUE(Tools().HoldsAmplifier());
    EXPECT_EQ(1u, m_camera->OtherReferences());
    m_device->SetCameraOpen(FALSE);
    EXPECT_FALSE(Tools().HoldsAmplifier());
    EXPECT_EQ(0u, m_camera->OtherReferences());
    EXPECT_EQ(0, Access().WhiteBalancePanelShown());
    m_device->ShowWhiteBalancePanel(TRUE);
    Press(Tools().WhiteBalanceThumb().x + 20.0f, SliderY());
    m_device->OnKeyDown(VK_RIGHT);
    EXPECT_TRUE(m_camera->Calls().empty());
}

TEST_F(WhiteBalancePanelTest, PressOutsideThePanelHidesIt) {
    OpenPanel();
    Press(800, 100);
    EXPECT_EQ(0, Access().WhiteBalancePanelShown());
    bool closed = false;
    for (const auto& e : Events())
        closed = closed || (e.first == RendererEvent::WhiteBalanceClosed && e.second == 0);
    EXPECT_TRUE(closed);
    m_device->OnMouseUp(800, 100);
}

TEST_F(WhiteBalancePanelTest, FullScreenLayoutMovesThePanelUpAndLeft) {
    OpenPanel();
    const D2D1_RECT_F normal = Tools().WhiteBalancePanelRect();
    m_device->SetFullScreen(TRUE);
    m_device->ShowWhiteBalancePanel(TRUE);
    const D2D1_RECT_F full = Tools().WhiteBalancePanelRect();
    EXPECT_FLOAT_EQ(normal.left - 50.0f / m_u, full.left);
    EXPECT_FLOAT_EQ(normal.top - 50.0f / m_u, full.top);
}

TEST_F(WhiteBalancePanelTest, InAutomaticModeTheDrawingFollowsTheCamerasValue) {
    OpenPanel();
    const D2D1_RECT_F box = Tools().WhiteBalanceCheckbox();
    const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    Press(cx, cy);
    m_device->OnMouseUp(cx, cy);
    ASSERT_EQ(1, Tools().WhiteBalanceAutomatic());
    const float before = Tools().WhiteBalanceThumb().x;
    m_camera->SetCameraValue(6000);
    // Read again at most every half second while drawing goes on.
    const DWORD start = GetTickCount();
    while (Tools().WhiteBalanceValue() != 6000 && GetTickCount() - start < 60000) {
        m_device->Redraw();
        Sleep(50);
    }
    EXPECT_EQ(6000, Tools().WhiteBalanceValue()) << "never read again while drawing went on";
    EXPECT_GT(Tools().WhiteBalanceThumb().x, before);
}
