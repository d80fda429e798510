// The button family in a parent window: clicks, press and release, states that take no input,
// and the colours kept in the settings.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/Button.h"
#include "foundation/ColorButton.h"
#include "foundation/Settings.h"
#include "foundation/ZoomButton.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WidgetFixture.h"

using TestSupport::SendMouse;
using Vesko::WindowApiHelpers::IWindow;

namespace {

// Press and release take separate points, so a test can press on a button and let go outside it.
class ButtonTest : public TestSupport::WidgetFixture {
protected:
    // One click (press, release) at the client points given, in pixels.
    void Click(IWindow* window, int x, int y, int releaseX, int releaseY) {
        SendMouse(window, WM_LBUTTONDOWN, x, y);
        SendMouse(window, WM_LBUTTONUP, releaseX, releaseY);
    }
};

// Add takes the widget class as a template argument, which a table row can't carry, so each row
// names a kind and the loop picks the matching call.
enum class Kind { Plain, Color, Zoom };

} // namespace

TEST_F(ButtonTest, ClickIsReportedToTheParentOnlyWhereTheStateTakesInput) {
    // The expected list holds the wParam of each command the parent should get, in order, and an
    // empty list means that no command may arrive. For the zoom button the high word is 3 for the
    // press and 2 for the release. The inert state silences a plain button but not a zoom button,
    // which goes quiet only when disabled.
    struct Case {
        Kind kind;
        int state;
        int releaseX; // 10 is inside the 32-pixel button, 60 outside
        std::vector<WPARAM> expected;
    } cases[] = {
        {Kind::Plain, ButtonStateNormal, 10, {0}},
        {Kind::Plain, ButtonStateSelected, 10, {0}},
        {Kind::Plain, ButtonStatePushedIn, 10, {0}},
        {Kind::Plain, ButtonStateNormal, 60, {}}, // released outside: no click
        {Kind::Plain, ButtonStateDisabled, 10, {}},
        {Kind::Plain, ButtonStateInert, 10, {}},
        {Kind::Color, ButtonStateNormal, 10, {0}},
        {Kind::Color, ButtonStateDisabled, 10, {}},
        // The zoom button reports press and release, wherever the release happens.
        {Kind::Zoom, ButtonStateNormal, 10, {MAKEWPARAM(0, 3), MAKEWPARAM(0, 2)}},
        {Kind::Zoom, ButtonStateNormal, 60, {MAKEWPARAM(0, 3), MAKEWPARAM(0, 2)}},
        {Kind::Zoom, ButtonStateInert, 10, {MAKEWPARAM(0, 3), MAKEWPARAM(0, 2)}},
        {Kind::Zoom, ButtonStateDisabled, 10, {}},
    };
    // Each button gets a place of its own, 32 pixels plus a gap of 4 further right: 4, 40, 76 and
    // so on. The mouse points are relative to the button's client area, so they stay the same for
    // each row.
    int x = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << ", state " << c.state
                                        << ", release at x " << c.releaseX);
        ComPointer<IButton> button;
        ComPointer<IWindow> window;
        if (c.kind == Kind::Plain) {
            auto w = Add<Button>(x, 4, 32, 32);
            QueryButton(w.handler, button.ReleaseAndGetAddressOf());
            window = w.window;
        } else if (c.kind == Kind::Color) {
            auto w = Add<ColorButton>(x, 4, 32, 32);
            QueryButton(w.handler, button.ReleaseAndGetAddressOf());
            window = w.window;
        } else {
            auto w = Add<ZoomButton>(x, 4, 32, 32);
            QueryButton(w.handler, button.ReleaseAndGetAddressOf());
            window = w.window;
        }
        x += 36;
        // Stops the test here if the button interface or the window is absent, because both are
        // dereferenced below.
        ASSERT_TRUE(button && window);
        ASSERT_HRESULT_SUCCEEDED(button->SetState(c.state));
        // Drops whatever the parent recorded while the button was created and its state set, so
        // that the list compared below comes from the click alone.
        m_parent->Clear();

        Click(window, 10, 10, c.releaseX, 10);

        std::vector<WPARAM> seen;
        for (const auto& command : m_parent->Commands()) {
            // The parent tells its widgets apart by this pointer. It has to be the IWindow pointer
            // itself, since another interface of the same object may have a different address.
            EXPECT_EQ(reinterpret_cast<LPARAM>(window.Get()), command.lParam) << "lParam is the widget's IWindow";
            seen.push_back(command.wParam);
        }
        EXPECT_EQ(c.expected, seen);
        // A click only reports and leaves the state as it was: a selected button stays selected
        // and a normal one stays normal. Changing the state is up to whoever receives the command.
        int state = 0;
        button->GetState(&state);
        EXPECT_EQ(c.state, state);
    }
}

namespace {

// LeftButtonHeld takes no arguments, so the test hands it the wanted answer through this global.
// Set it before sending the message that makes the button ask.
bool g_leftButtonHeld = false;
bool LeftButtonHeld() {
    return g_leftButtonHeld;
}

// The zoom buttons read the test's mouse button while this lives, however the test ends.
struct ButtonHeldSourceScope {
    // The replace call returns the source that was in use. It is kept in previous and put back by
    // the destructor, which also runs when a failed ASSERT leaves the test early; otherwise later
    // tests would go on reading the fake button.
    ButtonHeldSourceScope() : previous(ZoomButton::ReplaceButtonHeldSource(LeftButtonHeld)) {}
    ~ButtonHeldSourceScope() { ZoomButton::ReplaceButtonHeldSource(previous); }
    ZoomButton::ButtonHeldSource previous;
};

} // namespace

// Windows sends a double click message in place of the second press, so a zoom button has to treat
// it as a press or quick repeated clicks would lose one. If the button is no longer held by then,
// nothing may be reported.
TEST_F(ButtonTest, ZoomButtonDoubleClickIsAPressOnlyWhileTheButtonIsHeld) {
    ButtonHeldSourceScope heldSource;
    auto w = Add<ZoomButton>(4, 4, 32, 32);
    for (bool held : {false, true}) {
        SCOPED_TRACE(held);
        g_leftButtonHeld = held;
        m_parent->Clear();
        SendMouse(w.window, WM_LBUTTONDBLCLK, 10, 10);
        const auto commands = m_parent->Commands();
        // This has to be an ASSERT, because the first command is indexed below and would not exist
        // if the count were wrong.
        ASSERT_EQ(held ? 1u : 0u, commands.size());
        if (held) {
            EXPECT_EQ(MAKEWPARAM(0, ZoomButton::kPressed), commands[0].wParam);
        }
    }
}

namespace {

// A button that tells whether its icon is loaded and where it is drawn.
class IconProbeButton : public Button {
public:
    // The icon is loaded on the resource thread while the test polls from its own, so the bitmap
    // pointer is read under the button's lock.
    bool HasIcon() {
        CritSecGuard guard(m_lock);
        return m_iconBitmap != nullptr;
    }
    // Returns a copy made under the lock, so the caller can compare the edges without holding it.
    D2D1_RECT_F IconRect() {
        CritSecGuard guard(m_lock);
        return m_iconRect;
    }
};

} // namespace

TEST_F(ButtonTest, IconIdAndFileSetBeforeTheWindowAreKeptAndLoaded) {
    const std::wstring icon = TestSupport::SourcePath(L"tests/fixtures/widgets/green-16x16.png");
    // The setter runs before there is a window or a render target, so the button can only remember
    // the id at this point and has to load the icon later.
    auto fromResource = Add<IconProbeButton>(4, 4, 32, 32, [](IconProbeButton* b) { b->SetIconResourceId(101); });
    auto fromFile = Add<IconProbeButton>(40, 4, 32, 32, [&](IconProbeButton* b) { b->SetIconFile(icon); });
    // The resource thread loads both once their render targets exist, and places them.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [&] { return fromResource.object->HasIcon() && fromFile.object->HasIcon(); }, kReadyTimeoutMs));
    // A rectangle with positive width and height shows that the icon was also placed, not merely
    // loaded.
    for (const D2D1_RECT_F& placed : {fromResource.object->IconRect(), fromFile.object->IconRect()}) {
        EXPECT_GT(placed.right, placed.left);
        EXPECT_GT(placed.bottom, placed.top);
    }
    UINT id = 0;
    EXPECT_HRESULT_SUCCEEDED(fromResource.object->GetIconResourceId(&id));
    EXPECT_EQ(101u, id);
    std::wstring path;
    EXPECT_HRESULT_SUCCEEDED(fromFile.object->GetIconFile(&path));
    EXPECT_EQ(icon, path);
    // Once ready, loading again finds the bitmap held and succeeds.
    EXPECT_HRESULT_SUCCEEDED(fromResource.object->LoadIconFromResource());
    EXPECT_HRESULT_SUCCEEDED(fromFile.object->LoadIconFromFile());
    // A file that does not exist is reported, and the button still draws.
    EXPECT_HRESULT_FAILED(fromFile.object->SetIconFile(TestSupport::SourcePath(L"tests/fixtures/widgets/missing.png")));
    // The failed load also lets go of the icon held before: the button ends up without a picture
    // and doesn't keep showing the old one.
    EXPECT_FALSE(fromFile.object->HasIcon());
    EXPECT_HRESULT_SUCCEEDED(fromFile.object->DrawClientArea());
}

// The values are deleted first, since one left by an earlier button would hide whether the default
// is written. The results of the deletes are ignored because a value that is already absent is
// just what the test needs.
TEST_F(ButtonTest, MissingColourSettingsAreWrittenWithTheirDefaults) {
    struct Case {
        const wchar_t* name;
        DWORD expected;
    } cases[] = {
        {L"SelectedButtonColor", 0xFFCDA4FF},
        {L"PushInButtonColor", 0xFB8330FF},
    };
    const std::wstring key = GetSettingsKeyPath();
    // The deletes below need a real path under the user's hive, so the test ends here without one.
    ASSERT_FALSE(key.empty());
    for (const Case& c : cases)
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), c.name);

    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
    // Creating the object is enough to write the settings: no window is made and nothing is drawn
    // before they are read back.
    ASSERT_HRESULT_SUCCEEDED(SharedObject<Button>::Create(handler.ReleaseAndGetAddressOf()));
    for (const Case& c : cases) {
        DWORD value = 0;
        // A successful read proves that the value was stored, and the comparison after it that the
        // default is the right one. Value starts at 0, which is neither default, so a failed read
        // can't pass as a match.
        EXPECT_EQ(ERROR_SUCCESS, ReadSettingDword(c.name, &value)) << c.name;
        EXPECT_EQ(c.expected, value) << c.name;
    }
}

// COM requires that asking any interface of an object for IUnknown gives the same pointer, as this
// is how callers tell whether two interfaces belong to one object. Here the question goes through
// the message handler, and the answer must be the IUnknown reached through IButton.
TEST_F(ButtonTest, ObjectsAnswerTheirInterfacesWithTheButtonAsIdentity) {
    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
    ASSERT_HRESULT_SUCCEEDED(SharedObject<ColorButton>::Create(handler.ReleaseAndGetAddressOf()));
    ComPointer<IButton> button;
    ASSERT_HRESULT_SUCCEEDED(QueryButton(handler, button.ReleaseAndGetAddressOf()));
    ComPointer<IUnknown> identity;
    handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.ReleaseAndGetAddressOf()));
    EXPECT_EQ(static_cast<IUnknown*>(button.Get()), identity.Get());
    ComPointer<Vesko::WindowApiHelpers::IWindowLayoutChild> child;
    // A layout that holds only the message handler must be able to get from it to the layout
    // interface.
    EXPECT_HRESULT_SUCCEEDED(handler->QueryInterface(__uuidof(Vesko::WindowApiHelpers::IWindowLayoutChild),
                                                     reinterpret_cast<void**>(child.ReleaseAndGetAddressOf())));
}
