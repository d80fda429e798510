// Drawing with each tool by mouse and pen: the annotation committed, its points, the undo and
// redo history after each step and the pixels of the composed output; moving and resizing the
// selected shape; the limits of a pencil stroke; input from the stylus thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "ToolsFixture.h"
#include "tests/support/TestTextLayout.h"

namespace {

struct SessionCase {
    const char* name;
    int tool; // chosen before the session (0: the pen draws with its own pencil or eraser)
    ToolsTest::Input input;
    const wchar_t* penName;
    bool onRectangle; // the session runs over a committed pink rectangle
    int committedKind;
    // Probe (canvas pixels) and the colour the output shows there after the session.
    int probeX, probeY;
    unsigned probeColor;
};

} // namespace

TEST_F(ToolsTest, EveryToolCommitsItsAnnotationWithHistoryAndPixels) {
    // Each session drags from window (100, 100) to (300, 200): canvas (200, 200) to (600, 400).
    const SessionCase cases[] = {
        {"pencil by mouse", AnnotationKind::Pencil, Input::Mouse, L"", false, AnnotationKind::Pencil, 400, 300, kBlue},
        {"pencil of the pen", AnnotationKind::None, Input::Pen, L"Pen", false, AnnotationKind::Pencil, 400, 300, kBlue},
        {"line", AnnotationKind::Line, Input::Mouse, L"", false, AnnotationKind::Line, 400, 300, kBlue},
        {"arrow", AnnotationKind::Arrow, Input::Mouse, L"", false, AnnotationKind::Arrow, 400, 300, kBlue},
        {"rectangle", AnnotationKind::Rectangle, Input::Mouse, L"", false, AnnotationKind::Rectangle, 300, 300, kPink},
        {"ellipse", AnnotationKind::Ellipse, Input::Mouse, L"", false, AnnotationKind::Ellipse, 400, 300, kPink},
        {"eraser by mouse", AnnotationKind::Eraser, Input::Mouse, L"", true, AnnotationKind::Eraser, 400, 300, kBlack},
        {"eraser of the pen", AnnotationKind::None, Input::Pen, L"Eraser", true, AnnotationKind::Eraser, 400, 300,
         kBlack},
    };
    OpenCanvas();
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each session starts on an empty canvas.
        while (m_device->Undo() == S_OK) {
        }
        UINT32 before = 0;
        if (c.onRectangle) {
            DrawShape(AnnotationKind::Rectangle, 50, 50, 400, 250);
            before = 1;
            ASSERT_TRUE(Near(OutputPixel(c.probeX, c.probeY), kPink));
        }
        HistoryEvents();

        m_device->SetTool(c.tool);
        Run(Drag(100, 100, 300, 200), c.input, c.penName);
        // Shapes stay selected until another tool is chosen; strokes are committed at once.
        m_device->SetTool(AnnotationKind::None);

        ASSERT_EQ(before + 1, Tools().LayerCount());
        EXPECT_EQ(0u, Tools().RedoCount()); // the undone sessions before are gone
        int kind = 0;
        std::vector<D2D1_POINT_2F> points;
        ASSERT_TRUE(Tools().LayerEntry(before, &kind, &points));
        EXPECT_EQ(c.committedKind, kind);
        ASSERT_GE(points.size(), 2u);
        EXPECT_FLOAT_EQ(200.0f, points.front().x);
        EXPECT_FLOAT_EQ(200.0f, points.front().y);
        EXPECT_FLOAT_EQ(600.0f, points.back().x);
        EXPECT_FLOAT_EQ(400.0f, points.back().y);
        const unsigned drawn = OutputPixel(c.probeX, c.probeY);
        EXPECT_TRUE(Near(drawn, c.probeColor)) << std::hex << drawn;
        // Outside everything the page shows.
        EXPECT_TRUE(Near(OutputPixel(1800, 1000), kBlack));
        auto history = HistoryEvents();
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(std::make_pair(WORD(RendererEvent::RedoAvailable), LPARAM(0)), history.back());

        // Undo takes it off and offers redo; redo puts it back and offers nothing more to redo.
        ASSERT_EQ(S_OK, m_device->Undo());
        EXPECT_EQ(before, Tools().LayerCount());
        EXPECT_EQ(1u, Tools().RedoCount());
        EXPECT_FALSE(Near(OutputPixel(c.probeX, c.probeY), c.probeColor));
        history = HistoryEvents();
        EXPECT_NE(history.end(), std::find(history.begin(), history.end(),
                                           std::make_pair(WORD(RendererEvent::RedoAvailable), LPARAM(1))));
        ASSERT_EQ(S_OK, m_device->Redo());
        EXPECT_EQ(before + 1, Tools().LayerCount());
        EXPECT_EQ(0u, Tools().RedoCount());
        EXPECT_TRUE(Near(OutputPixel(c.probeX, c.probeY), c.probeColor));
        EXPECT_EQ(E_FAIL, m_device->Redo());
    }
}

TEST_F(ToolsTest, MouseWithoutToolDrawsNothing) {
    OpenCanvas();
    Run(Drag(100, 100, 300, 200));
    EXPECT_EQ(0u, Tools().LayerCount());
    EXPECT_EQ(nullptr, Tools().Current());
}

TEST_F(ToolsTest, ShapeMovesFromInsideResizesByCornerAndCommitsOnPressOutside) {
    OpenCanvas();
    m_device->SetTool(AnnotationKind::Rectangle);
    Run(Drag(100, 100, 300, 200));
    ASSERT_EQ(AnnotationKind::Rectangle, Tools().CurrentKind());
    EXPECT_EQ(0u, Tools().LayerCount());

    // Inside: the whole rectangle moves by the drag (canvas 100, 40).
    Run(Drag(200, 150, 250, 170, 2));
    EXPECT_EQ(1, Tools().OperationState());
    ASSERT_GE(Tools().Points().size(), 2u);
    EXPECT_FLOAT_EQ(300.0f, Tools().Points().front().x);
    EXPECT_FLOAT_EQ(240.0f, Tools().Points().front().y);
    EXPECT_FLOAT_EQ(700.0f, Tools().Points().back().x);
    EXPECT_FLOAT_EQ(440.0f, Tools().Points().back().y);

    // The bottom-right corner handle, now at canvas (700, 440): the size changes, the top-left
    // corner stays.
    Run(Drag(350, 220, 400, 250, 2));
    EXPECT_FLOAT_EQ(300.0f, Tools().Points().front().x);
    EXPECT_FLOAT_EQ(240.0f, Tools().Points().front().y);
    EXPECT_FLOAT_EQ(800.0f, Tools().Points().back().x);
    EXPECT_FLOAT_EQ(500.0f, Tools().Points().back().y);
    EXPECT_EQ(0u, Tools().LayerCount());

    // A press outside commits it and starts the next rectangle there.
    Run({{Action::Down, 600, 60}});
    EXPECT_EQ(1u, Tools().LayerCount());
    EXPECT_EQ(2, Tools().OperationState());
    EXPECT_EQ(AnnotationKind::Rectangle, Tools().CurrentKind());
    Run({{Action::Up, 600, 60}});
    EXPECT_TRUE(Near(OutputPixel(550, 370), kPink));
}

TEST_F(ToolsTest, PencilStrokeOverTenThousandPointsIsCommittedAndTheRestDropped) {
    OpenCanvas();
    // The window is not needed for this: skip ten thousand repaints.
    m_device->SetActiveState(false);
    m_device->SetTool(AnnotationKind::Pencil);
    m_device->OnMouseDown(100, 100);
    for (int i = 0; i < 10005; ++i)
        m_device->OnMouseMove(100.0f + (i % 200), 100.0f + (i % 2));
    EXPECT_EQ(1u, Tools().LayerCount());
    EXPECT_EQ(nullptr, Tools().Current());
    int kind = 0;
    std::vector<D2D1_POINT_2F> points;
    ASSERT_TRUE(Tools().LayerEntry(0, &kind, &points));
    EXPECT_EQ(10001u, points.size());
    m_device->OnMouseUp(300, 100);
    EXPECT_EQ(1u, Tools().LayerCount());
}

TEST_F(ToolsTest, CutToolKeepsTheSelectionUncommitted) {
    OpenCanvas();
    m_device->SetTool(AnnotationKind::Selection);
    Run(Drag(100, 100, 300, 200));
    ASSERT_EQ(AnnotationKind::Selection, Tools().CurrentKind());
    m_device->SetTool(AnnotationKind::Cut);
    EXPECT_EQ(AnnotationKind::Selection, Tools().CurrentKind());
    EXPECT_EQ(0u, Tools().LayerCount());
}

TEST_F(ToolsTest, TextToolBeforeTheFirstLayoutDoesNothingHarmful) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        DrawDevice device;
        EXPECT_EQ(S_OK, device.SetTool(AnnotationKind::TextBox));
        DrawDeviceToolsAccess tools(device);
        EXPECT_FALSE(tools.HasTextEditor());
        device.OnMouseDown(10, 10);
        device.OnMouseMove(20, 20);
        device.OnMouseUp(30, 30);
        device.OnChar(L'a');
        device.OnKeyDown(VK_LEFT);
        EXPECT_EQ(0u, tools.LayerCount());
    }
    CoUninitialize();
}

TEST_F(ToolsTest, StylusStrokesFromAnotherThreadMeetFramesAndComposition) {
    OpenCanvas(192, 108);
    std::vector<BYTE> frame(192 * 108 * 4, 0x40);
    constexpr int kStrokes = 6;
    std::atomic<bool> done{false};
    std::thread stylus([&] {
        for (int s = 0; s < kStrokes; ++s) {
            const float y = 20.0f + s * 20.0f;
            m_device->OnStylusDown(50, y, L"Pen");
            for (int i = 1; i <= 4; ++i)
                m_device->OnStylusMove(50.0f + i * 100.0f, y, L"Pen");
            m_device->OnStylusUp(450, y, L"Pen");
        }
        done = true;
    });
    const DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < 20000) {
        m_device->DrawFrame(frame.data(), 192 * 4, 0, 0);
        OutputPixel(10, 10);
    }
    stylus.join();
    ASSERT_TRUE(done) << "the stylus strokes did not finish within 20 s";
    EXPECT_EQ(static_cast<UINT32>(kStrokes), Tools().LayerCount());
    EXPECT_TRUE(Near(OutputPixel(500, 40), kBlue));
}

TEST_F(ToolsTest, TextBoxTakesTypedTextAndIsCommittedWithIt) {
    OpenCanvas();
    ASSERT_NE(nullptr, Tools().Editor()); // the canvas layout makes the editor
    TestTextLayout layout;
    Tools().Editor()->SetHitTest(&layout);
    m_device->SetTool(AnnotationKind::TextBox);
    Run(Drag(100, 100, 400, 200));
    EXPECT_EQ(AnnotationKind::TextBox, Tools().CurrentKind());
    for (wchar_t ch : std::wstring(L"Hi"))
        m_device->OnChar(ch);
    std::wstring text;
    Tools().Editor()->GetText(&text);
    EXPECT_EQ(L"Hi", text);

    m_device->SetTool(AnnotationKind::None);
    Tools().Editor()->SetHitTest(nullptr);
    ASSERT_EQ(1u, Tools().LayerCount());
    int kind = 0;
    std::vector<D2D1_POINT_2F> points;
    ASSERT_TRUE(Tools().LayerEntry(0, &kind, &points));
    EXPECT_EQ(AnnotationKind::TextBox, kind);
    // The text is drawn in the line colour inside the box.
    EXPECT_GT(CountNearInOutput(kBlue, 200, 200, 800, 400), 20);
    SharedEditorText() = L"Text";
}
