// The top bar: mode buttons that keep their selection unless the main window declines, the
// About button and tip label anchored to the right edge, and the tips it shows.

#include <gtest/gtest.h>

#include "BarHost.h"
#include "app/CommandCodes.h"
#include "app/WindowTopBar.h"
#include "drawing/EngineNotification.h"
#include "foundation/IButton.h"
#include "foundation/Text.h"
#include "foundation/WidgetSupport.h"
#include "tests/support/CommandRecordingParent.h"

using namespace BarTesting;
using Vesko::WindowApiHelpers::IWindow;

namespace {

int StateAt(const Bar& bar, int x, int y) {
    ComPointer<IButton> button;
    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
    IWindow* widget = bar.WidgetAt(x, y);
    int state = 0;
    if (widget && SUCCEEDED(widget->GetMessageHandler(handler.ReleaseAndGetAddressOf())) &&
        SUCCEEDED(QueryButton(handler, button.ReleaseAndGetAddressOf())))
        button->GetState(&state);
    return state;
}

// Button centres of the three mode buttons.
constexpr int kLiveX = 78, kPlaybackX = 214, kDrawingX = 350, kRowY = 25;

class TopBarTest : public BarFixture {};

} // namespace

TEST_F(TopBarTest, ModeButtonsSendTheirCodeAndMoveTheSelectionOnlyWhenAccepted) {
    using P = std::pair<WORD, WORD>;
    struct Case {
        int x;
        HRESULT answer;
        std::vector<P> sent;
        int selectedX; // the mode button shown selected afterwards
    } cases[] = {
        // The live button starts selected: clicking it again sends nothing.
        {kLiveX, S_OK, {}, kLiveX},
        {kPlaybackX, S_OK, {P{ToolbarCommand::ModePlayback, 4}}, kPlaybackX},
        // The main window declines leaving the mode (a recording runs): nothing moves.
        {kDrawingX, S_FALSE, {P{ToolbarCommand::ModeDrawing, 4}}, kPlaybackX},
        {kDrawingX, S_OK, {P{ToolbarCommand::ModeDrawing, 4}}, kDrawingX},
        {kLiveX, S_OK, {P{ToolbarCommand::ModeLive, 4}}, kLiveX},
    };
    Bar bar = AddBar<WindowTopBar>(0, 0, 1000, 50);
    EXPECT_EQ(ButtonStateSelected, StateAt(bar, kLiveX, kRowY));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "click at x " << c.x);
        m_host->SetModeAnswer(c.answer);
        m_host->Clear();
        Click(bar, c.x, kRowY);
        EXPECT_EQ(c.sent, m_host->Codes());
        for (int x : {kLiveX, kPlaybackX, kDrawingX})
            EXPECT_EQ(x == c.selectedX ? ButtonStateSelected : ButtonStateNormal, StateAt(bar, x, kRowY))
                << "button at x " << x;
    }
}

TEST_F(TopBarTest, AboutButtonAndTipLabelFollowTheRightEdge) {
    Bar bar = AddBar<WindowTopBar>(0, 0, 1000, 50);
    auto leftOf = [&](int x) {
        HWND widget = bar.WidgetHandleAt(x, kRowY);
        RECT rect = {};
        GetWindowRect(widget, &rect);
        MapWindowPoints(nullptr, bar.Handle(), reinterpret_cast<POINT*>(&rect), 2);
        return widget ? rect.left : -1;
    };
    // Anchored at (W - about width) - 7.25 and, for the label, a further 10 DIPs and its width left.
    EXPECT_EQ(856, leftOf(900));
    EXPECT_EQ(666, leftOf(700));
    bar.window->SetSize(1200, 50);
    Pump();
    EXPECT_EQ(1056, leftOf(1100));
    EXPECT_EQ(866, leftOf(900));
}

TEST_F(TopBarTest, TipIsCopiedAndShownOnTheLabel) {
    Bar bar = AddBar<WindowTopBar>(0, 0, 1000, 50);
    IWindow* labelWindow = bar.WidgetAt(700, kRowY);
    ASSERT_NE(nullptr, labelWindow);
    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
    ASSERT_HRESULT_SUCCEEDED(labelWindow->GetMessageHandler(handler.ReleaseAndGetAddressOf()));
    Text* label = static_cast<Text*>(static_cast<Vesko::WindowApiHelpers::WindowMessageHandler*>(handler.Get()));
    {
        // The sender's record goes away right after the event: the bar keeps its own copy.
        auto tip = std::make_unique<EngineNotification::PostedTip>();
        tip->Set({L"Freeze\nOn", L"", 199});
        Event(bar, EngineNotification::ShowTip, EngineNotification::Pack<EngineNotification::ShowTip>(tip.get()));
    }
    EXPECT_TRUE(label->IsMessageShown());
    EXPECT_NE(std::wstring::npos, label->CurrentText().find(L"Freeze"));
    // A null record shows nothing and does not fail.
    Event(bar, EngineNotification::ShowTip, 0);
    EXPECT_NE(std::wstring::npos, label->CurrentText().find(L"Freeze"));
}

TEST_F(TopBarTest, ATipThatComesBeforeTheLabelCanDrawIsShownOnceItCan) {
    // At start-up the work area goes first and the bars' widgets make their drawing targets
    // after it: a tip such as "the camera could not be opened" can come before the label could
    // draw it.
    struct TurnsHeld {
        TurnsHeld() { WidgetSupport::HoldResourceTurns(); }
        ~TurnsHeld() { Release(); }
        void Release() {
            if (held)
                WidgetSupport::ReleaseResourceTurns();
            held = false;
        }
        bool held = true;
    } turns;
    Bar bar = AddBar<WindowTopBar>(0, 0, 1000, 50, false);
    IWindow* labelWindow = bar.WidgetAt(700, kRowY);
    ASSERT_NE(nullptr, labelWindow);
    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
    ASSERT_HRESULT_SUCCEEDED(labelWindow->GetMessageHandler(handler.ReleaseAndGetAddressOf()));
    Text* label = static_cast<Text*>(static_cast<Vesko::WindowApiHelpers::WindowMessageHandler*>(handler.Get()));
    ASSERT_FALSE(label->IsReady());

    EngineNotification::PostedTip tip;
    tip.Set({L"The camera could not be opened\nNo camera", L"", 0});
    Event(bar, EngineNotification::ShowTip, EngineNotification::Pack<EngineNotification::ShowTip>(&tip));
    EXPECT_FALSE(label->IsMessageShown());

    turns.Release();
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([label] { return label->IsMessageShown(); }, 60000))
        << "the tip never showed";
    EXPECT_NE(std::wstring::npos, label->CurrentText().find(L"could not be opened"));
}
