// The left bar: each button's command, the toggles, the interval timer's dialog position, the
// engine events and the buttons each mode shows.

#include <gtest/gtest.h>

#include "BarHost.h"
#include "app/CommandCodes.h"
#include "app/IWindowBar.h"
#include "app/WindowLeftBar.h"

using namespace BarTesting;
using P = std::pair<WORD, WORD>;

namespace {

// The middle of row r of the bar's column of 40 x 40 buttons.
int RowY(int row) {
    return 5 + 45 * row + 20;
}
constexpr int kX = 25;

class LeftBarTest : public BarFixture {
protected:
    void SetUp() override {
        BarFixture::SetUp();
        m_bar = AddBar<WindowLeftBar>(0, 50, 50, 540);
    }
    Bar m_bar;
};

} // namespace

TEST_F(LeftBarTest, EachButtonSendsItsCommand) {
    // Undo and redo start disabled; the engine enables them.
    Event(m_bar, EngineNotification::UndoAvailable, 1);
    Event(m_bar, EngineNotification::RedoAvailable, 1);
    const P expected[] = {
        {ToolbarCommand::Undo, 0},         {ToolbarCommand::Redo, 0},          {ToolbarCommand::EraseAll, 0},
        {ToolbarCommand::Snapshot, 0},     {ToolbarCommand::ImportImage, 0},   {ToolbarCommand::ExportImage, 0},
        {ToolbarCommand::Freeze, 4},       {ToolbarCommand::IntervalTimer, 1}, {ToolbarCommand::FlipHorizontal, 1},
        {ToolbarCommand::FlipVertical, 1}, {ToolbarCommand::WhiteBalance, 1},
    };
    for (int row = 0; row < 11; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        m_host->Clear();
        Click(m_bar, kX, RowY(row));
        ASSERT_EQ(1u, m_host->Commands().size());
        EXPECT_EQ(expected[row], m_host->Codes()[0]);
        // Everything but the interval timer names the clicked button.
        if (row != 7) {
            EXPECT_EQ(reinterpret_cast<LPARAM>(m_bar.WidgetAt(kX, RowY(row))), m_host->Commands()[0].lParam);
        }
    }
}

TEST_F(LeftBarTest, UndoAndRedoFollowTheirAvailability) {
    for (int row : {0, 1}) {
        Click(m_bar, kX, RowY(row));
        EXPECT_TRUE(m_host->Commands().empty()) << "disabled at start, row " << row;
    }
    Event(m_bar, EngineNotification::UndoAvailable, 1);
    Click(m_bar, kX, RowY(0));
    Click(m_bar, kX, RowY(1));
    EXPECT_EQ(std::vector<P>{P(ToolbarCommand::Undo, 0)}, m_host->Codes());
    Event(m_bar, EngineNotification::UndoAvailable, 0);
    m_host->Clear();
    Click(m_bar, kX, RowY(0));
    EXPECT_TRUE(m_host->Commands().empty());
}

TEST_F(LeftBarTest, TogglesFollowTheirStateAndTheEngineEvents) {
    struct Step {
        int row;    // clicked row, or -1 for an event
        WORD event; // with its value
        LPARAM value;
        std::vector<P> sent;
    } steps[] = {
        {6, 0, 0, {P(ToolbarCommand::Freeze, 4)}},
        {6, 0, 0, {P(ToolbarCommand::Freeze, 2)}},
        // The engine reports a frozen picture (0): the button turns on without sending anything.
        {-1, EngineNotification::FreezeState, 0, {}},
        {6, 0, 0, {P(ToolbarCommand::Freeze, 2)}},
        {8, 0, 0, {P(ToolbarCommand::FlipHorizontal, 1)}},
        {8, 0, 0, {P(ToolbarCommand::FlipHorizontal, 0)}},
        {9, 0, 0, {P(ToolbarCommand::FlipVertical, 1)}},
        {10, 0, 0, {P(ToolbarCommand::WhiteBalance, 1)}},
        // The panel closed by itself: the next click opens it again.
        {-1, EngineNotification::WhiteBalanceClosed, 0, {}},
        {10, 0, 0, {P(ToolbarCommand::WhiteBalance, 1)}},
        {10, 0, 0, {P(ToolbarCommand::WhiteBalance, 0)}},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++);
        m_host->Clear();
        if (s.row < 0)
            Event(m_bar, s.event, s.value);
        else
            Click(m_bar, kX, RowY(s.row));
        EXPECT_EQ(s.sent, m_host->Codes());
    }
}

TEST_F(LeftBarTest, IntervalTimerOpensItsDialogBesideTheButton) {
    Click(m_bar, kX, RowY(7));
    ASSERT_EQ(1u, m_host->Commands().size());
    RECT button = {};
    GetWindowRect(m_bar.WidgetHandleAt(kX, RowY(7)), &button);
    EXPECT_EQ(button.left + 40 + 3, m_host->Commands()[0].point.x);
    EXPECT_EQ(button.top - 160, m_host->Commands()[0].point.y);
}

TEST_F(LeftBarTest, CameraButtonsAreShownOnlyInTheLiveMode) {
    ComPointer<IWindowBar> modes = m_bar.As<IWindowBar>();
    ASSERT_TRUE(modes);
    // Freeze keeps its state while hidden.
    Click(m_bar, kX, RowY(6));
    for (int mode : {1, 2, 0}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        EXPECT_HRESULT_SUCCEEDED(modes->SetMode(mode));
        for (int row = 0; row < 11; ++row)
            EXPECT_EQ(row < 6 || mode == 0, m_bar.WidgetAt(kX, RowY(row)) != nullptr) << "row " << row;
    }
    m_host->Clear();
    Click(m_bar, kX, RowY(6));
    EXPECT_EQ(std::vector<P>{P(ToolbarCommand::Freeze, 2)}, m_host->Codes());
}
