// The text label in a parent window: transient messages that expire on their own timers, and
// long messages fitted into two lines.

#include <gtest/gtest.h>

#include "foundation/Text.h"
#include "tests/support/WidgetFixture.h"

using TestSupport::PumpMessagesUntil;

namespace {

class TextTest : public TestSupport::WidgetFixture {};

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

    // Half-way, the first label shows a new message: its three seconds start again.
    TestSupport::PumpMessagesFor(1500);
    ASSERT_HRESULT_SUCCEEDED(a->ShowMessage(L"first again", 1));
    const ULONGLONG restarted = GetTickCount64();

    // The second label expires after its own three ticks, undisturbed by the first's timer.
    ASSERT_TRUE(PumpMessagesUntil([&] { return !second.object->IsMessageShown(); }, 6000))
        << "the second message never expired";
    const ULONGLONG secondGone = GetTickCount64() - start;
    EXPECT_GE(secondGone, 2900u);
    EXPECT_TRUE(first.object->IsMessageShown()) << "the restarted message expired with the other label's";

    ASSERT_TRUE(PumpMessagesUntil([&] { return !first.object->IsMessageShown(); }, 6000))
        << "the first message never expired";
    EXPECT_GE(GetTickCount64() - restarted, 2900u);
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
