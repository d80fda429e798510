// The text box editor: caret and selection logic against the test layout, keys, characters,
// the real clipboard, mouse presses, growing the box, and the DirectWrite layout it edits.

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "drawing/TextEditor.h"
#include "drawing/TextRenderTarget.h"
#include "foundation/GraphicsFactories.h"
#include "tests/support/DrawingCanvas.h"
#include "tests/support/TestTextLayout.h"

namespace {

// Keeps only the rectangle of the latest call, plus a running count, so a test can check both that
// the editor reported a layout and what it last reported.
class RecordingNotify : public ITextEditorNotify {
public:
    HRESULT OnTextLayoutChanged(int l, int t, int w, int h) override {
        left = l;
        top = t;
        width = w;
        height = h;
        ++calls;
        return S_OK;
    }
    int left = 0, top = 0, width = 0, height = 0, calls = 0;
};

// Holds modifier keys down in this thread's keyboard state for the life of a block.
class HeldKeys {
public:
    HeldKeys(bool shift, bool control) {
        // The whole table is saved and then copied, so only the two modifier entries differ while
        // the block runs and the destructor can put everything back.
        GetKeyboardState(m_saved);
        BYTE state[256];
        memcpy(state, m_saved, sizeof(state));
        // The high bit, 0x80, marks a key as down. Passing false clears the entry, so a modifier
        // that was already down does not leak into the test.
        state[VK_SHIFT] = shift ? 0x80 : 0;
        state[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(state);
    }
    ~HeldKeys() { SetKeyboardState(m_saved); }

private:
    BYTE m_saved[256];
};

// Gives a marker text when the clipboard can't be opened, so a comparison fails with a readable
// reason, and an empty string when there is no Unicode text.
std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return L"<clipboard busy>";
    // The handle stays the clipboard's property: it is locked and unlocked here but not freed, and
    // the text is copied out before the clipboard is closed.
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void SetClipboardText(const std::wstring& text) {
    // A failed ASSERT leaves only this helper; the calling test goes on with the clipboard
    // unchanged.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // One extra character holds the terminating null: "keep" takes (4 + 1) * 2 = 10 bytes.
    // SetClipboardData requires movable memory.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    // Once this succeeds the system owns the memory, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// Gives each test an editor on a hidden window, with caret geometry from TestTextLayout instead of
// real font metrics, so expected positions can be worked out by hand. The window, notify and
// layout handed to the editor are members that outlive it.
class TextEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        window = CreateWindowExW(0, L"STATIC", L"editor", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(window);
        ASSERT_EQ(GetDWriteFactory(write.ReleaseAndGetAddressOf()), S_OK);
        ComPointer<IDWriteTextFormat> format;
        ASSERT_EQ(write->CreateTextFormat(L"DejaVu Sans", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                          DWRITE_FONT_STRETCH_NORMAL, 20.0f, L"en-us", format.ReleaseAndGetAddressOf()),
                  S_OK);
        ASSERT_EQ(CreateTextEditor(window, &notify, L"", format, write, editor.ReleaseAndGetAddressOf()), S_OK);
        // The hit test is in place before Reset and SetRect, so the tests start with the fixed
        // cluster sizes already in use.
        editor->SetHitTest(&layout);
        editor->SetTextFormat(MakeTextFormatInfo(L"DejaVu Sans", 20.0f, L"en-us"));
        editor->Reset();
        editor->SetRect(10, 10, 200, 60, false);
    }
    void TearDown() override {
        // The editor is released first because it was created with this window.
        editor = nullptr;
        if (window)
            DestroyWindow(window);
    }

    std::wstring Text() const {
        std::wstring text;
        editor->GetText(&text);
        return text;
    }

    // Replaces the text and puts the caret (without selection) at `caret`.
    void Type(const std::wstring& text, UINT32 caret) {
        // Selecting everything and deleting it clears whatever the previous case left, so one test
        // can call this repeatedly.
        editor->MoveCaret(TextEditor::SelectAll, 0, true, true);
        editor->OnKeyDown(VK_DELETE);
        for (size_t i = 0; i < text.size(); ++i) {
            // A CR LF pair is entered as one press of Enter, since OnChar ignores a carriage
            // return. The loop skips the LF because the key press inserts both characters.
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
                editor->OnKeyDown(VK_RETURN);
                ++i;
            } else if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) {
                // Joins a surrogate pair into one code point, as OnChar takes whole characters.
                // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                editor->OnChar(0x10000 + ((text[i] - 0xD800) << 10) + (text[i + 1] - 0xDC00));
                ++i;
            } else {
                editor->OnChar(text[i]);
            }
        }
        // Confirms the starting text before any key is tested. On a mismatch the caret is not
        // placed, and the caller still continues after the recorded failure.
        ASSERT_EQ(Text(), text);
        editor->MoveCaret(TextEditor::AtPositionLeading, caret, false, true);
    }

    void Press(UINT key, bool shift = false, bool control = false) {
        // The modifiers are held only for this call; the destructor restores the keyboard state
        // when the function returns.
        HeldKeys held(shift, control);
        editor->OnKeyDown(key);
    }

    HWND window = nullptr;
    ComPointer<IDWriteFactory> write;
    RecordingNotify notify;
    TestTextLayout layout;
    ComPointer<TextEditor> editor;
};

TEST_F(TextEditorTest, AfterResetTheWholeTextIsSelectedAndTypingReplacesIt) {
    EXPECT_EQ(Text(), L"Text");
    EXPECT_EQ(editor->SelectionSpan().startPosition, 0u);
    EXPECT_EQ(editor->SelectionSpan().length, 4u);
    // The four selected characters are replaced by one, so the caret ends at 1 with nothing
    // selected.
    editor->OnChar(L'a');
    EXPECT_EQ(Text(), L"a");
    EXPECT_EQ(editor->CaretPosition(), 1u);
    EXPECT_EQ(editor->SelectionSpan().length, 0u);
    EXPECT_GT(notify.calls, 0);
}

TEST_F(TextEditorTest, KeysMoveTheCaretAndEditAsBound) {
    // The literal is split because a hex escape takes every hex digit that follows: a "b" directly
    // after DE00 would become part of the escape.
    const std::wstring emoji = L"a\xD83D\xDE00"
                               L"b";
    // Positions count UTF-16 units, so a CR LF or a surrogate pair takes two: in "ab\r\ncd" the
    // second line starts at 4, and Down from column 1 lands on 4 + 1 = 5. Caret and anchor are
    // equal when nothing is selected; with Shift the anchor stays at the starting caret.
    struct Case {
        const char* name;
        std::wstring text;
        UINT32 caret;
        UINT key;
        bool shift, control;
        UINT32 expectedCaret, expectedAnchor;
        std::wstring expectedText;
    } cases[] = {
        {"right steps over CR LF", L"ab\r\ncd", 2, VK_RIGHT, false, false, 4, 4, L"ab\r\ncd"},
        {"left steps over CR LF", L"ab\r\ncd", 4, VK_LEFT, false, false, 2, 2, L"ab\r\ncd"},
        {"backspace removes CR LF", L"ab\r\ncd", 4, VK_BACK, false, false, 2, 2, L"abcd"},
        {"backspace removes a surrogate pair", emoji, 3, VK_BACK, false, false, 1, 1, L"ab"},
        {"right steps over a surrogate pair", emoji, 1, VK_RIGHT, false, false, 3, 3, emoji},
        {"shift right extends", L"hello world", 0, VK_RIGHT, true, false, 1, 0, L"hello world"},
        {"ctrl right goes to the next word", L"hello world", 0, VK_RIGHT, false, true, 6, 6, L"hello world"},
        {"ctrl left goes to the previous word", L"hello world", 8, VK_LEFT, false, true, 6, 6, L"hello world"},
        {"end", L"hello world", 3, VK_END, false, false, 11, 11, L"hello world"},
        {"shift end selects to the end", L"hello world", 3, VK_END, true, false, 11, 3, L"hello world"},
        {"home", L"hello world", 3, VK_HOME, false, false, 0, 0, L"hello world"},
        {"end stops before the line break", L"ab\r\ncd", 1, VK_END, false, false, 2, 2, L"ab\r\ncd"},
        {"ctrl end goes to the text end", L"ab\r\ncd", 1, VK_END, false, true, 6, 6, L"ab\r\ncd"},
        {"up on the first line stays", L"ab\r\ncd", 1, VK_UP, false, false, 1, 1, L"ab\r\ncd"},
        {"down on the last line stays", L"ab\r\ncd", 5, VK_DOWN, false, false, 5, 5, L"ab\r\ncd"},
        {"down keeps the column", L"ab\r\ncd", 1, VK_DOWN, false, false, 5, 5, L"ab\r\ncd"},
        {"up keeps the column", L"ab\r\ncd", 5, VK_UP, false, false, 1, 1, L"ab\r\ncd"},
        {"delete removes the next cluster", L"hello", 2, VK_DELETE, false, false, 2, 2, L"helo"},
        {"delete at the end does nothing", L"hello", 5, VK_DELETE, false, false, 5, 5, L"hello"},
        {"ctrl a selects everything", L"hello", 1, 'A', false, true, 5, 0, L"hello"},
        {"a without ctrl is not a key binding", L"hello", 1, 'A', false, false, 1, 1, L"hello"},
        {"backspace at the start does nothing", L"hello", 0, VK_BACK, false, false, 0, 0, L"hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds its text and caret, so the order of the rows does not matter.
        Type(c.text, c.caret);
        Press(c.key, c.shift, c.control);
        EXPECT_EQ(editor->CaretPosition(), c.expectedCaret);
        EXPECT_EQ(editor->CaretAnchor(), c.expectedAnchor);
        EXPECT_EQ(Text(), c.expectedText);
    }
}

TEST_F(TextEditorTest, EnterBackspaceAndTypingOverASelection) {
    Type(L"hello world", 5);
    Press(VK_RIGHT, true);
    Press(VK_RIGHT, true); // " w" selected
    EXPECT_EQ(editor->SelectionSpan().length, 2u);
    // Enter replaces the selection at 5..7 with CR LF, so the caret moves to 5 + 2 = 7.
    Press(VK_RETURN);
    EXPECT_EQ(Text(), L"hello\r\norld");
    EXPECT_EQ(editor->CaretPosition(), 7u);
    // One Backspace takes both characters of the line break, bringing the caret back to 5.
    Press(VK_BACK);
    EXPECT_EQ(Text(), L"helloorld");
    EXPECT_EQ(editor->CaretPosition(), 5u);
    // Extending from 5 to 9 selects "orld", which the next character replaces.
    editor->MoveCaret(TextEditor::AtPositionLeading, 9, true, true);
    editor->OnChar(L'W');
    EXPECT_EQ(Text(), L"helloW");
}

TEST_F(TextEditorTest, ControlCharactersAreIgnoredAndAstralCharactersBecomeOnePair) {
    Type(L"ab", 2);
    // Codes 1 and 27 and a bare carriage return insert nothing; line breaks come in through the
    // Enter key instead. Tab, further down, is a control character that is accepted.
    editor->OnChar(1);
    editor->OnChar(27);
    editor->OnChar(L'\r');
    EXPECT_EQ(Text(), L"ab");
    editor->OnChar(0x1F600);
    EXPECT_EQ(Text(), L"ab\xD83D\xDE00");
    // The emoji is one character but two UTF-16 units, so the caret goes from 2 to 4.
    EXPECT_EQ(editor->CaretPosition(), 4u);
    editor->OnChar(L'\t');
    EXPECT_EQ(Text(), L"ab\xD83D\xDE00\t");
    editor->OnChar(0x110000); // beyond Unicode: nothing
    EXPECT_EQ(Text(), L"ab\xD83D\xDE00\t");
}

TEST_F(TextEditorTest, CutCopyAndPasteGoThroughTheClipboard) {
    Type(L"hello world", 6);
    // The caret was left at 6, so extending to 11 selects "world".
    editor->MoveCaret(TextEditor::AtPositionLeading, 11, true, true);
    Press('X', false, true);
    EXPECT_EQ(ClipboardText(), L"world");
    EXPECT_EQ(Text(), L"hello ");

    // A known text is placed first, so that a copy which wrongly emptied or replaced the clipboard
    // would show.
    SetClipboardText(L"keep");
    Press('C', false, true); // nothing selected: the clipboard keeps its text
    EXPECT_EQ(ClipboardText(), L"keep");

    editor->MoveCaret(TextEditor::TextStart, 0, false, true);
    Press('V', false, true);
    EXPECT_EQ(Text(), L"keephello ");
    EXPECT_EQ(editor->CaretPosition(), 4u);

    // The first move drops any selection and sets the anchor at 4; the second extends to 9,
    // selecting "hello".
    editor->MoveCaret(TextEditor::AtPositionLeading, 4, false, true);
    editor->MoveCaret(TextEditor::AtPositionLeading, 9, true, true);
    EXPECT_EQ(editor->OnCommand(TextEditor::kCommandCopy), S_OK);
    EXPECT_EQ(ClipboardText(), L"hello");
    // The pasted text equals the selected text, so the string looks unchanged. Pasting without
    // replacing would have given "hello" twice, and the caret at 4 + 5 = 9 shows that the
    // insertion took place.
    EXPECT_EQ(editor->OnCommand(TextEditor::kCommandPaste), S_OK); // replaces the selection
    EXPECT_EQ(Text(), L"keephello ");
    EXPECT_EQ(editor->CaretPosition(), 9u);
    // Selects "keep" at 0..4, so the cut leaves "hello " and puts "keep" on the clipboard for the
    // Shift+Insert below.
    editor->MoveCaret(TextEditor::AtPositionLeading, 0, false, true);
    editor->MoveCaret(TextEditor::AtPositionLeading, 4, true, true);
    EXPECT_EQ(editor->OnCommand(TextEditor::kCommandCut), S_OK);
    EXPECT_EQ(Text(), L"hello ");
    EXPECT_EQ(ClipboardText(), L"keep");
    Press(VK_INSERT, true, false); // shift+insert pastes
    EXPECT_EQ(Text(), L"keephello ");
}

TEST_F(TextEditorTest, PressesPlaceTheCaretAndShiftOrDraggingExtends) {
    Type(L"hello world", 2);
    // Box at (10, 10); the test layout's clusters are 10 wide: x = 75 is the trailing half of 'w'.
    {
        HeldKeys held(true, false);
        // Inside the box x is 75, in the cluster at index 7, which spans 70..80. Its midpoint
        // counts as the trailing half, so the caret goes to 8, while Shift keeps the anchor at 2
        // where Type left it.
        editor->OnMousePress(WM_LBUTTONDOWN, 10 + 75, 10 + 5);
    }
    EXPECT_EQ(editor->CaretPosition(), 8u);
    EXPECT_EQ(editor->CaretAnchor(), 2u);

    // Without Shift the anchor moves along: 12 is in the leading half of cluster 1 (10..20), so
    // both become 1.
    editor->OnMousePress(WM_LBUTTONDOWN, 10 + 12, 10 + 5);
    EXPECT_EQ(editor->CaretPosition(), 1u);
    EXPECT_EQ(editor->CaretAnchor(), 1u);
    // No button release came before this move, so it extends the selection: 41 is in the leading
    // half of cluster 4, and the anchor stays at 1.
    editor->OnMouseMove(10 + 41, 10 + 5);
    EXPECT_EQ(editor->CaretPosition(), 4u);
    EXPECT_EQ(editor->CaretAnchor(), 1u);
    EXPECT_TRUE(editor->HitTest(50, 30));
    EXPECT_FALSE(editor->HitTest(10, 30)) << "the box edge is outside";
}

TEST_F(TextEditorTest, AutoGrowWidensTheBoxOnlyAsFarAsTheTargetAllows) {
    DrawingCanvas canvas;
    ASSERT_EQ(canvas.Create(200, 120), S_OK);
    // The box starts with no size, so the reported width and height come from AutoGrow.
    editor->SetRect(100, 10, 0, 0, true);
    ASSERT_EQ(editor->AutoGrow(canvas.Target(), 100, 10), S_OK);
    EXPECT_EQ(notify.left, 100);
    EXPECT_EQ(notify.top, 10);
    EXPECT_EQ(notify.width, 100) << "160 wanted, 100 left";
    EXPECT_GE(notify.height, 20);
    // The layout must wrap at the limited width too, not only report it.
    EXPECT_FLOAT_EQ(editor->GetLayout()->GetMaxWidth(), 100.0f);

    // From x = 10 the 200-wide target leaves 190, so the wanted width of 160 fits without being
    // cut.
    editor->SetRect(10, 10, 0, 0, true);
    ASSERT_EQ(editor->AutoGrow(canvas.Target(), 10, 10), S_OK);
    EXPECT_EQ(notify.width, 160);
}

TEST_F(TextEditorTest, TheLayoutKeepsFormatAndColoursAcrossEdits) {
    Type(L"abcdef", 0);
    IDWriteTextLayout* layout = editor->GetLayout();
    FLOAT size = 0.0f;
    ASSERT_EQ(layout->GetFontSize(0, &size), S_OK);
    EXPECT_FLOAT_EQ(size, 20.0f);

    ComPointer<DrawingEffect> red;
    ASSERT_EQ(DrawingEffect::Create(0xFFFF0000, red.ReleaseAndGetAddressOf()), S_OK);
    // The range starts at 3 and is 3 long, covering "def"; the other characters keep the editor's
    // own colour.
    layout->SetDrawingEffect(static_cast<IUnknown*>(red.Get()), {3, 3});
    editor->MoveCaret(TextEditor::AtPositionLeading, 1, false, true);
    Press(VK_BACK); // "bcdef": the red run moves back by one
    // The layout is fetched again because an edit may have put a new one in place of the pointer
    // taken earlier.
    layout = editor->GetLayout();
    ComPointer<IUnknown> effect;
    // After the "a" is removed, the red run covers 2..4: position 2 is now "d", and position 1 is
    // "c", still black.
    layout->GetDrawingEffect(2, effect.ReleaseAndGetAddressOf());
    ASSERT_NE(DrawingEffect::FromUnknown(effect), nullptr);
    EXPECT_EQ(DrawingEffect::FromUnknown(effect)->GetColor(), 0xFFFF0000u);
    layout->GetDrawingEffect(1, effect.ReleaseAndGetAddressOf());
    ASSERT_NE(DrawingEffect::FromUnknown(effect), nullptr);
    EXPECT_EQ(DrawingEffect::FromUnknown(effect)->GetColor(), 0xFF000000u);

    // At caret 4 the character before it is "e" at position 3, inside the red run.
    editor->MoveCaret(TextEditor::AtPositionLeading, 4, false, true);
    EXPECT_EQ(editor->CaretFormat().color, 0xFFFF0000u) << "colour of the character before the caret";
    EXPECT_FLOAT_EQ(editor->CaretFormat().fontSize, 20.0f);
    EXPECT_STREQ(editor->CaretFormat().fontFamilyName, L"DejaVu Sans");

    // Enter at the end of the text adds an empty second line, which DirectWrite counts as a line.
    Press(VK_END);
    Press(VK_RETURN);
    DWRITE_TEXT_METRICS metrics{};
    ASSERT_EQ(editor->GetLayout()->GetMetrics(&metrics), S_OK);
    EXPECT_EQ(metrics.lineCount, 2u);
}

TEST_F(TextEditorTest, ThePageShowsSelectionCaretAndText) {
    DrawingCanvas canvas;
    ASSERT_EQ(canvas.Create(240, 100), S_OK);
    ComPointer<TextRenderTarget> target;
    ASSERT_EQ(CreateTextRenderTarget(canvas.Factory(), write, canvas.Target(), window, target.ReleaseAndGetAddressOf()),
              S_OK);
    // The editor gets its target before Reset and SetRect, and the page is drawn between the
    // target's BeginDraw and EndDraw.
    editor->SetRenderTarget(target);
    editor->Reset();
    editor->SetRect(10, 10, 200, 60, false); // "Text" selected
    ASSERT_EQ(canvas.Fill(0xFFFFFFFF), S_OK);
    ASSERT_EQ(target->BeginDraw(), S_OK);
    editor->Draw();
    ASSERT_EQ(target->EndDraw(), S_OK);
    // The test layout puts the selection at (0..40, 0..20) of the box.
    EXPECT_GT(canvas.CountNear(0xFF87CEFA, 8, 10, 10, 50, 30), 100) << "selection colour";
    // The selection ends at x = 10 + 40 = 50; counting from 60 leaves a margin for antialiased
    // edges.
    EXPECT_EQ(canvas.CountNear(0xFF87CEFA, 8, 60, 10, 240, 100), 0) << "no selection beyond the text";
    // The wide tolerance of 80 also counts the dark grey edge pixels of antialiased glyphs.
    EXPECT_GT(canvas.CountNear(0xFF000000, 80, 10, 10, 210, 70), 10) << "caret and text in black";
    EXPECT_EQ(canvas.CountNear(0xFFFFFFFF, 8, 0, 80, 240, 100), 240 * 20) << "nothing drawn outside the page";
}

// The editor runs here with no window, no listener and no hit test, so it must manage without all
// three.
TEST(TextEditorPlatform, WithoutLayoutHitTestingTypingStillReplacesTheSelection) {
    ComPointer<IDWriteFactory> write;
    ASSERT_EQ(GetDWriteFactory(write.ReleaseAndGetAddressOf()), S_OK);
    ComPointer<IDWriteTextFormat> format;
    ASSERT_EQ(write->CreateTextFormat(L"DejaVu Sans", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                      DWRITE_FONT_STRETCH_NORMAL, 20.0f, L"en-us", format.ReleaseAndGetAddressOf()),
              S_OK);
    ComPointer<TextEditor> editor;
    ASSERT_EQ(CreateTextEditor(nullptr, nullptr, L"", format, write, editor.ReleaseAndGetAddressOf()), S_OK);
    editor->SetTextFormat(MakeTextFormatInfo(L"DejaVu Sans", 20.0f));
    editor->Reset();
    editor->SetRect(0, 0, 100, 40, false);
    // Reset leaves the whole text selected, so a single character becomes the entire text.
    editor->OnChar(L'x');
    std::wstring text;
    editor->GetText(&text);
    EXPECT_EQ(text, L"x");
    // These keys have no test geometry to rely on, so only the bound is checked: with one
    // character of text, the caret can't be beyond 1.
    for (UINT key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_DELETE})
        editor->OnKeyDown(key);
    EXPECT_LE(editor->CaretPosition(), 1u);

    ComPointer<TextEditor> none;
    // A missing text format is refused, and the output pointer stays null.
    EXPECT_EQ(CreateTextEditor(nullptr, nullptr, L"", nullptr, write, none.ReleaseAndGetAddressOf()), E_INVALIDARG);
    EXPECT_EQ(none.Get(), nullptr);
}

} // namespace
