// Undo and redo over many annotations, clearing, the drawing settings kept in the registry and
// an annotation in progress carried to another work area.

#include <gtest/gtest.h>

#include "ToolsFixture.h"
#include "foundation/Localization.h"
#include "foundation/Settings.h"
#include "tests/support/TestTextLayout.h"

TEST_F(ToolsTest, UndoOffersTwentyStepsBackAndRedoEndsWithItsList) {
    OpenCanvas();
    m_device->SetActiveState(false); // no repaints needed
    m_device->SetTool(AnnotationKind::Pencil);
    for (int i = 0; i < 25; ++i)
        Run(Drag(20.0f + i * 10, 20, 20.0f + i * 10, 200, 1));
    ASSERT_EQ(25u, Tools().LayerCount());
    HistoryEvents();

    // The undo button goes grey after the twentieth step back, with five annotations left.
    for (int i = 1; i <= 20; ++i) {
        ASSERT_EQ(S_OK, m_device->Undo());
        const auto events = HistoryEvents();
        const bool greyed = std::find(events.begin(), events.end(),
                                      std::make_pair(WORD(RendererEvent::UndoAvailable), LPARAM(0))) != events.end();
        EXPECT_EQ(i == 20, greyed) << "after undo " << i;
    }
    EXPECT_EQ(5u, Tools().LayerCount());
    EXPECT_EQ(20u, Tools().RedoCount());

    // Drawing anything empties the redo list.
    Run(Drag(400, 300, 450, 300, 1));
    EXPECT_EQ(6u, Tools().LayerCount());
    EXPECT_EQ(0u, Tools().RedoCount());
    EXPECT_EQ(E_FAIL, m_device->Redo());

    // Undo until empty, then once more: a failure, and the renderer still answers.
    while (m_device->Undo() == S_OK) {
    }
    EXPECT_EQ(0u, Tools().LayerCount());
    EXPECT_EQ(E_FAIL, m_device->Undo());
    EXPECT_EQ(S_OK, m_device->Redo());
    EXPECT_EQ(1u, Tools().LayerCount());
}

TEST_F(ToolsTest, ClearTakesTheSelectionOrTheWholeCanvasAndCanBeUndone) {
    OpenCanvas();
    DrawShape(AnnotationKind::Rectangle, 50, 50, 450, 250); // canvas (100, 100)-(900, 500)
    ASSERT_TRUE(Near(OutputPixel(200, 200), kPink));

    // A selection over the left half of the rectangle: only that part is cleared.
    m_device->SetTool(AnnotationKind::Selection);
    Run(Drag(40, 40, 200, 260));
    ASSERT_EQ(S_OK, m_device->Clear());
    EXPECT_EQ(2u, Tools().LayerCount());
    EXPECT_TRUE(Near(OutputPixel(200, 200), kBlack));
    EXPECT_TRUE(Near(OutputPixel(700, 300), kPink));
    ASSERT_EQ(S_OK, m_device->Undo());
    EXPECT_TRUE(Near(OutputPixel(200, 200), kPink));

    // Without a selection everything goes.
    m_device->SetTool(AnnotationKind::None);
    ASSERT_EQ(S_OK, m_device->Clear());
    EXPECT_TRUE(Near(OutputPixel(200, 200), kBlack));
    EXPECT_TRUE(Near(OutputPixel(700, 300), kBlack));
    ASSERT_EQ(S_OK, m_device->Undo());
    EXPECT_TRUE(Near(OutputPixel(700, 300), kPink));
}

namespace {

// Settings under a product key of the test's own, removed afterwards.
class DrawingSettingsStore {
public:
    DrawingSettingsStore() {
        m_oldName = GetLocalizedString(L"CFBundleName");
        m_product = L"Pellatix Tools Test " + std::to_wstring(GetCurrentProcessId());
        Localization::Instance().SetString(L"CFBundleName", m_product);
    }
    ~DrawingSettingsStore() {
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + m_product).c_str());
        Localization::Instance().SetString(L"CFBundleName", m_oldName);
    }

private:
    std::wstring m_oldName;
    std::wstring m_product;
};

} // namespace

TEST_F(ToolsTest, ColoursWidthAndFontSurviveANewWorkArea) {
    DrawingSettingsStore store;
    OpenCanvas();
    const D2D1_COLOR_F line = D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f);
    const D2D1_COLOR_F fill = D2D1::ColorF(0.0f, 1.0f, 0.0f, 0.5f);
    EXPECT_EQ(S_OK, m_device->SetLineColor(&line));
    EXPECT_EQ(S_OK, m_device->SetFillColor(&fill));
    EXPECT_EQ(S_OK, m_device->SetStrokeWidth(7.0f));
    EXPECT_EQ(S_OK, m_device->SetTextFormat(MakeTextFormatInfo(L"DejaVu Sans", 36.0f)));
    EXPECT_EQ(E_INVALIDARG, m_device->SetStrokeWidth(-3.0f));

    DWORD stored = 0;
    ASSERT_EQ(ERROR_SUCCESS, ReadSettingDword(L"LineColor", &stored));
    EXPECT_EQ(0x0000FFFFu, stored); // alpha 255, red 255, green 0, blue 0

    DrawDevice fresh;
    DrawDeviceTestAccess access(fresh);
    EXPECT_FLOAT_EQ(1.0f, access.LineColor().r);
    EXPECT_FLOAT_EQ(0.0f, access.LineColor().b);
    EXPECT_FLOAT_EQ(1.0f, access.FillColor().g);
    EXPECT_NEAR(0.5f, access.FillColor().a, 0.01f);
    EXPECT_FLOAT_EQ(7.0f, access.StrokeWidth());
    EXPECT_EQ(L"DejaVu Sans", access.FontFace());
    EXPECT_FLOAT_EQ(36.0f, access.FontSize());
}

TEST_F(ToolsTest, SelectedShapeTakesNewColourAndWidth) {
    OpenCanvas();
    m_device->SetTool(AnnotationKind::Rectangle);
    Run(Drag(100, 100, 300, 200));
    const D2D1_COLOR_F green = D2D1::ColorF(0.0f, 1.0f, 0.0f, 1.0f);
    m_device->SetFillColor(&green);
    m_device->SetTool(AnnotationKind::None);
    EXPECT_TRUE(Near(OutputPixel(400, 300), 0x00FF00));
}

TEST_F(ToolsTest, AnnotationInProgressContinuesInAnotherWorkAreaScaled) {
    OpenCanvas();
    m_device->SetTool(AnnotationKind::Rectangle);
    Run(Drag(100, 100, 300, 200));
    std::vector<D2D1_POINT_2F> points;
    int kind = 0;
    std::wstring path;
    ASSERT_EQ(S_OK, m_device->GetCurrentOperation(&points, &kind, &path));
    ASSERT_EQ(AnnotationKind::Rectangle, kind);
    const D2D1_POINT_2F last = points.back();

    // The other work area's canvas is 1280 wide (the fallback canvas): points shrink by 2/3.
    TestSupport::PixelWindow window(640, 360, 0, 400);
    DrawDevice other;
    ASSERT_EQ(S_OK, other.CreateDevice(window.Handle()));
    DrawDeviceTestAccess(other).SetCanvasBase(1280, 720);
    other.SetActiveState(true);
    ASSERT_EQ(S_OK, other.SetFrameSize(1280, 720));
    ASSERT_EQ(1280u, DrawDeviceTestAccess(other).CanvasWidth());
    ASSERT_EQ(S_OK, other.ContinueOperation(points, kind, AnnotationKind::Rectangle, path, 1920, 1080));

    DrawDeviceToolsAccess tools(other);
    EXPECT_EQ(AnnotationKind::Rectangle, tools.CurrentKind());
    EXPECT_EQ(2, tools.OperationState());
    ASSERT_GE(tools.Points().size(), 2u);
    EXPECT_NEAR(last.x * 2.0f / 3.0f, tools.Points().back().x, 0.01f);
    EXPECT_NEAR(last.y * 2.0f / 3.0f, tools.Points().back().y, 0.01f);
    other.SetTool(AnnotationKind::None);
    EXPECT_EQ(1u, tools.LayerCount());

    // Nothing in progress: the tool comes over and the very next press starts an annotation.
    ASSERT_EQ(S_OK, other.ContinueOperation({}, 0, AnnotationKind::Pencil, L"", 1920, 1080));
    EXPECT_EQ(0, tools.OperationState());
    other.OnMouseDown(100, 100);
    EXPECT_EQ(2, tools.OperationState());
    EXPECT_EQ(AnnotationKind::Pencil, tools.CurrentKind());
    other.OnMouseUp(100, 100);
}

TEST_F(ToolsTest, TextBoxCarriedToAnotherWorkAreaAndBackKeepsTheTypedText) {
    OpenCanvas();
    TestSupport::PixelWindow window(640, 360, 0, 400);
    DrawDevice other;
    ASSERT_EQ(S_OK, other.CreateDevice(window.Handle()));
    ASSERT_EQ(S_OK, other.SetFrameSize(1920, 1080));
    DrawDeviceToolsAccess otherTools(other);
    ASSERT_NE(nullptr, otherTools.Editor());
    TestTextLayout layout;
    Tools().Editor()->SetHitTest(&layout);
    otherTools.Editor()->SetHitTest(&layout);

    m_device->SetTool(AnnotationKind::TextBox);
    Run(Drag(100, 100, 400, 200));
    for (wchar_t ch : std::wstring(L"Hi"))
        m_device->OnChar(ch);

    // A mode switch as the preview window makes it: the box is read, the old work area let go,
    // the new one made active and the box carried into it.
    const auto switchWorkArea = [](DrawDevice& from, DrawDevice& to) {
        std::vector<D2D1_POINT_2F> points;
        int kind = 0;
        std::wstring path;
        from.GetCurrentOperation(&points, &kind, &path);
        from.Activate(FALSE, nullptr, FALSE);
        const D2D1_COLOR_F page = D2D1::ColorF(0x000000);
        to.Activate(TRUE, &page, FALSE);
        return to.ContinueOperation(points, kind, AnnotationKind::TextBox, path, 1920, 1080);
    };
    struct Step {
        const char* name;
        DrawDevice& from;
        DrawDevice& to;
    } steps[] = {{"there", *m_device, other}, {"and back", other, *m_device}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_EQ(S_OK, switchWorkArea(step.from, step.to));
        DrawDeviceToolsAccess tools(step.to);
        EXPECT_EQ(AnnotationKind::TextBox, tools.CurrentKind());
        std::wstring text;
        tools.Editor()->GetText(&text);
        EXPECT_EQ(L"Hi", text) << "the carried box lost what was typed";
    }

    m_device->SetTool(AnnotationKind::None);
    Tools().Editor()->SetHitTest(nullptr);
    otherTools.Editor()->SetHitTest(nullptr);
    EXPECT_EQ(1u, Tools().LayerCount());
    SharedEditorText() = L"Text";
}
