// The bottom-right bar: the pen settings it starts from, its commands, and the colour dialog
// with opacity driven from a helper thread; the full-view bar; the bottom bar's stored volume.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cmath>

#include "BarHost.h"
#include "app/ColorDialog.h"
#include "app/CommandCodes.h"
#include "app/IWindowBar.h"
#include "app/WindowBottomBar.h"
#include "app/WindowBottomRBar.h"
#include "app/WindowFullScreen.h"
#include "foundation/ISlider.h"
#include "foundation/Settings.h"
#include "tests/support/ModalDialogDriver.h"

using namespace BarTesting;
using P = std::pair<WORD, WORD>;
using TestSupport::ModalDialogDriver;
using TestSupport::PressButton;

namespace {

// Client coordinates of the bar, which itself sits at x 650 of the host: kWidth is at 733 there.
constexpr int kY = 25, kWidth = 83, kLine = 191, kFill = 254, kFont = 312;

bool Near(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b) {
    // Smaller than one step of an 8-bit channel (1/255, about 0.0039), so it absorbs rounding but
    // still tells 128/255 from 127/255.
    const float e = 0.003f;
    return std::fabs(a.r - b.r) < e && std::fabs(a.g - b.g) < e && std::fabs(a.b - b.b) < e && std::fabs(a.a - b.a) < e;
}

std::string Describe(const D2D1_COLOR_F& c) {
    return testing::PrintToString(std::vector<float>{c.r, c.g, c.b, c.a});
}

class BottomRightBarTest : public BarFixture {
protected:
    Bar Make() { return AddBar<WindowBottomRBar>(650, 590, 350, 50); }
    // Valid only for a bar from Make above, as the cast is unchecked. The pointer is borrowed from
    // the bar's handler.
    static WindowBottomRBar* Object(const Bar& bar) {
        return static_cast<WindowBottomRBar*>(
            static_cast<Vesko::WindowApiHelpers::WindowMessageHandler*>(bar.handler.Get()));
    }
};

} // namespace

TEST_F(BottomRightBarTest, PenStartsFromTheStoredSettings) {
    const D2D1_COLOR_F blue = {0, 0, 1, 1}, pink = {1, 182 / 255.0f, 193 / 255.0f, 1}, black = {0, 0, 0, 1};
    // A missing width gives 15, and stored ones are held within 1 to 50: 0 becomes 1 and 1000
    // becomes 50. The line colour keeps alpha in its lowest byte and blue in its highest, so 255
    // is opaque black and 0xFF0000FF opaque blue.
    struct Case {
        DWORD width, line; // 0xFFFFFFFF: not stored
        int slider;
        D2D1_COLOR_F lineColor, fillColor;
    } cases[] = {
        {0xFFFFFFFF, 0xFFFFFFFF, 15, blue, pink},
        {30, 255, 30, black, pink}, // alpha 255, colour bytes 0
        {0, 0xFF0000FF, 1, {0, 0, 1, 1}, pink},
        {1000, 0xFFFFFFFF, 50, blue, pink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", line " << c.line);
        const std::wstring key = GetSettingsKeyPath();
        // Both values are removed first, because the cases share one settings key and a row marked
        // "not stored" would otherwise find the values of the row before.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"StrokeWidth");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"LineColor");
        if (c.width != 0xFFFFFFFF)
            StoreSetting(L"StrokeWidth", c.width);
        if (c.line != 0xFFFFFFFF)
            StoreSetting(L"LineColor", c.line);
        // The settings have to be in place by now, since the pen is expected to hold them as soon
        // as the bar is made.
        Bar bar = Make();
        EXPECT_TRUE(Near(c.lineColor, Object(bar)->LineColor())) << Describe(Object(bar)->LineColor());
        EXPECT_TRUE(Near(c.fillColor, Object(bar)->FillColor())) << Describe(Object(bar)->FillColor());
        ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
        ComPointer<ISlider> slider;
        int value = -1;
        ASSERT_NE(nullptr, bar.WidgetAt(kWidth, kY));
        bar.WidgetAt(kWidth, kY)->GetMessageHandler(handler.ReleaseAndGetAddressOf());
        ASSERT_HRESULT_SUCCEEDED(QuerySlider(handler, slider.ReleaseAndGetAddressOf()));
        slider->GetValue(&value);
        EXPECT_EQ(c.slider, value);
    }
}

TEST_F(BottomRightBarTest, FontAndWidthSendTheirCommands) {
    Bar bar = Make();
    Click(bar, kFont, kY);
    // Report pumps messages before it returns, so the posted width 30 reaches the host before 31
    // is reported and the order below holds.
    Report(bar, kWidth, kY, MAKEWPARAM(2, 30)); // posted, while dragging
    Report(bar, kWidth, kY, MAKEWPARAM(1, 31));
    Pump();
    EXPECT_EQ((std::vector<P>{P(ToolbarCommand::TextFont, 0), P(ToolbarCommand::StrokeWidth, 30),
                              P(ToolbarCommand::StrokeWidth, 31)}),
              m_host->Codes());
}

TEST_F(BottomRightBarTest, ColourAndTypedOpacityChosenInTheDialogAreKeptAndSent) {
    Bar bar = Make();
    bool opacityShown = false;
    // Must exist before the click: Click does not return while the dialog is open, so something
    // else has to fill it in and close it.
    ModalDialogDriver driver([&](HWND dialog) {
        // The dialog opens on the line colour's opacity (blue, fully opaque).
        opacityShown = TestSupport::WindowText(GetDlgItem(dialog, ColorDialog::kOpacityEditId)) == L"255";
        SetDlgItemTextW(dialog, ColorDialog::kRedEditId, L"255");
        SetDlgItemTextW(dialog, ColorDialog::kGreenEditId, L"0");
        SetDlgItemTextW(dialog, ColorDialog::kBlueEditId, L"0");
        SetDlgItemTextW(dialog, ColorDialog::kOpacityEditId, L"128");
        PressButton(dialog, IDOK);
    });
    Click(bar, kLine, kY);
    // The lambda writes the test's locals on the other thread; they may be read only after this.
    driver.Join();
    ASSERT_TRUE(driver.Found()) << "no colour dialog appeared";
    EXPECT_TRUE(opacityShown);
    const D2D1_COLOR_F chosen = {1, 0, 0, 128 / 255.0f};
    EXPECT_TRUE(Near(chosen, Object(bar)->LineColor())) << Describe(Object(bar)->LineColor());
    ASSERT_FALSE(m_host->Commands().empty());
    // Typing into the boxes can send previews first, so only the last command has to carry the
    // final colour, with an alpha of 128/255 or about 0.502.
    const Command& last = m_host->Commands().back();
    EXPECT_EQ(ToolbarCommand::LineColor, last.code);
    EXPECT_TRUE(Near(chosen, last.color)) << Describe(last.color);
}

TEST_F(BottomRightBarTest, CancelPutsBackTheColourFromBeforeTheLivePreview) {
    Bar bar = Make();
    // Read before the dialog opens, because the preview changes the bar's own colour too.
    const D2D1_COLOR_F before = Object(bar)->FillColor();
    ModalDialogDriver driver([&](HWND dialog) {
        // Dragging the opacity trackbar previews at once.
        HWND trackbar = GetDlgItem(dialog, ColorDialog::kOpacityTrackbarId);
        // The trackbar position is the high word, so the preview should have an alpha of 100/255,
        // about 0.392. The message is sent, not posted, so it has been handled before Cancel is
        // pressed.
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 100), reinterpret_cast<LPARAM>(trackbar));
        PressButton(dialog, IDCANCEL);
    });
    Click(bar, kFill, kY);
    driver.Join();
    ASSERT_TRUE(driver.Found()) << "no colour dialog appeared";
    bool previewed = false;
    // The preview may stand anywhere in the list, so the whole of it is searched.
    for (const Command& c : m_host->Commands())
        previewed |= c.code == ToolbarCommand::FillColor && std::fabs(c.color.a - 100 / 255.0f) < 0.003f;
    EXPECT_TRUE(previewed);
    ASSERT_FALSE(m_host->Commands().empty());
    // Cancelling has to tell the host as well: the last command carries the old colour, otherwise
    // the host would stay with the preview.
    EXPECT_EQ(ToolbarCommand::FillColor, m_host->Commands().back().code);
    EXPECT_TRUE(Near(before, m_host->Commands().back().color)) << Describe(m_host->Commands().back().color);
    EXPECT_TRUE(Near(before, Object(bar)->FillColor()));
}

TEST_F(BottomRightBarTest, OpacityTypedAbove255IsClampedInTheBox) {
    Bar bar = Make();
    std::wstring shown;
    ModalDialogDriver driver([&](HWND dialog) {
        SetDlgItemTextW(dialog, ColorDialog::kOpacityEditId, L"300");
        // Setting the text returns only after the box has handled it, so the clamped value can be
        // read at once, before OK is pressed.
        shown = TestSupport::WindowText(GetDlgItem(dialog, ColorDialog::kOpacityEditId));
        PressButton(dialog, IDOK);
    });
    Click(bar, kLine, kY);
    driver.Join();
    ASSERT_TRUE(driver.Found());
    EXPECT_EQ(L"255", shown);
    EXPECT_NEAR(1.0f, Object(bar)->LineColor().a, 0.003f);
}

TEST_F(BarFixture, FullViewButtonTogglesItsOwnFlag) {
    Bar bar = AddBar<WindowFullScreen>(890, 60, 50, 50);
    // A new bar's first click sends 0, the next 1, and then 0 again. The flag turns with the click
    // alone, as no event comes back from the host.
    for (WORD expected : {0, 1, 0}) {
        m_host->Clear();
        Click(bar, 25, 25);
        EXPECT_EQ(std::vector<P>{P(ToolbarCommand::FullView, expected)}, m_host->Codes());
    }
    ComPointer<IWindowBar> modes = bar.As<IWindowBar>();
    ASSERT_TRUE(modes);
    // A mode change is accepted but must not hide the button.
    EXPECT_EQ(S_OK, modes->SetMode(2));
    EXPECT_NE(nullptr, bar.WidgetAt(25, 25));
}

TEST_F(BottomRightBarTest, BottomBarResendsTheStoredVolumeForAnOpenedFile) {
    // The row without a stored value has to come first, since nothing deletes the value between
    // rows. It expects the default of 50; 80 passes unchanged and 5000 is cut to 100.
    struct Case {
        bool stored;
        DWORD value;
        LPARAM expected;
    } cases[] = {{false, 0, 50}, {true, 80, 80}, {true, 5000, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " " << c.value);
        if (c.stored)
            StoreSetting(L"VolumeValue", c.value);
        Bar bar = AddBar<WindowBottomBar>(0, 590, 650, 50);
        m_host->Clear();
        TextEvent(bar, EngineNotification::PlaybackDuration, L"00:00:10");
        // Exactly one command is allowed, and the assertion also guards the two index accesses
        // below.
        ASSERT_EQ(1u, m_host->Commands().size());
        EXPECT_EQ(ToolbarCommand::Volume, m_host->Commands()[0].code);
        EXPECT_EQ(c.expected, m_host->Commands()[0].lParam);
    }
}
