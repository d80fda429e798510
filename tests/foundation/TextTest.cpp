// The text label in a parent window: transient messages that expire on their own timers, and
// long messages fitted into two lines.

#include <gtest/gtest.h>

#include <set>

#include "foundation/Text.h"
#include "tests/support/WidgetFixture.h"

using TestSupport::PumpMessagesUntil;

namespace {

class TextTest : public TestSupport::WidgetFixture {};

// Pumps this thread's messages until two thread timers with a procedure, the two labels'
// message timers, have each ticked at least once; false after a minute.
bool PumpUntilTwoLabelsTicked() {
    std::set<WPARAM> ticked;
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (GetTickCount64() < deadline) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER && !msg.hwnd && msg.lParam)
                ticked.insert(msg.wParam);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (ticked.size() >= 2)
                return true;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    return false;
}

} // namespace

TEST_F(TextTest, MessagesExpireOnTheirOwnTimersAndANewMessageRestartsTheCount) {
    auto first = Add<Text>(0, 0, 300, 40);
    auto second = Add<Text>(0, 50, 300, 40);
    ComPointer<IText> a;
    ComPointer<IText> b;
    ASSERT_HRESULT_SUCCEEDED(QueryText(first.handler, a.ReleaseAndGetAddressOf()));
    ASSERT_HRESULT_SUCCEEDED(QueryText(second.handler, b.ReleaseAndGetAddressOf()));

    const ULONGLONG start = GetTickCount64();
    ASSERT_HRESULT_SUCCEEDED(a->ShowMessage(L"first", 1));
    ASSERT_HRESULT_SUCCEEDED(b->ShowMessage(L"second", 1));
    EXPECT_TRUE(first.object->IsMessageShown());
    EXPECT_TRUE(second.object->IsMessageShown());

    // Once both labels have counted a tick, the first shows a new message: its three ticks
    // start again, while the second has two left.
    ASSERT_TRUE(PumpUntilTwoLabelsTicked()) << "the labels' timers did not tick";
    ASSERT_TRUE(first.object->IsMessageShown());
    ASSERT_TRUE(second.object->IsMessageShown());
    ASSERT_HRESULT_SUCCEEDED(a->ShowMessage(L"first again", 1));
    const ULONGLONG restarted = GetTickCount64();

    // The second label expires after its own three ticks, undisturbed by the first's timer.
    ASSERT_TRUE(PumpMessagesUntil([&] { return !second.object->IsMessageShown(); }, 60000))
        << "the second message never expired";
    EXPECT_GE(GetTickCount64() - start, 2900u) << "the second message expired before its three seconds";
    EXPECT_TRUE(first.object->IsMessageShown()) << "the restarted message expired with the other label's";

    ASSERT_TRUE(PumpMessagesUntil([&] { return !first.object->IsMessageShown(); }, 60000))
        << "the first message never expired";
    EXPECT_GE(GetTickCount64() - restarted, 2900u) << "the restarted message expired before its three seconds";
    // Both labels are empty again and draw their background only.
    EXPECT_HRESULT_SUCCEEDED(a->Draw());
    EXPECT_HRESULT_SUCCEEDED(b->Draw());
}

TEST_F(TextTest, LongMessagesAreFittedIntoTwoLines) {
    auto label = Add<Text>(0, 0, 160, 40);
    ComPointer<IText> text;
    ASSERT_HRESULT_SUCCEEDED(QueryText(label.handler, text.ReleaseAndGetAddressOf()));

    // One or two lines are shown as given.
    ASSERT_HRESULT_SUCCEEDED(text->ShowMessage(L"Saved\nSnapshot", 2));
    EXPECT_EQ(L"Saved\nSnapshot", label.object->CurrentText());

    // A description that wraps is cut to the length of the second line, with "...".
    const std::wstring head = L"Tip\n";
    const std::wstring tail = L"Press and hold the zoom buttons to enlarge the live picture step by step";
    ASSERT_HRESULT_SUCCEEDED(text->ShowMessage(head + tail, 2));
    const std::wstring shown = label.object->CurrentText();
    ASSERT_GT(shown.size(), head.size() + 3);
    EXPECT_EQ(head, shown.substr(0, head.size()));
    EXPECT_EQ(L"...", shown.substr(shown.size() - 3));
    const std::wstring kept = shown.substr(head.size(), shown.size() - head.size() - 3);
    EXPECT_LT(kept.size(), tail.size());
    EXPECT_EQ(tail.substr(0, kept.size()), kept);
}

TEST_F(TextTest, TextAndMessagesBeforeTheWindowAreKeptOrRefused) {
    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
    ASSERT_HRESULT_SUCCEEDED(SharedObject<Text>::Create(handler.ReleaseAndGetAddressOf()));
    ComPointer<IText> text;
    ASSERT_HRESULT_SUCCEEDED(QueryText(handler, text.ReleaseAndGetAddressOf()));
    // Without a render target: the text is stored for later, a message is refused.
    EXPECT_EQ(E_FAIL, text->SetText(L"00:00:00"));
    EXPECT_EQ(E_FAIL, text->ShowMessage(L"lost", 1));
    Text* object = static_cast<Text*>(static_cast<Vesko::WindowApiHelpers::WindowMessageHandler*>(handler.Get()));
    EXPECT_FALSE(object->IsMessageShown());

    ComPointer<Vesko::WindowApiHelpers::IWindow> window;
    ASSERT_HRESULT_SUCCEEDED(m_parent->AddChild(0, 0, 200, 40, handler, &window));
    ASSERT_TRUE(PumpMessagesUntil([object] { return object->IsReady(); }, kReadyTimeoutMs));
    EXPECT_EQ(L"00:00:00", object->CurrentText());
}
