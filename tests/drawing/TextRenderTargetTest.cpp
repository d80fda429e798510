// DirectWrite layouts drawn through the text render target: each range in the colour of its
// drawing effect, nothing for a range without one, underlines in the run's colour, and WIC
// sources converted once.

#include <gtest/gtest.h>

#include <vector>

#include "drawing/TextRenderTarget.h"
#include "foundation/GraphicsFactories.h"
#include "tests/support/DrawingCanvas.h"

namespace {

constexpr UINT32 kWhite = 0xFFFFFFFF;

// Draws layouts on a 300 × 80 canvas that the renderer shares, so results are read back from the
// canvas's pixels. Large bold type gives enough fully covered pixels to match colours despite
// antialiasing.
class TextRenderTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(canvas.Create(300, 80), S_OK) << "no Direct2D canvas (is a display running?)";
        ASSERT_EQ(GetDWriteFactory(write.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(write->CreateTextFormat(L"DejaVu Sans", nullptr, DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_NORMAL,
                                          DWRITE_FONT_STRETCH_NORMAL, 32.0f, L"en-us", format.ReleaseAndGetAddressOf()),
                  S_OK);
        ASSERT_EQ(CreateTextRenderTarget(canvas.Factory(), write, canvas.Target(), nullptr,
                                         renderer.ReleaseAndGetAddressOf()),
                  S_OK);
    }

    // The layout box has the size of the canvas. EXPECT is used because ASSERT can't leave a
    // function that returns a value; on failure the caller gets whatever pointer the call left.
    ComPointer<IDWriteTextLayout> Layout(const wchar_t* text) {
        ComPointer<IDWriteTextLayout> layout;
        EXPECT_EQ(write->CreateTextLayout(text, static_cast<UINT32>(wcslen(text)), format, 300.0f, 80.0f,
                                          layout.ReleaseAndGetAddressOf()),
                  S_OK);
        return layout;
    }

    static ComPointer<DrawingEffect> Effect(UINT32 argb) {
        ComPointer<DrawingEffect> effect;
        EXPECT_EQ(DrawingEffect::Create(argb, effect.ReleaseAndGetAddressOf()), S_OK);
        return effect;
    }

    // The canvas is filled white before each drawing, so ink from an earlier layout is not counted
    // in the next one.
    void Draw(IDWriteTextLayout* layout) {
        ASSERT_EQ(canvas.Fill(kWhite), S_OK);
        ASSERT_EQ(renderer->BeginDraw(), S_OK);
        renderer->DrawTextLayout(layout, D2D1::RectF(0, 0, 300, 80));
        ASSERT_EQ(renderer->EndDraw(), S_OK);
    }

    // Counts the pixels that are not close to white, out of 300 * 80 = 24000.
    int Ink() const { return 300 * 80 - canvas.CountNear(kWhite, 8, 0, 0, 300, 80); }

    DrawingCanvas canvas;
    ComPointer<IDWriteFactory> write;
    ComPointer<IDWriteTextFormat> format;
    ComPointer<TextRenderTarget> renderer;
};

TEST_F(TextRenderTargetTest, EachRangeIsDrawnInTheColourOfItsEffect) {
    // The half-transparent row mixes with white: green and blue become 255 * (1 - 128 / 255) =
    // 127, or 0x7F, while red stays 255, giving 0xFFFF7F7F.
    struct Case {
        const char* name;
        UINT32 effect; // 0: no effect on the range
        UINT32 solid;  // colour of fully covered glyph pixels over white
        bool drawn;
    } cases[] = {
        {"opaque red", 0xFFFF0000, 0xFFFF0000, true},
        {"red at alpha 128", 0x80FF0000, 0xFFFF7F7F, true},
        {"opaque blue", 0xFF0000FF, 0xFF0000FF, true},
        {"no effect", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = Layout(L"MMMMMM");
        // Zero means that no effect is set at all, not a transparent one. The temporary effect may
        // go out of scope after the call because the layout holds its own reference.
        if (c.effect)
            layout->SetDrawingEffect(static_cast<IUnknown*>(Effect(c.effect).Get()), {0, 6});
        Draw(layout);
        if (c.drawn) {
            EXPECT_GT(canvas.CountNear(c.solid, 24, 0, 0, 300, 80), 30) << "glyph pixels of the range colour";
            // Ink in a default black, instead of the effect's colour, would show up here;
            // antialiased edges blend towards white and do not come near black.
            EXPECT_EQ(canvas.CountNear(0xFF000000, 60, 0, 0, 300, 80), 0) << "no black ink";
        } else {
            EXPECT_EQ(Ink(), 0) << "a range without an effect is not drawn";
        }
    }
}

TEST_F(TextRenderTargetTest, UnderlinesTakeTheColourOfTheirRun) {
    auto plain = Layout(L"ii");
    plain->SetDrawingEffect(static_cast<IUnknown*>(Effect(0xFF0000FF).Get()), {0, 2});
    Draw(plain);
    // The dots and stems of the letters are blue too, so their count is the baseline that the
    // underlined version must exceed.
    const int withoutUnderline = canvas.CountNear(0xFF0000FF, 24, 0, 0, 300, 80);

    auto underlined = Layout(L"ii");
    underlined->SetDrawingEffect(static_cast<IUnknown*>(Effect(0xFF0000FF).Get()), {0, 2});
    underlined->SetUnderline(TRUE, {0, 2});
    Draw(underlined);
    EXPECT_GT(canvas.CountNear(0xFF0000FF, 24, 0, 0, 300, 80), withoutUnderline + 10);
    // An underline drawn in black would be caught here.
    EXPECT_EQ(canvas.CountNear(0xFF000000, 60, 0, 0, 300, 80), 0);
}

TEST_F(TextRenderTargetTest, AWicSourceIsConvertedOnceAndEmptyRectanglesDrawNothing) {
    ComPointer<IWICImagingFactory> wic;
    ASSERT_EQ(GetWicFactory(wic.ReleaseAndGetAddressOf()), S_OK);
    // Sixteen pixels make a 4 × 4 image: 4 * 4 = 16 bytes a row, 64 in all. The colour is opaque,
    // so its premultiplied and plain values are the same.
    std::vector<UINT32> pixels(16, 0xFFFF00FF);
    ComPointer<IWICBitmap> source;
    ASSERT_EQ(wic->CreateBitmapFromMemory(4, 4, GUID_WICPixelFormat32bppPBGRA, 16, 64,
                                          reinterpret_cast<BYTE*>(pixels.data()), source.ReleaseAndGetAddressOf()),
              S_OK);
    const D2D1_RECT_F whole = D2D1::RectF(0, 0, 4, 4);
    // Left equals right, so the rectangle has no width although it is 2 high; one zero dimension
    // is enough to make it empty.
    const D2D1_RECT_F empty = D2D1::RectF(2, 2, 2, 4);

    ASSERT_EQ(canvas.Fill(kWhite), S_OK);
    ASSERT_EQ(renderer->BeginDraw(), S_OK);
    // The three draws fail for different reasons: an empty destination, an empty source area and a
    // null source rectangle. Each must return before the bitmap is converted.
    renderer->DrawBitmapSource(source, &whole, empty);
    renderer->DrawBitmapSource(source, &empty, D2D1::RectF(10, 10, 50, 50));
    renderer->DrawBitmapSource(source, nullptr, D2D1::RectF(10, 10, 50, 50));
    EXPECT_EQ(renderer->CachedBitmapCount(), 0u) << "nothing converted for a draw that cannot happen";
    renderer->DrawBitmapSource(source, &whole, D2D1::RectF(10, 10, 50, 50));
    // The same source is drawn to a second place, so it must reuse the bitmap made by the line
    // above; the count of 1 below shows that it does.
    renderer->DrawBitmapSource(source, &whole, D2D1::RectF(60, 10, 100, 50));
    ASSERT_EQ(renderer->EndDraw(), S_OK);
    EXPECT_EQ(renderer->CachedBitmapCount(), 1u);
    // Checks the centres of both squares, then x = 55 in the gap between 50 and 60, which must
    // still be white.
    EXPECT_TRUE(ColorNear(canvas.Pixel(30, 30), 0xFFFF00FF, 8));
    EXPECT_TRUE(ColorNear(canvas.Pixel(80, 30), 0xFFFF00FF, 8));
    EXPECT_TRUE(ColorNear(canvas.Pixel(55, 30), kWhite, 8));
}

TEST_F(TextRenderTargetTest, AnswersOnlyItsOwnIdentifierAndTheTextRenderer) {
    ComPointer<IDWriteTextRenderer> textRenderer;
    EXPECT_EQ(renderer->QueryInterface(__uuidof(IDWriteTextRenderer),
                                       reinterpret_cast<void**>(textRenderer.ReleaseAndGetAddressOf())),
              S_OK);
    ComPointer<RenderTarget> self;
    EXPECT_EQ(renderer->QueryInterface(__uuidof(RenderTarget), reinterpret_cast<void**>(self.ReleaseAndGetAddressOf())),
              S_OK);
    // Both pointers are brought to the same base type before comparing, since one object can have
    // different addresses for different bases.
    EXPECT_EQ(static_cast<RenderTarget*>(self.Get()), static_cast<RenderTarget*>(renderer.Get()));
    ComPointer<IUnknown> other;
    EXPECT_EQ(
        renderer->QueryInterface(__uuidof(ID2D1Resource), reinterpret_cast<void**>(other.ReleaseAndGetAddressOf())),
        E_NOINTERFACE);
    // An object that is not a drawing effect gives null, so a foreign effect on a range is not
    // read as a colour.
    EXPECT_EQ(DrawingEffect::FromUnknown(textRenderer), nullptr) << "only our effects give a colour";
}

} // namespace

namespace {

// A text target whose next frame reports the target as lost.
class LosingTextTarget : public TextRenderTarget {
public:
    LosingTextTarget(ID2D1Factory* d2d, IDWriteFactory* write, ID2D1RenderTarget* target, HWND window)
        : TextRenderTarget(d2d, write, target, window) {
        // The object is built directly with new rather than through CreateTextRenderTarget, so the
        // brush is created here.
        CreateBrush();
    }
    // Applies to one frame only; EndDrawOnTarget clears it when it reports the loss.
    bool loseNextFrame = false;

protected:
    HRESULT EndDrawOnTarget() override {
        // The real frame is ended first, so the target's BeginDraw is matched; only then is the
        // result replaced by the loss code.
        HRESULT hr = TextRenderTarget::EndDrawOnTarget();
        if (loseNextFrame) {
            loseNextFrame = false;
            return D2DERR_RECREATE_TARGET;
        }
        return hr;
    }
};

TEST_F(TextRenderTargetTest, ALostTargetIsRecreatedForTheWindowAndSourcesConvertedAgain) {
    HWND window = CreateWindowExW(0, L"STATIC", L"text", WS_POPUP, 0, 0, 120, 90, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(window);
    // Drawing starts on the canvas's target; the window is passed so that a new target can be made
    // for it after the loss.
    ComPointer<LosingTextTarget> losing(new LosingTextTarget(canvas.Factory(), write, canvas.Target(), window));
    ComPointer<IWICImagingFactory> wic;
    ASSERT_EQ(GetWicFactory(wic.ReleaseAndGetAddressOf()), S_OK);
    // Opaque green in a 4 × 4 image, which gives the cache one bitmap to lose.
    std::vector<UINT32> pixels(16, 0xFF00FF00);
    ComPointer<IWICBitmap> source;
    ASSERT_EQ(wic->CreateBitmapFromMemory(4, 4, GUID_WICPixelFormat32bppPBGRA, 16, 64,
                                          reinterpret_cast<BYTE*>(pixels.data()), source.ReleaseAndGetAddressOf()),
              S_OK);
    const D2D1_RECT_F whole = D2D1::RectF(0, 0, 4, 4);

    ASSERT_EQ(losing->BeginDraw(), S_OK);
    losing->DrawBitmapSource(source, &whole, D2D1::RectF(10, 10, 50, 50));
    EXPECT_EQ(losing->CachedBitmapCount(), 1u);
    // Set after the draw and just before EndDraw, so the loss hits a frame that already has a
    // converted bitmap.
    losing->loseNextFrame = true;
    // The loss is handled inside EndDraw, so the caller sees success rather than
    // D2DERR_RECREATE_TARGET.
    EXPECT_EQ(losing->EndDraw(), S_OK) << "the window's own target was made";
    // A Direct2D bitmap belongs to the target that made it, so the cache must be emptied together
    // with the old target.
    EXPECT_EQ(losing->CachedBitmapCount(), 0u) << "bitmaps of the lost target are gone";

    // The flag is already cleared, so this frame ends normally, and the same WIC source has to be
    // converted again.
    ASSERT_EQ(losing->BeginDraw(), S_OK);
    losing->DrawBitmapSource(source, &whole, D2D1::RectF(10, 10, 50, 50));
    EXPECT_EQ(losing->EndDraw(), S_OK);
    EXPECT_EQ(losing->CachedBitmapCount(), 1u) << "converted again for the new target";
    // The renderer is released before its window is destroyed, since its new target draws into
    // that window.
    losing = nullptr;
    DestroyWindow(window);
}

} // namespace
