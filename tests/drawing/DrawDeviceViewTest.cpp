// View changes and their tips, the digital zoom and its timers, and the toolbar overlay.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "WorkAreaFixture.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "tests/support/CommandRecordingParent.h"
#include "tests/support/ConcurrentCopies.h"

namespace {

// Marked texts, so a tip shows which key it took; the program's own come back afterwards.
class MarkedTexts {
public:
    MarkedTexts() {
        Localization& texts = Localization::Instance();
        for (const wchar_t* key : {L"Freeze", L"Flip Horizontal", L"Flip Vertical", L"Rotate", L"Zoom In", L"Zoom Out",
                                   L"On", L"Off", L"UeF-S7-l41.ibShadowedToolTip"}) {
            m_saved.emplace_back(key, texts.GetString(key));
            texts.SetString(key, std::wstring(L"<") + key + L">");
        }
    }
    ~MarkedTexts() {
        for (const auto& saved : m_saved)
            Localization::Instance().SetString(saved.first, saved.second);
    }

private:
    std::vector<std::pair<std::wstring, std::wstring>> m_saved;
};

class ViewTest : public WorkAreaTest {
protected:
    void SetUp() override {
        Open(400, 300, 64, 48);
        // A small canvas keeps the many repaints of these tests quick; they check no pixels.
        Access().SetCanvasBase(160, 120);
        m_device->Relayout(TRUE);
    }

    MarkedTexts m_texts;

    // The last tip event posted since the last call, checked to carry the renderer's record.
    std::optional<TipInfo> TakeTip() {
        auto events = Events();
        EXPECT_FALSE(events.empty());
        if (events.empty())
            return std::nullopt;
        EXPECT_EQ(RendererEvent::ShowTip, events.back().first);
        EXPECT_EQ(EngineNotification::Pack<RendererEvent::ShowTip>(Access().TipRecord()), events.back().second);
        return EngineNotification::Unpack<RendererEvent::ShowTip>(events.back().second);
    }
};

} // namespace

TEST_F(ViewTest, EachChangeIsReportedAsATip) {
    struct Case {
        std::function<void(DrawDevice&)> change;
        const wchar_t* text;
        const wchar_t* icon;
        int iconNumber;
    } cases[] = {
        {[](DrawDevice& d) { d.SetFreeze(TRUE); }, L"<Freeze>\n<On>", L"Resources\\button_freeze.png", 199},
        {[](DrawDevice& d) { d.SetFreeze(FALSE); }, L"<Freeze>\n<Off>", L"Resources\\button_freeze.png", 199},
        {[](DrawDevice& d) { d.SetFlipHorizontal(TRUE); }, L"<Flip Horizontal>\n<On>", L"Resources\\button_fliph.png",
         196},
        {[](DrawDevice& d) { d.SetFlipVertical(FALSE); }, L"<Flip Vertical>\n<Off>", L"Resources\\button_flipv.png",
         197},
        {[](DrawDevice& d) { d.SetRotation(90.0f); }, L"<Rotate>\n-90", L"Resources\\tip_rotate.png", 233},
        {[](DrawDevice& d) { d.SetRotation(-270.0f); }, L"<Rotate>\n270", L"Resources\\tip_rotate.png", 233},
        {[](DrawDevice& d) { d.SetRotation(0.0f); }, L"<Rotate>\n0", L"Resources\\tip_rotate.png", 233},
        {[](DrawDevice& d) { d.SetRotation(0.3f); }, L"<Rotate>\n0", L"Resources\\tip_rotate.png", 233}, // not "-0"
        {[](DrawDevice& d) { d.SetRotation(-0.0f); }, L"<Rotate>\n0", L"Resources\\tip_rotate.png", 233},
        {[](DrawDevice& d) { d.SetRotation(45.6f); }, L"<Rotate>\n-46", L"Resources\\tip_rotate.png", 233},
    };
    for (const Case& c : cases) {
        c.change(*m_device);
        const std::optional<TipInfo> tip = TakeTip();
        ASSERT_TRUE(tip);
        EXPECT_EQ(c.text, tip->text);
        EXPECT_EQ(GetModuleDirectory() + c.icon, tip->iconPath);
        EXPECT_EQ(c.iconNumber, tip->iconNumber);
    }
}

TEST_F(ViewTest, TwoQuickTipsShowTheSecond) {
    m_device->SetFreeze(TRUE);
    m_device->SetFreeze(FALSE);
    auto events = Events();
    ASSERT_EQ(2u, events.size());
    // Both carry the one record, which now holds the later text.
    EXPECT_EQ(events[0].second, events[1].second);
    EXPECT_EQ(L"<Freeze>\n<Off>", EngineNotification::Unpack<RendererEvent::ShowTip>(events[1].second)->text);
}

// The window's thread and the stylus's both set tips, and the receiver copies them on its own
// thread: a copy is always one whole tip, never parts of two.
TEST(ViewTips, ACopyIsAlwaysOneWholeTip) {
    MarkedTexts texts;
    DrawDevice device; // without a window the tips are set but not posted
    DrawDeviceTestAccess access(device);
    const LPARAM posted = EngineNotification::Pack<RendererEvent::ShowTip>(access.TipRecord());
    const auto receive = [posted] { return TipInfo(*EngineNotification::Unpack<RendererEvent::ShowTip>(posted)); };
    const std::function<void(DrawDevice&)> changes[2][2] = {
        {[](DrawDevice& d) { d.SetFreeze(TRUE); }, [](DrawDevice& d) { d.SetFreeze(FALSE); }},
        {[](DrawDevice& d) { d.SetRotation(90.0f); }, [](DrawDevice& d) { d.SetRotation(-180.0f); }},
    };
    std::vector<TipInfo> sent;
    for (const auto& writer : changes) {
        for (const auto& change : writer) {
            change(device);
            sent.push_back(receive());
        }
    }
    const std::string fault = TestSupport::FirstFaultWhileTwoThreadsWrite(
        20000, [&](int writer, int round) { changes[writer][round % 2](device); },
        [&] { return TestSupport::NotOneOf(receive(), sent); });
    EXPECT_EQ("", fault);
}

TEST_F(ViewTest, SetZoomAcceptsOneToFour) {
    struct Case {
        float requested, expected;
    } cases[] = {{2.5f, 2.5f}, {4.0f, 4.0f}, {4.01f, 4.0f}, {1.0f, 1.0f}, {0.99f, 1.0f}, {-3.0f, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(S_OK, m_device->SetZoom(c.requested));
        EXPECT_EQ(c.expected, Access().Zoom()) << c.requested;
    }
}

TEST_F(ViewTest, HeldZoomStepsBetweenOneAndEight) {
    auto access = Access();
    m_device->SetActiveState(false); // no repaints: only the values and tips matter here
    for (int tick = 1; tick <= 140; ++tick)
        access.ZoomTick(true);
    EXPECT_EQ(8.0f, access.Zoom());
    access.ZoomTick(true);
    EXPECT_EQ(8.0f, access.Zoom());
    std::optional<TipInfo> tip = TakeTip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(L"<Zoom In>\n8.0x", tip->text);
    EXPECT_EQ(239, tip->iconNumber);

    access.ZoomTick(false);
    EXPECT_FLOAT_EQ(7.95f, access.Zoom());
    tip = TakeTip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(L"<Zoom Out>\n8.0x", tip->text); // one decimal
    EXPECT_EQ(240, tip->iconNumber);
    for (int tick = 0; tick < 200; ++tick)
        access.ZoomTick(false);
    EXPECT_EQ(1.0f, access.Zoom());
}

TEST_F(ViewTest, ZoomTimerRunsWhileHeldAndDrivesOnlyItsOwnWorkArea) {
    TestSupport::PixelWindow otherWindow(200, 150, 420, 0);
    DrawDevice other;
    ASSERT_EQ(S_OK, other.CreateDevice(otherWindow.Handle()));
    DrawDeviceTestAccess otherAccess(other);

    m_device->ZoomIn(TRUE);
    other.ZoomIn(TRUE);  // the other work area starts its own timer...
    other.ZoomIn(FALSE); // ...and stops it again
    // Several ticks of the held button; the other timer, of the same period, would have
    // ticked as often.
    EXPECT_TRUE(m_window->PumpUntil([&] { return Access().Zoom() > 1.1f; }, 60000)) << "the zoom timer did not run";
    EXPECT_EQ(1.0f, otherAccess.Zoom());
    EXPECT_FALSE(Events().empty());

    // A stopped timer ticks no more: a marker timer of a longer period, set after the stop,
    // ticks after any tick still due.
    const auto pumpUntil = [&](const std::function<bool()>& done, DWORD timeoutMs) {
        return m_window->PumpUntil(done, timeoutMs);
    };
    m_device->ZoomIn(FALSE);
    const float stopped = Access().Zoom();
    ASSERT_TRUE(TestSupport::PumpUntilMarkerTimerTicks(100, pumpUntil));
    EXPECT_EQ(stopped, Access().Zoom());

    // Leaving the active state stops a running timer too.
    m_device->ZoomOut(TRUE);
    m_device->SetActiveState(false);
    const float atDeactivation = Access().Zoom();
    ASSERT_TRUE(TestSupport::PumpUntilMarkerTimerTicks(100, pumpUntil));
    EXPECT_EQ(atDeactivation, Access().Zoom());
}

TEST_F(ViewTest, OverlayHidesAfterItsTimeout) {
    auto access = Access();
    m_device->ShowOverlay();
    EXPECT_TRUE(access.OverlayVisible());
    for (int tick = 1; tick <= 75; ++tick)
        access.OverlayTick();
    EXPECT_TRUE(access.OverlayVisible());
    access.OverlayTick(); // the 76th tick
    EXPECT_FALSE(access.OverlayVisible());

    // A pointer move shows it again, and the real timer's ticks hide it about 3.8 seconds
    // later (the system's timers may tick a little early, never by seconds).
    const ULONGLONG shown = GetTickCount64();
    m_device->ShowOverlay();
    EXPECT_TRUE(access.OverlayVisible());
    while (access.OverlayVisible() && GetTickCount64() - shown < 60000)
        m_window->Pump(50);
    EXPECT_FALSE(access.OverlayVisible()) << "the timer never hid the overlay";
    EXPECT_GE(GetTickCount64() - shown, 3000u) << "hidden before its 76 ticks";
}

TEST_F(ViewTest, OverlayButtonHoverAndClicks) {
    // The button: 290 < x < 340, 60 < y < 110 in a 400 wide window.
    EXPECT_FALSE(m_device->TrackOverlayPointer(200, 80, false));
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(m_device->TrackOverlayPointer(300, 80, false));
    auto events = Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(RendererEvent::CanvasTip, events[0].first);
    EXPECT_EQ(L"<UeF-S7-l41.ibShadowedToolTip>",
              EngineNotification::Unpack<RendererEvent::CanvasTip>(events[0].second));
    EXPECT_TRUE(m_device->TrackOverlayPointer(310, 90, false)); // still inside: nothing new
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(m_device->TrackOverlayPointer(350, 90, false));
    events = Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(RendererEvent::CanvasTipClear, events[0].first);
    EXPECT_EQ(L"", EngineNotification::Unpack<RendererEvent::CanvasTipClear>(events[0].second));

    struct Click {
        float x, y;
        bool onButton;
        LPARAM barsShown; // -1: no event
    } clicks[] = {{300, 80, true, 0}, {100, 80, false, -1}, {339, 109, true, 1}, {340, 80, false, -1}};
    for (const Click& click : clicks) {
        EXPECT_EQ(click.onButton, m_device->PressOverlay(click.x, click.y));
        EXPECT_EQ(click.onButton, m_device->ReleaseOverlay(click.x, click.y));
        events = Events();
        if (click.barsShown < 0) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(1u, events.size());
            EXPECT_EQ(RendererEvent::FullView, events[0].first);
            EXPECT_EQ(click.barsShown, events[0].second);
        }
    }
}

TEST_F(ViewTest, FullScreenHidesTheWhiteBalancePanelQuietly) {
    ASSERT_EQ(S_OK, m_device->ShowWhiteBalancePanel(TRUE));
    ASSERT_EQ(1, Access().WhiteBalancePanelShown());
    Events();
    m_device->SetFullScreen(TRUE);
    EXPECT_EQ(0, Access().WhiteBalancePanelShown());
    EXPECT_TRUE(Events().empty());
}
