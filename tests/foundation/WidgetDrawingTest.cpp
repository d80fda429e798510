// Drawing of the widgets. One window with one of each widget, drawn under the X display: a
// screenshot is kept in the build tree ("widgets-screenshot.png" in the test's working folder)
// and a few probe points show that each widget drew its own face. Then the draws that fail: a
// lost render target and a target that keeps failing.

#include <gtest/gtest.h>

#include <atomic>

#include "foundation/Button.h"
#include "foundation/ColorButton.h"
#include "foundation/Settings.h"
#include "foundation/Slider.h"
#include "foundation/Text.h"
#include "foundation/ZoomButton.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WidgetFixture.h"

using TestSupport::ColorNear;
using TestSupport::CommandRecordingParent;
using TestSupport::HandleOf;
using TestSupport::ScreenCapture;
using Vesko::WindowApiHelpers::IWindow;

namespace {

class WidgetDrawingTest : public TestSupport::WidgetFixture {};

const COLORREF kNormal = RGB(236, 236, 236);
const COLORREF kSelected = RGB(164, 205, 255);
const COLORREF kPushIn = RGB(48, 131, 251);
const COLORREF kIconGreen = RGB(0, 128, 0);
const COLORREF kTrackBlue = RGB(0x1E, 0x90, 0xFF);

RECT Box(int left, int top, int width, int height) {
    return RECT{left, top, left + width, top + height};
}

// A widget that counts its draws, and those made on a thread other than its window's.
template <class Widget> class DrawThreadRecorder : public Widget {
public:
    std::atomic<int> draws{0};
    std::atomic<int> drawsOffWindowThread{0};

protected:
    // Lock held, with the render target in place: its window is the widget's.
    void PaintFace(D2D1_SIZE_F size) override {
        ++draws;
        if (GetWindowThreadProcessId(this->m_renderTarget->GetHwnd(), nullptr) != GetCurrentThreadId())
            ++drawsOffWindowThread;
        Widget::PaintFace(size);
    }
};

} // namespace

TEST_F(WidgetDrawingTest, EachWidgetDrawsItsFace) {
    // Known colours whatever an earlier run left in the settings.
    WriteSettingDword(L"SelectedButtonColor", 0xFFCDA4FF);
    WriteSettingDword(L"PushInButtonColor", 0xFB8330FF);
    const std::wstring smallIcon = TestSupport::SourcePath(L"tests/fixtures/widgets/green-16x16.png");
    const std::wstring largeIcon = TestSupport::SourcePath(L"tests/fixtures/widgets/green-40x40.png");

    auto selected = Add<Button>(10, 10, 40, 40, [&](Button* b) { b->SetIconFile(smallIcon); });
    selected.object->SetState(ButtonStateSelected);
    // A square icon wider than its button is drawn across the whole face.
    auto oversized = Add<Button>(60, 10, 32, 32, [&](Button* b) { b->SetIconFile(largeIcon); });
    oversized.window->SetSize(30, 30);
    auto swatch = Add<ColorButton>(110, 10, 40, 40);
    swatch.object->SetSwatchColor(1.0f, 0.0f, 0.0f, 1.0f);
    auto zoom = Add<ZoomButton>(160, 10, 40, 40);
    zoom.object->SetState(ButtonStatePushedIn);
    auto disabled = Add<Button>(210, 10, 40, 40, [&](Button* b) { b->SetIconFile(smallIcon); });
    disabled.object->SetState(ButtonStateDisabled);
    auto slider = Add<Slider>(10, 70, 300, 40, [](Slider* s) {
        s->SetMinimum(0);
        s->SetMaximum(100);
        s->SetValue(50);
    });
    auto text = Add<Text>(10, 130, 300, 40);
    ComPointer<IText> label;
    ASSERT_HRESULT_SUCCEEDED(QueryText(text.handler, label.ReleaseAndGetAddressOf()));
    ASSERT_HRESULT_SUCCEEDED(label->SetText(L"Pellatix Pro"));

    // Presenting is asynchronous: let every widget paint and the frames reach the screen.
    const HWND parent = HandleOf(m_parent->Window());
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    for (IWindow* window : {selected.window.Get(), oversized.window.Get(), swatch.window.Get(), zoom.window.Get(),
                            disabled.window.Get(), slider.window.Get(), text.window.Get()})
        window->Invalidate(false);
    ScreenCapture capture;
    bool drawn = false;
    TestSupport::PumpMessagesUntil(
        [&] {
            drawn = capture.Take(parent) && ColorNear(capture.At(12, 12), kSelected) &&
                    capture.Contains(Box(30, 88, 40, 4), kTrackBlue, 12) &&
                    capture.CountDarker(Box(10, 130, 300, 40), 100) > 0;
            return drawn;
        },
        5000);
    ASSERT_TRUE(capture.Take(parent)) << "the screen could not be read";
    const HRESULT saved = capture.SavePng(L"widgets-screenshot.png");
    EXPECT_HRESULT_SUCCEEDED(saved) << "screenshot not written";

    EXPECT_TRUE(ColorNear(capture.At(5, 5), RGB(255, 0, 255))) << "the parent's own background";
    // Selected button: selected colour around a centred green icon.
    EXPECT_TRUE(ColorNear(capture.At(12, 12), kSelected));
    EXPECT_TRUE(ColorNear(capture.At(30, 30), kIconGreen));
    // Oversized icon: green across the face, no unsigned wrap that loses it.
    EXPECT_TRUE(ColorNear(capture.At(75, 25), kIconGreen));
    EXPECT_TRUE(ColorNear(capture.At(62, 12), kIconGreen));
    // Colour button: normal colour at the edge, the opaque red swatch in the middle.
    EXPECT_TRUE(ColorNear(capture.At(111, 11), kNormal));
    EXPECT_TRUE(ColorNear(capture.At(130, 30), RGB(255, 0, 0)));
    // Zoom button pushed in.
    EXPECT_TRUE(ColorNear(capture.At(165, 15), kPushIn));
    // Disabled button: normal colour, the icon at 30 % over it.
    EXPECT_TRUE(ColorNear(capture.At(212, 12), kNormal));
    const COLORREF faded = capture.At(230, 30);
    EXPECT_FALSE(ColorNear(faded, kIconGreen, 20)) << "a disabled icon is drawn faded";
    EXPECT_FALSE(ColorNear(faded, kNormal, 20)) << "a disabled icon is still drawn";
    // Slider: its background, the blue track left of the thumb, the white thumb.
    EXPECT_TRUE(capture.Contains(Box(10, 70, 300, 40), kNormal, 2));
    EXPECT_TRUE(capture.Contains(Box(10 + 20, 70 + 18, 40, 4), kTrackBlue, 12));
    EXPECT_TRUE(capture.Contains(Box(10 + 150 - 3, 70 + 17, 6, 6), RGB(255, 255, 255), 4));
    // Text label: its background and dark text.
    EXPECT_TRUE(ColorNear(capture.At(12, 132), kNormal));
    EXPECT_GT(capture.CountDarker(Box(10, 130, 300, 40), 100), 0);
}

TEST_F(WidgetDrawingTest, WidgetsMadeTogetherAreEachReadyAndDrawnWithoutAnyoneWaiting) {
    // A bar builds all its widgets at once and waits for none of them. Each still ends with its
    // resources made and its face drawn, its value or text given before it could draw kept, and
    // every draw made on the window's thread: the resource threads make targets and apply the
    // settings given before, but draws from them in flight together never returned under Wine.
    constexpr int kRows = 5;
    CommandRecordingParent::Widget<DrawThreadRecorder<Slider>> sliders[kRows];
    CommandRecordingParent::Widget<DrawThreadRecorder<Text>> labels[kRows];
    for (int i = 0; i < kRows; ++i) {
        ASSERT_HRESULT_SUCCEEDED(
            m_parent->AddWidget<DrawThreadRecorder<Slider>>(10, 10 + 45 * i, 200, 40, &sliders[i], [](Slider* s) {
                s->SetMinimum(0);
                s->SetMaximum(100);
                s->SetValue(50);
            }));
        ASSERT_HRESULT_SUCCEEDED(m_parent->AddWidget<DrawThreadRecorder<Text>>(240, 10 + 45 * i, 200, 40, &labels[i]));
        ComPointer<IText> label;
        ASSERT_HRESULT_SUCCEEDED(QueryText(labels[i].handler, label.ReleaseAndGetAddressOf()));
        label->SetText(L"Pellatix Pro");
    }
    auto allReady = [&] {
        for (int i = 0; i < kRows; ++i)
            if (!sliders[i].object->IsReady() || !labels[i].object->IsReady())
                return false;
        return true;
    };
    auto drewOffWindowThread = [&] {
        for (int i = 0; i < kRows; ++i)
            if (sliders[i].object->drawsOffWindowThread.load() || labels[i].object->drawsOffWindowThread.load())
                return true;
        return false;
    };
    // A draw off the window's thread ends the wait at once: it may never return.
    const bool ready = TestSupport::PumpMessagesUntil([&] { return allReady() || drewOffWindowThread(); }, 60000);
    for (int i = 0; i < kRows; ++i) {
        EXPECT_EQ(0, sliders[i].object->drawsOffWindowThread.load())
            << "slider " << i << " drew off its window's thread";
        EXPECT_EQ(0, labels[i].object->drawsOffWindowThread.load()) << "label " << i << " drew off its window's thread";
    }
    ASSERT_TRUE(ready && allReady()) << "a widget never got ready";

    // Nothing here asks for a paint: the widgets draw themselves once they can.
    const HWND parent = HandleOf(m_parent->Window());
    ScreenCapture capture;
    auto allDrawn = [&] {
        if (!capture.Take(parent))
            return false;
        for (int i = 0; i < kRows; ++i) {
            const int top = 10 + 45 * i;
            // The track left of the thumb is blue, the thumb in the middle white, the label's
            // text dark.
            if (!capture.Contains(Box(10 + 20, top + 18, 40, 4), kTrackBlue, 12) ||
                !capture.Contains(Box(10 + 100 - 3, top + 17, 6, 6), RGB(255, 255, 255), 4) ||
                capture.CountDarker(Box(240, top, 200, 40), 100) == 0)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(allDrawn, 10000)) << "a widget was left undrawn";
    for (int i = 0; i < kRows; ++i) {
        EXPECT_GT(sliders[i].object->draws.load(), 0) << "slider " << i;
        EXPECT_GT(labels[i].object->draws.load(), 0) << "label " << i;
        EXPECT_EQ(0, sliders[i].object->drawsOffWindowThread.load() + labels[i].object->drawsOffWindowThread.load())
            << "row " << i << " drew off its window's thread";
    }
}

namespace {

std::atomic<int> g_freedWidgets{0};
std::atomic<int> g_freedBeforeReady{0};

// A widget that counts its own end, and whether its resource thread had finished making its
// resources by then.
template <class Widget> class CountedWidget : public Widget {
public:
    ~CountedWidget() override {
        if (!this->IsReady())
            ++g_freedBeforeReady;
        ++g_freedWidgets;
    }
};

} // namespace

TEST_F(WidgetDrawingTest, WidgetsReleasedWhileTheirResourcesAreMadeStayWhole) {
    // The window goes and the last reference is dropped at once: the resource thread holds its
    // own reference until it is done, so each widget is freed only after its resources exist,
    // and freed all the same.
    g_freedWidgets = 0;
    g_freedBeforeReady = 0;
    constexpr int kRounds = 4;
    for (int i = 0; i < kRounds; ++i) {
        ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handlers[4];
        SharedObject<CountedWidget<Button>>::Create(handlers[0].ReleaseAndGetAddressOf());
        SharedObject<CountedWidget<ZoomButton>>::Create(handlers[1].ReleaseAndGetAddressOf());
        SharedObject<CountedWidget<Slider>>::Create(handlers[2].ReleaseAndGetAddressOf());
        SharedObject<CountedWidget<Text>>::Create(handlers[3].ReleaseAndGetAddressOf());
        for (auto& handler : handlers) {
            ASSERT_TRUE(handler);
            ComPointer<Vesko::WindowApiHelpers::IWindow> window;
            ASSERT_HRESULT_SUCCEEDED(m_parent->AddChild(0, 0, 60, 30, handler, &window));
            DestroyWindow(HandleOf(window));
            handler = nullptr;
        }
    }
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([] { return g_freedWidgets.load() == 4 * kRounds; }, 10000))
        << g_freedWidgets.load() << " of " << 4 * kRounds << " widgets were freed";
    EXPECT_EQ(0, g_freedBeforeReady.load()) << "a widget was freed while its resource thread still used it";
}

namespace {

std::atomic<int> g_endDraws{0};
std::atomic<int> g_lostDraws{0};

HRESULT FailEveryDraw(HRESULT) {
    ++g_endDraws;
    return E_FAIL;
}

HRESULT LoseTargetOnce(HRESULT result) {
    return g_lostDraws.fetch_sub(1) > 0 ? static_cast<HRESULT>(D2DERR_RECREATE_TARGET) : result;
}

// Restores the plain EndDraw when a test ends, however it ends.
struct EndDrawHookScope {
    explicit EndDrawHookScope(WidgetSupport::EndDrawHook hook) { WidgetSupport::SetEndDrawHook(hook); }
    ~EndDrawHookScope() { WidgetSupport::SetEndDrawHook(nullptr); }
};

} // namespace

TEST_F(WidgetDrawingTest, ADrawThatKeepsFailingEndsItsRepaints) {
    auto button = Add<Button>(4, 4, 40, 30);
    auto slider = Add<Slider>(4, 40, 200, 40);
    auto text = Add<Text>(4, 90, 200, 40);
    const HWND windows[] = {HandleOf(button.window), HandleOf(slider.window), HandleOf(text.window)};

    EndDrawHookScope failing(&FailEveryDraw);
    g_endDraws = 0;
    // A failed draw neither paints again from inside itself nor keeps asking for paints: a few
    // later repaints are tried, then the windows settle.
    EXPECT_HRESULT_FAILED(button.object->DrawClientArea());
    for (HWND hwnd : windows)
        InvalidateRect(hwnd, nullptr, FALSE);
    const bool settled = TestSupport::PumpMessagesUntil(
        [&] {
            for (HWND hwnd : windows)
                if (GetUpdateRect(hwnd, nullptr, FALSE))
                    return false;
            return true;
        },
        3000);
    EXPECT_TRUE(settled) << "the failing widgets keep asking for paints";
    const int afterSettling = g_endDraws;
    // A timer of the test's own ticks after every message, paint and earlier timer that was
    // pending: a draw still to come would have come first.
    ASSERT_TRUE(TestSupport::PumpUntilMarkerTimerTicks(USER_TIMER_MINIMUM)) << "the marker timer did not tick";
    EXPECT_EQ(afterSettling, g_endDraws.load()) << "draws went on after the windows settled";
    EXPECT_LE(afterSettling, 3 * 8) << "each widget retries only a few times";
}

TEST_F(WidgetDrawingTest, ALostRenderTargetIsMadeAgainWithItsIcon) {
    const std::wstring icon = TestSupport::SourcePath(L"tests/fixtures/widgets/green-16x16.png");
    auto button = Add<Button>(10, 10, 40, 40, [&](Button* b) { b->SetIconFile(icon); });
    button.object->SetState(ButtonStateSelected);

    {
        // The draw of a new state finds the target lost.
        g_lostDraws = 1;
        EndDrawHookScope lost(&LoseTargetOnce);
        button.object->SetState(ButtonStatePushedIn);
        EXPECT_LE(g_lostDraws.load(), 0) << "the state change did not draw";
    }
    // The next draw makes a new target, loads the icon into it and draws.
    EXPECT_HRESULT_SUCCEEDED(button.object->SetState(ButtonStateSelected));
    const HWND parent = HandleOf(m_parent->Window());
    ScreenCapture capture;
    const bool drawn = TestSupport::PumpMessagesUntil(
        [&] {
            return capture.Take(parent) && ColorNear(capture.At(12, 12), kSelected) &&
                   ColorNear(capture.At(30, 30), kIconGreen);
        },
        5000);
    EXPECT_TRUE(drawn) << "the button was not drawn again with its icon";
    EXPECT_HRESULT_SUCCEEDED(button.object->DrawClientArea());
}
