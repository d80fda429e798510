// The slider in a parent window: drags and releases turned into reported values, with the
// snapping to ticks, the settling on whole values and the ranges that have no scale.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/Slider.h"
#include "tests/support/ConcurrentCopies.h"
#include "tests/support/WidgetFixture.h"

using TestSupport::SendMouse;
using Vesko::WindowApiHelpers::IWindow;

namespace {

// The slider is 392 x 40 pixels without icon: the pad is 8, the thumb runs from x 16 to 376
// (360 pixels) and the middle line is y 20.
constexpr int kWidth = 392;
constexpr int kHeight = 40;
constexpr int kThumbMin = 16;

struct Step {
    UINT message;
    int x;
    int y;
};

struct Report {
    int phase;
    int value;
    bool operator==(const Report& o) const { return phase == o.phase && value == o.value; }
};

std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << "(" << r.phase << ", " << r.value << ")";
}

struct Case {
    const char* name;
    int minimum;
    int maximum;
    int ticks; // tick count; 0 = tick mode off
    std::vector<Step> steps;
    std::vector<Report> expected;
};

// x of a value on a range of 360 units (one pixel per unit).
int At(int offset) {
    return kThumbMin + offset;
}

class SliderTest : public TestSupport::WidgetFixture {};

} // namespace

TEST_F(SliderTest, DragsAndReleasesReportTheValues) {
    const Case cases[] = {
        {"free drag, release on the middle line settles on a whole value",
         -50,
         50,
         0,
         {{WM_LBUTTONDOWN, At(0), 20}, {WM_MOUSEMOVE, At(90), 20}, {WM_LBUTTONUP, At(180), 20}},
         // 3.6 pixels per unit; -50 is reported as 16-bit two's complement
         {{0, -50}, {2, -25}, {1, 0}}},
        {"release off the middle line keeps the thumb where the last move left it",
         -50,
         50,
         0,
         {{WM_LBUTTONDOWN, At(180), 20}, {WM_MOUSEMOVE, At(270), 20}, {WM_LBUTTONUP, At(300), 35}},
         {{0, 0}, {2, 25}, {1, 25}}},
        {"ticks every 90: caught from 0.7, held within 0.3, free after 0.3, caught again within 0.2",
         0,
         360,
         5,
         {{WM_LBUTTONDOWN, At(80), 20},
          {WM_MOUSEMOVE, At(110), 20},
          {WM_MOUSEMOVE, At(120), 20},
          {WM_MOUSEMOVE, At(110), 20},
          {WM_MOUSEMOVE, At(100), 20},
          {WM_LBUTTONUP, At(100), 20}},
         {{0, 90}, {2, 90}, {2, 120}, {2, 110}, {2, 90}, {1, 90}}},
        {"ticks: a press between 0.3 and 0.7 is free, the end of the range is a tick",
         0,
         360,
         5,
         {{WM_LBUTTONDOWN, At(135), 20}, {WM_MOUSEMOVE, At(359), 20}, {WM_LBUTTONUP, At(359), 35}},
         {{0, 135}, {2, 360}, {1, 360}}},
        {"presses on the end caps do nothing",
         0,
         360,
         0,
         {{WM_LBUTTONDOWN, 5, 20},
          {WM_LBUTTONUP, 5, 20},
          {WM_LBUTTONDOWN, kWidth - 4, 20},
          {WM_LBUTTONUP, kWidth - 4, 20}},
         {}},
        {"a move without a press reports nothing", 0, 360, 0, {{WM_MOUSEMOVE, At(100), 20}}, {}},
        {"an empty range reports its one value",
         10,
         10,
         5,
         {{WM_LBUTTONDOWN, At(100), 20}, {WM_MOUSEMOVE, At(200), 20}, {WM_LBUTTONUP, At(200), 20}},
         {{0, 10}, {2, 10}, {1, 10}}},
        {"one tick gives no spacing: the value moves freely",
         0,
         360,
         1,
         {{WM_LBUTTONDOWN, At(80), 20}, {WM_LBUTTONUP, At(80), 35}},
         {{0, 80}, {1, 80}}},
    };
    int y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto slider = Add<Slider>(0, y, kWidth, kHeight, [&](Slider* s) {
            s->SetMinimum(c.minimum);
            s->SetMaximum(c.maximum);
            s->SetValue(c.minimum);
            if (c.ticks)
                s->SetTicks(1, c.ticks);
        });
        y = (y + kHeight) % 200;
        ASSERT_NE(nullptr, slider.object);
        m_parent->Clear();

        for (const Step& step : c.steps)
            SendMouse(slider.window, step.message, step.x, step.y);

        std::vector<Report> seen;
        for (const auto& command : m_parent->Commands()) {
            EXPECT_EQ(reinterpret_cast<LPARAM>(slider.window.Get()), command.lParam);
            seen.push_back({LOWORD(command.wParam), static_cast<short>(HIWORD(command.wParam))});
        }
        EXPECT_EQ(c.expected, seen);
        if (!c.expected.empty()) {
            int value = 0;
            slider.object->GetValue(&value);
            EXPECT_EQ(c.expected.back().value, value);
        }
        DestroyWindow(TestSupport::HandleOf(slider.window));
    }
}

TEST_F(SliderTest, SetValueOutsideTheRangeKeepsTheSliderWorking) {
    // A value above the maximum and an inverted range put the thumb at the start; a press
    // afterwards reports from there.
    auto slider = Add<Slider>(0, 0, kWidth, kHeight, [](Slider* s) {
        s->SetMinimum(0);
        s->SetMaximum(100);
    });
    EXPECT_HRESULT_SUCCEEDED(slider.object->SetValue(500));
    int value = 0;
    slider.object->GetValue(&value);
    EXPECT_EQ(500, value);
    // A press and a release then report values of the range again.
    m_parent->Clear();
    SendMouse(slider.window, WM_LBUTTONDOWN, At(90), 20);
    SendMouse(slider.window, WM_LBUTTONUP, At(180), 20);
    std::vector<Report> seen;
    for (const auto& command : m_parent->Commands())
        seen.push_back({LOWORD(command.wParam), static_cast<short>(HIWORD(command.wParam))});
    EXPECT_EQ((std::vector<Report>{{0, 25}, {1, 50}}), seen);
    slider.object->GetValue(&value);
    EXPECT_EQ(50, value);

    slider.object->SetMinimum(100);
    slider.object->SetMaximum(0);
    EXPECT_HRESULT_SUCCEEDED(slider.object->SetValue(50));
    m_parent->Clear();
    SendMouse(slider.window, WM_LBUTTONDOWN, At(100), 20);
    SendMouse(slider.window, WM_LBUTTONUP, At(100), 20);
    EXPECT_TRUE(m_parent->Commands().empty()) << "an inverted range reports nothing";
}

TEST_F(SliderTest, ResizedSliderReportsValuesOverItsNewWidth) {
    // Made narrower, then given the full width: the track runs over the new width.
    auto slider = Add<Slider>(0, 0, kWidth / 2, kHeight, [](Slider* s) {
        s->SetMinimum(0);
        s->SetMaximum(360);
        s->SetValue(0);
    });
    slider.window->SetSize(kWidth, kHeight);
    m_parent->Clear();
    SendMouse(slider.window, WM_LBUTTONDOWN, At(270), 20);
    SendMouse(slider.window, WM_LBUTTONUP, At(270), 20);
    std::vector<Report> seen;
    for (const auto& command : m_parent->Commands())
        seen.push_back({LOWORD(command.wParam), static_cast<short>(HIWORD(command.wParam))});
    EXPECT_EQ((std::vector<Report>{{0, 270}, {1, 270}}), seen);
}

namespace {

// A slider whose resource step the test runs itself, on a thread of its choosing.
class ResourceStepSlider : public Slider {
public:
    using Slider::ApplyStoredSettings;
};

} // namespace

TEST(SliderLabel, ALabelSetWhileTheResourcesAreMadeIsCopiedWhole) {
    // The resource thread applies the stored label while the window's thread sets a new one (the
    // camera's resolution, which may arrive as the widgets are being made); the label read back
    // is always one of the labels set, whole.
    ComPointer<ISlider> created;
    ASSERT_EQ(S_OK, SharedObject<ResourceStepSlider>::Create(created.ReleaseAndGetAddressOf()));
    auto* slider = static_cast<ResourceStepSlider*>(created.Get());
    const std::wstring labels[2] = {L"1280x720 at 30 frames", L"640x480 at 25 frames a second"};
    slider->SetLabel(labels[0]);
    const std::string fault = TestSupport::FirstFaultWhileTwoThreadsWrite(
        20000,
        [&](int writer, int round) {
            if (writer == 0)
                slider->ApplyStoredSettings();
            else
                slider->SetLabel(labels[round % 2]);
        },
        [&]() -> std::string {
            const std::wstring copy = slider->CurrentLabel();
            if (copy == labels[0] || copy == labels[1])
                return std::string();
            return "a label that was never set: \"" + TestSupport::Printable(copy) + "\"";
        });
    EXPECT_EQ("", fault);
}
