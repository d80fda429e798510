// The program's message box, driven from a helper thread.

#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/Localization.h"
#include "foundation/MessageBoxDialog.h"
#include "tests/support/ModalDialogDriver.h"

namespace {

using TestSupport::ModalDialogDriver;
using TestSupport::PressButton;
using TestSupport::WindowText;

// What the driver saw of the box before pressing its button.
struct Seen {
    std::wstring text, ok, cancel;
    bool cancelVisible = false;
    RECT rect = {};
};

// Runs while the box is still open, since its controls are gone once a button has closed it.
Seen Look(HWND dialog) {
    Seen seen;
    seen.text = WindowText(GetDlgItem(dialog, kMessageBoxTextId));
    seen.ok = WindowText(GetDlgItem(dialog, IDOK));
    seen.cancel = WindowText(GetDlgItem(dialog, IDCANCEL));
    // IsWindowVisible also demands visible parents, so true means that the box itself is on screen
    // too.
    seen.cancelVisible = IsWindowVisible(GetDlgItem(dialog, IDCANCEL)) != FALSE;
    // The move is asynchronous: wait (bounded) until it has happened.
    for (int i = 0; i < 50; ++i) {
        // At most 50 rounds with 20 ms pauses, about a second. If the box never arrives, the last
        // rectangle read is returned and the caller's comparison fails.
        GetWindowRect(dialog, &seen.rect);
        POINT want = MessageBoxPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        if (seen.rect.left == want.x && seen.rect.top == want.y)
            break;
        Sleep(20);
    }
    return seen;
}

class MessageBoxDialogTest : public ::testing::Test {
protected:
    // Swaps in texts that differ from the English ones, so a button with a fixed caption would be
    // noticed. The old texts are kept because the Localization instance is shared by the whole
    // process.
    void SetUp() override {
        m_yes = GetLocalizedString(L"Yes");
        m_no = GetLocalizedString(L"No");
        Localization::Instance().SetString(L"Yes", L"Oui");
        Localization::Instance().SetString(L"No", L"Non");
    }
    void TearDown() override {
        Localization::Instance().SetString(L"Yes", m_yes);
        Localization::Instance().SetString(L"No", m_no);
    }
    std::wstring m_yes, m_no;
};

TEST_F(MessageBoxDialogTest, QuestionModeReturnsTheButtonPressed) {
    struct Case {
        int button;
        int expected;
    } cases[] = {{IDOK, IDOK}, {IDCANCEL, IDCANCEL}};
    for (const Case& c : cases) {
        Seen seen;
        // The driver has to exist before the box opens, because ShowMessageBox blocks this thread
        // until a button is pressed.
        ModalDialogDriver driver([&](HWND dialog) {
            seen = Look(dialog);
            PressButton(dialog, c.button);
        });
        int result = ShowMessageBox(nullptr, L"Will you stop recording ?", 0);
        // seen is filled on the helper thread; joining first makes it complete before it is read
        // here.
        driver.Join();
        ASSERT_TRUE(driver.Found()) << "no message box appeared";
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(seen.text, L"Will you stop recording ?");
        EXPECT_EQ(seen.ok, L"Oui");
        EXPECT_EQ(seen.cancel, L"Non");
        EXPECT_TRUE(seen.cancelVisible);
        POINT want = MessageBoxPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        EXPECT_EQ(seen.rect.left, want.x);
        EXPECT_EQ(seen.rect.top, want.y);
    }
}

TEST_F(MessageBoxDialogTest, OkOnlyModeHasOneOkButton) {
    Seen seen;
    ModalDialogDriver driver([&](HWND dialog) {
        seen = Look(dialog);
        PressButton(dialog, IDOK);
    });
    int result = ShowMessageBox(nullptr, L"Recording Stopped", 1);
    driver.Join();
    ASSERT_TRUE(driver.Found()) << "no message box appeared";
    EXPECT_EQ(result, IDOK);
    // Not "Oui": with the last argument 1 the button does not take the "Yes" text that question
    // mode shows.
    EXPECT_EQ(seen.ok, L"OK");
    EXPECT_FALSE(seen.cancelVisible);
}

TEST_F(MessageBoxDialogTest, MissingTranslationLeavesTheButtonTextEmpty) {
    // An empty text stands for the missing translation; TearDown puts the old one back.
    Localization::Instance().SetString(L"No", L"");
    Seen seen;
    ModalDialogDriver driver([&](HWND dialog) {
        seen = Look(dialog);
        PressButton(dialog, IDCANCEL);
    });
    // The button is found by its id, so it still works without a caption.
    EXPECT_EQ(ShowMessageBox(nullptr, L"?", 0), IDCANCEL);
    driver.Join();
    EXPECT_EQ(seen.cancel, L"");
}

TEST(MessageBoxPresenter, AFakeAnswersInsteadOfTheDialog) {
    // Static, because only a lambda without captures converts to a plain function pointer, and
    // statics can be used without capturing them.
    static std::wstring seenText;
    static int seenOkOnly = -1;
    MessageBoxPresenter fake = [](HWND, const wchar_t* text, int okOnly) {
        seenText = text;
        seenOkOnly = okOnly;
        return IDCANCEL;
    };
    MessageBoxPresenter before = SetMessageBoxPresenter(fake);
    EXPECT_EQ(before, &ShowMessageBoxDialog);
    EXPECT_EQ(ShowMessageBox(nullptr, L"Device was disconnected", 1), IDCANCEL);
    EXPECT_EQ(seenText, L"Device was disconnected");
    EXPECT_EQ(seenOkOnly, 1);
    // Each call hands back the presenter it replaces. Passing null brings back the dialog, which
    // the second call proves by returning it, and later tests get the real box again.
    EXPECT_EQ(SetMessageBoxPresenter(nullptr), fake);
    EXPECT_EQ(SetMessageBoxPresenter(nullptr), &ShowMessageBoxDialog);
}

TEST(MessageBoxPosition, IsPlacedForA360By160Box) {
    // Centred: (1920 - 360) / 2 = 780 and (1080 - 160) / 2 = 460.
    POINT p = MessageBoxPosition(1920, 1080);
    EXPECT_EQ(p.x, 780);
    EXPECT_EQ(p.y, 460);
    // Odd sizes drop the half: 665 / 2 gives 332 and 609 / 2 gives 304.
    p = MessageBoxPosition(1025, 769);
    EXPECT_EQ(p.x, 332);
    EXPECT_EQ(p.y, 304);
}

} // namespace
