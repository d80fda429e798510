// The right bar: a radio group of tools that can be emptied, and the cut and duplicate buttons
// that wait for a selection.

#include <gtest/gtest.h>

#include "BarHost.h"
#include "app/CommandCodes.h"
#include "app/WindowRightBar.h"

using namespace BarTesting;
using P = std::pair<WORD, WORD>;

namespace {

// Rows are 45 apart and start at 5, and the added 20 reaches the middle of a button: row 0 gives
// 25, row 2 gives 115 and row 9 gives 430, still inside the 540 high bar.
int RowY(int row) {
    return 5 + 45 * row + 20;
}
constexpr int kX = 25;

// Each test gets a new fixture and so a new bar, which is why the tests can count on no tool being
// selected at first.
class RightBarTest : public BarFixture {
protected:
    void SetUp() override {
        BarFixture::SetUp();
        m_bar = AddBar<WindowRightBar>(950, 50, 50, 540);
    }
    Bar m_bar;
};

} // namespace

TEST_F(RightBarTest, EachToolSendsItsCommandFromTopToBottom) {
    // The order is the layout from top to bottom, as the index is also the clicked row.
    const WORD tools[] = {ToolbarCommand::ToolPencil, ToolbarCommand::ToolEraser,    ToolbarCommand::ToolLine,
                          ToolbarCommand::ToolArrow,  ToolbarCommand::ToolRectangle, ToolbarCommand::ToolEllipse,
                          ToolbarCommand::ToolText,   ToolbarCommand::ToolSelection};
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        m_host->Clear();
        Click(m_bar, kX, RowY(row));
        // Comparing the whole list also catches an extra command, such as one for the tool that
        // loses the selection.
        EXPECT_EQ(std::vector<P>{P(tools[row], 0)}, m_host->Codes());
    }
}

// The steps share one bar, so their order matters: each expected code depends on the selection
// left by the step before.
TEST_F(RightBarTest, ClickingTheSelectedToolDeselectsItAndTheNextClickSelectsItAgain) {
    struct Step {
        int row;
        WORD sent;
    } steps[] = {
        {2, ToolbarCommand::ToolLine}, {5, ToolbarCommand::ToolEllipse}, // the line tool turns normal
        {5, ToolbarCommand::ToolNone}, {5, ToolbarCommand::ToolEllipse}, {2, ToolbarCommand::ToolLine},
    };
    for (const Step& s : steps) {
        m_host->Clear();
        Click(m_bar, kX, RowY(s.row));
        EXPECT_EQ(std::vector<P>{P(s.sent, 0)}, m_host->Codes()) << "row " << s.row;
    }
    // Exactly one tool is shown selected: the line tool, clicked last.
    for (int row = 0; row < 8; ++row) {
        ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
        ComPointer<IButton> button;
        int state = 0;
        m_bar.WidgetAt(kX, RowY(row))->GetMessageHandler(handler.ReleaseAndGetAddressOf());
        // The button interface is reached through the widget's message handler, so the handler has
        // to be fetched first.
        QueryButton(handler, button.ReleaseAndGetAddressOf());
        button->GetState(&state);
        EXPECT_EQ(row == 2 ? ButtonStateSelected : ButtonStateNormal, state) << "row " << row;
    }
}

TEST_F(RightBarTest, CutAndDuplicateActOnlyWhileTheEngineOffersThem) {
    struct Case {
        int row;
        WORD event;
        WORD command;
    } cases[] = {
        {8, EngineNotification::CutAvailable, ToolbarCommand::CutSelection},
        {9, EngineNotification::CreateAvailable, ToolbarCommand::CreateFromSelection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        m_host->Clear();
        Click(m_bar, kX, RowY(c.row));
        EXPECT_TRUE(m_host->Commands().empty());
        Event(m_bar, c.event, 1);
        Click(m_bar, kX, RowY(c.row));
        // The list was not cleared since the first click, so a single entry also confirms that the
        // disabled click added nothing.
        EXPECT_EQ(std::vector<P>{P(c.command, 0)}, m_host->Codes());
        Event(m_bar, c.event, 0);
        // Without this the command accepted above would still be recorded and the check for none
        // would fail.
        m_host->Clear();
        Click(m_bar, kX, RowY(c.row));
        EXPECT_TRUE(m_host->Commands().empty());
    }
}
