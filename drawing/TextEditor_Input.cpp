// TextEditor: keys, characters, mouse presses and the clipboard.

#include "drawing/TextEditor.h"

#include <algorithm>
#include <cwchar>

namespace {

bool KeyHeld(int key) {
    // The high bit tells whether the key is down; the low bit is only the toggle state.
    return (GetKeyState(key) & 0x8000) != 0;
}

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Clipboard access held for the life of a block.
class ClipboardSession {
public:
    explicit ClipboardSession(HWND owner) : m_open(OpenClipboard(owner) != FALSE) {}
    // Closes only what this object opened. Copying is deleted because a second copy would close
    // the clipboard twice.
    ~ClipboardSession() {
        if (m_open)
            CloseClipboard();
    }
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

// A GlobalLock held for the life of a block.
class GlobalLockGuard {
public:
    // Null memory is accepted and yields null data, so callers test Data() once for both a missing
    // handle and a failed lock.
    explicit GlobalLockGuard(HGLOBAL memory) : m_memory(memory), m_data(memory ? GlobalLock(memory) : nullptr) {}
    ~GlobalLockGuard() {
        if (m_data)
            GlobalUnlock(m_memory);
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
    void* Data() const { return m_data; }

private:
    HGLOBAL m_memory;
    void* m_data;
};

} // namespace

// Turns a key into caret moves and edits; Shift extends the selection, Control widens the step.
// The owner is notified after every key, including those not handled here. The text is held by
// reference, so it shows the edits made along the way.
void TextEditor::OnKeyDown(UINT keyCode) {
    const bool shift = KeyHeld(VK_SHIFT);
    const bool control = KeyHeld(VK_CONTROL);
    const std::wstring& text = SharedEditorText();

    switch (keyCode) {
    case VK_BACK: {
        const UINT32 caret = CaretPosition();
        const UINT32 length = static_cast<UINT32>(text.size());
        if (caret != m_caretAnchor) {
            DeleteSelection();
        } else if (caret > 0) {
            UINT32 count = 1;
            // A surrogate pair or a CR LF goes as a whole: in "ab\r\n" with the caret at 4, count
            // is 2 and "ab" remains. The check against the length guards the indexing when the
            // shared text has become shorter than the caret position.
            if (caret > 1 && caret <= length &&
                ((IsHighSurrogate(text[caret - 2]) && IsLowSurrogate(text[caret - 1])) ||
                 (text[caret - 2] == L'\r' && text[caret - 1] == L'\n'))) {
                count = 2;
            }
            // The caret moves first, because the removal starts at the new caret position. The
            // other way round, the characters behind the caret would be deleted.
            MoveCaret(BackChars, count, false, true);
            RemoveText(CaretPosition(), count);
        }
        break;
    }
    case VK_RETURN: {
        DeleteSelection();
        // Taken after the selection is gone, since deleting it moves the caret. The new position
        // counts from here, and the format isn't refreshed, so typing goes on in the caret's
        // current format.
        const UINT32 position = CaretPosition();
        InsertText(position, L"\r\n", 2);
        MoveCaret(AtPositionLeading, position + 2, false, false);
        break;
    }
    case VK_END:
        MoveCaret(control ? TextEnd : LineEnd, 0, shift, true);
        break;
    case VK_HOME:
        MoveCaret(control ? TextStart : LineStart, 0, shift, true);
        break;
    case VK_LEFT:
        MoveCaret(control ? PreviousWord : PreviousCluster, 1, shift, true);
        break;
    case VK_UP:
        MoveCaret(LineUp, 1, shift, true);
        break;
    case VK_RIGHT:
        MoveCaret(control ? NextWord : NextCluster, 1, shift, true);
        break;
    case VK_DOWN:
        MoveCaret(LineDown, 1, shift, true);
        break;
    case VK_INSERT:
        if (control) {
            CopySelection();
        } else if (shift) {
            PasteText();
        }
        break;
    case VK_DELETE:
        if (SelectionSpan().length == 0) {
            DWRITE_HIT_TEST_METRICS metrics{};
            float x = 0.0f, y = 0.0f;
            if (SUCCEEDED(m_hitTest->HitTestTextPosition(m_layout, text, CaretPosition(), FALSE, &x, &y, &metrics))) {
                // Removes the whole cluster the layout reports at the caret, so a character built
                // from several units doesn't fall apart, then puts the caret where that cluster
                // began.
                RemoveText(metrics.textPosition, metrics.length);
                MoveCaret(AtPositionLeading, metrics.textPosition, false, true);
            }
        } else {
            DeleteSelection();
        }
        break;
    // Letter keys arrive as their upper-case codes. Without Control nothing happens here; the
    // typed letter comes through OnChar.
    case 'A':
        if (control)
            MoveCaret(SelectAll, 0, true, true);
        break;
    case 'C':
        if (control)
            CopySelection();
        break;
    case 'V':
        if (control)
            PasteText();
        break;
    case 'X':
        if (control) {
            // The copy has to come first, as the deletion empties the selection it reads.
            CopySelection();
            DeleteSelection();
        }
        break;
    default:
        break;
    }
    NotifyLayoutChanged();
}

void TextEditor::OnChar(UINT32 character) {
    // Control characters other than tab are dropped. Return and Backspace are already handled as
    // keys, so their characters, 13 and 8, must not be inserted again.
    if (character < 32 && character != L'\t')
        return;
    // Not a Unicode scalar value: nothing to insert.
    if (character > 0x10FFFF)
        return;
    DeleteSelection();
    wchar_t units[2] = {};
    UINT32 count = 1;
    if (character > 0xFFFF) {
        // Splits a code point above 0xFFFF into a surrogate pair. 0xD7C0 is 0xD800 less 0x40,
        // which takes off the 0x10000 offset: 0x1F600 gives 0x7D + 0xD7C0 = 0xD83D and 0x200 |
        // 0xDC00 = 0xDE00.
        units[0] = static_cast<wchar_t>((character >> 10) + 0xD7C0);
        units[1] = static_cast<wchar_t>((character & 0x3FF) | 0xDC00);
        count = 2;
    } else {
        units[0] = static_cast<wchar_t>(character);
    }
    InsertText(CaretPosition(), units, count);
    // NextCluster doesn't read the count; it steps over the cluster at the caret. The format is
    // left alone, so the next character keeps the caret's format.
    MoveCaret(NextCluster, count, false, false);
    NotifyLayoutChanged();
}

HRESULT TextEditor::OnCommand(UINT commandId) {
    switch (commandId) {
    case kCommandCopy:
        CopySelection();
        break;
    case kCommandPaste:
        PasteText();
        break;
    case kCommandCut:
        CopySelection();
        DeleteSelection();
        break;
    default:
        break;
    }
    return S_OK;
}

void TextEditor::OnMousePress(UINT message, float x, float y) {
    if (message != WM_LBUTTONDOWN)
        return;
    m_selecting = true;
    // Without Shift the press sets a new anchor, from which OnMouseMove then extends; with Shift
    // the old anchor stays.
    SelectAtPoint(x, y, KeyHeld(VK_SHIFT));
}

void TextEditor::OnMouseMove(float x, float y) {
    if (m_selecting)
        SelectAtPoint(x, y, true);
}

void TextEditor::DeleteSelection() {
    // The span is taken before the text changes, and its start becomes the caret whichever end the
    // caret was on. Moving after the removal lets the format be read from what remains.
    const DWRITE_TEXT_RANGE span = SelectionSpan();
    if (span.length == 0)
        return;
    RemoveText(span.startPosition, span.length);
    MoveCaret(AtPositionLeading, span.startPosition, false, true);
}

void TextEditor::CopySelection() {
    const DWRITE_TEXT_RANGE span = SelectionSpan();
    // An empty selection returns before the clipboard is opened, so its present content survives.
    if (span.length == 0)
        return;
    ClipboardSession clipboard(m_window);
    if (!clipboard.IsOpen())
        return;
    EmptyClipboard();
    // The clipboard takes movable memory; it owns it once SetClipboardData succeeds.
    const SIZE_T bytes = (static_cast<SIZE_T>(span.length) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!memory)
        return;
    {
        // The block ends the lock before SetClipboardData, which needs the memory unlocked when it
        // is handed over.
        GlobalLockGuard lock(memory);
        if (!lock.Data()) {
            GlobalFree(memory);
            return;
        }
        auto* out = static_cast<wchar_t*>(lock.Data());
        wmemcpy(out, SharedEditorText().data() + span.startPosition, span.length);
        out[span.length] = L'\0';
    }
    if (!SetClipboardData(CF_UNICODETEXT, memory))
        GlobalFree(memory);
}

void TextEditor::PasteText() {
    DeleteSelection();
    UINT32 pasted = 0;
    {
        ClipboardSession clipboard(m_window);
        if (clipboard.IsOpen()) {
            HGLOBAL memory = GetClipboardData(CF_UNICODETEXT);
            // Declared after the session, so the memory is unlocked before the clipboard closes.
            // It belongs to the clipboard and isn't freed here. With no text on the clipboard the
            // handle is null and nothing is inserted.
            GlobalLockGuard lock(memory);
            if (lock.Data()) {
                // Never read past the clipboard's memory, terminated or not.
                const SIZE_T units = GlobalSize(memory) / sizeof(wchar_t);
                const size_t length = wcsnlen(static_cast<const wchar_t*>(lock.Data()), units);
                // Keeps the length within the 32-bit count that InsertText takes.
                const UINT32 count = static_cast<UINT32>(std::min<size_t>(length, UINT32_MAX / 2));
                if (SUCCEEDED(InsertText(CaretPosition(), static_cast<const wchar_t*>(lock.Data()), count))) {
                    pasted = count;
                }
            }
        }
    }
    // If nothing was inserted, pasted is 0 and the move only settles the caret and its format.
    MoveCaret(ForwardChars, pasted, false, true);
}
