// The canvas-size drop-down as the bottom bar creates it: a child dialog reporting selections.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/DrawingSizeDialogHandler.h"
#include "foundation/IWindowFactory.h"
#include "tests/support/RecordingHandler.h"

namespace {

using namespace Vesko::WindowApiHelpers;
using TestSupport::RecordingHandler;

// Drives the canvas-size dialog through real windows and checks what it tells its parent. SetUp
// builds a chain in which each step needs the one before: the factory, a parent window with a
// recording handler, the dialog handler, and the child dialog with its combo box. Pick imitates a
// user choice, the dialog handler turns it into a command for the parent, and the recorder keeps
// it as text to compare with Report. SendMessageW returns only after the message is handled, so no
// message loop is needed. The last test uses the handler without a window.
class DrawingSizeDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_HRESULT_SUCCEEDED(GetSharedWindowFactory(m_factory.ReleaseAndGetAddressOf()));
        ASSERT_HRESULT_SUCCEEDED(RecordingHandler::Make(m_parentHandler.ReleaseAndGetAddressOf()));
        ASSERT_HRESULT_SUCCEEDED(
            m_factory->Create(0, 0, 300, 200, m_parentHandler, nullptr, m_parent.ReleaseAndGetAddressOf()));
        ASSERT_HRESULT_SUCCEEDED(SharedObject<DrawingSizeDialogHandler>::Create(m_handler.ReleaseAndGetAddressOf()));
        ASSERT_HRESULT_SUCCEEDED(
            m_factory->CreateChildDialog(kDrawingSizeDialogId, m_handler, m_parent, m_dialog.ReleaseAndGetAddressOf()));
        ASSERT_HRESULT_SUCCEEDED(m_dialog->GetWindowHandle(&m_dialogHandle));
        m_combo = GetDlgItem(m_dialogHandle, kDrawingSizeComboId);
        ASSERT_NE(m_combo, nullptr);
        // Drops whatever the parent received while the windows were being created, so the tests
        // see only the calls they cause.
        m_parentHandler->Clear();
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped halfway, so the parent or its handle may be
        // missing. Destroying the parent window destroys the child dialog with it.
        HWND parent = nullptr;
        if (m_parent && SUCCEEDED(m_parent->GetWindowHandle(&parent)) && parent)
            DestroyWindow(parent);
    }

    // The user picks entry `index`: the combo box changes and tells its dialog.
    void Pick(int index) {
        // Setting the selection from code does not raise CBN_SELCHANGE, so the notification is
        // sent by hand afterwards.
        SendMessageW(m_combo, CB_SETCURSEL, index, 0);
        SendMessageW(m_dialogHandle, WM_COMMAND, MAKEWPARAM(kDrawingSizeComboId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(m_combo));
    }

    std::string Report(int index) const {
        IWindow* dialog = m_dialog.Get();
        // The low word is 107 and the high word is the entry index, so index 1 gives 65536 + 107 =
        // 65643. The second argument is the address of the dialog's IWindow, by which the parent
        // can tell the sender.
        return "OnCommand(" + std::to_string(static_cast<unsigned long long>(MAKEWPARAM(107, index))) + "," +
               std::to_string(reinterpret_cast<long long>(dialog)) + ")";
    }

    ComPointer<IWindowFactory> m_factory;
    ComPointer<RecordingHandler> m_parentHandler;
    ComPointer<IWindow> m_parent;
    ComPointer<IWindowMessageHandler> m_handler;
    ComPointer<IWindow> m_dialog;
    HWND m_dialogHandle = nullptr;
    HWND m_combo = nullptr;
};

TEST_F(DrawingSizeDialogTest, OffersBothRatiosWithTheFirstSelected) {
    ASSERT_EQ(SendMessageW(m_combo, CB_GETCOUNT, 0, 0), 2);
    wchar_t text[16] = {};
    // CB_GETLBTEXT is given no buffer size, so the array must be large enough for the longest
    // entry and its terminator.
    SendMessageW(m_combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"16:9");
    SendMessageW(m_combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"4:3");
    EXPECT_EQ(SendMessageW(m_combo, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(DrawingSizeDialogTest, ReportsEverySelectionToTheParent) {
    Pick(1);
    Pick(1); // the entry already selected is reported again
    Pick(0);
    std::vector<std::string> expected = {Report(1), Report(1), Report(0)};
    EXPECT_EQ(m_parentHandler->Calls(), expected);

    // Other commands and a cleared selection report nothing.
    m_parentHandler->Clear();
    // An index of -1 clears the selection, so the change notification that follows has no entry to
    // report.
    SendMessageW(m_combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageW(m_dialogHandle, WM_COMMAND, MAKEWPARAM(kDrawingSizeComboId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(m_combo));
    // Same control but a different notification code: opening the list is not a selection.
    SendMessageW(m_dialogHandle, WM_COMMAND, MAKEWPARAM(kDrawingSizeComboId, CBN_DROPDOWN),
                 reinterpret_cast<LPARAM>(m_combo));
    EXPECT_TRUE(m_parentHandler->Calls().empty());
}

TEST(DrawingSizeDialogHandler, WithoutAWindowCommandsFailAndTheOwnerIsHeldUntilReleased) {
    ComPointer<IWindowLayoutChild> child;
    ASSERT_HRESULT_SUCCEEDED(SharedObject<DrawingSizeDialogHandler>::Create(child.ReleaseAndGetAddressOf()));
    ComPointer<IWindowMessageHandler> handler;
    ASSERT_HRESULT_SUCCEEDED(child->QueryInterface(__uuidof(IWindowMessageHandler),
                                                   reinterpret_cast<void**>(handler.ReleaseAndGetAddressOf())));
    // No dialog was created for this handler, so the command must return an error even though its
    // control and notification code are valid.
    EXPECT_EQ(handler->OnCommand(MAKEWPARAM(kDrawingSizeComboId, CBN_SELCHANGE), 0), E_FAIL);

    ComPointer<RecordingHandler> owner;
    ASSERT_HRESULT_SUCCEEDED(RecordingHandler::Make(owner.ReleaseAndGetAddressOf()));
    // AddRef returns the new count, so subtracting 1 gives the count before the call; the Release
    // that follows restores it.
    ULONG before = owner->AddRef() - 1;
    owner->Release();
    EXPECT_HRESULT_SUCCEEDED(child->SetOwner(static_cast<IWindowMessageHandler*>(owner.Get())));
    // The handler holds exactly one reference to its owner until ReleaseOwner gives it back. An
    // owner that also holds the handler would otherwise form a cycle that keeps both alive.
    EXPECT_EQ(owner->AddRef() - 1, before + 1);
    owner->Release();
    EXPECT_HRESULT_SUCCEEDED(child->ReleaseOwner());
    EXPECT_EQ(owner->AddRef() - 1, before);
    owner->Release();
}

} // namespace
