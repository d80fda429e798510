// TextEditor: caret movement, the caret's format and rectangle, the system caret and the IME.

#include "drawing/TextEditor.h"

#include <imm.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr wchar_t kCr = L'\r';
constexpr wchar_t kLf = L'\n';
} // namespace

// Moves the position to the start of the cluster that holds it and sets the offset to 0 or the
// cluster's length. A failed hit test leaves both as they were, so callers set usable values
// first. With skipZeroWidth, the length of a zero-width cluster is folded into the position, so
// the caret becomes a leading one behind it.
void TextEditor::SnapCaretToCluster(UINT32* position, UINT32* offset, bool trailing, bool skipZeroWidth) {
    DWRITE_HIT_TEST_METRICS metrics{};
    float x = 0.0f, y = 0.0f;
    if (FAILED(m_hitTest->HitTestTextPosition(m_layout, SharedEditorText(), *position, FALSE, &x, &y, &metrics))) {
        return;
    }
    *position = metrics.textPosition;
    *offset = trailing ? metrics.length : 0;
    if (skipZeroWidth && metrics.width == 0.0f) {
        *position += *offset;
        *offset = 0;
    }
}

void TextEditor::LineOfPosition(const std::vector<DWRITE_LINE_METRICS>& lines, UINT32 position, UINT32* line,
                                UINT32* lineStart) const {
    UINT32 start = 0;
    *line = 0;
    *lineStart = 0;
    for (UINT32 i = 0; i < lines.size(); ++i) {
        *line = i;
        *lineStart = start;
        if (start + lines[i].length > position)
            return;
        start += lines[i].length;
    }
}

// Works on copies of the caret: p is a character position, o the distance behind it, and the caret
// stands at p + o. Each case changes p and o, then the shared tail clamps and stores them. A query
// that fails leaves the switch early with the caret where it was, though a move without extend
// still collapses the selection.
bool TextEditor::MoveCaret(CaretMove move, UINT32 advance, bool extend, bool refreshFormat) {
    if (!m_layout)
        return false;
    const std::wstring& text = SharedEditorText();
    const UINT32 length = static_cast<UINT32>(text.size());
    UINT32 p = m_caretPosition, o = m_caretPositionOffset;
    const UINT32 caret = p + o;
    const UINT32 anchor = m_caretAnchor;
    // True when c falls between the two halves of a CR LF pair, which the cluster moves treat as
    // one step.
    auto splitsCrLf = [&](UINT32 c) { return c > 0 && c < length && text[c - 1] == kCr && text[c] == kLf; };

    switch (move) {
    case PreviousCluster:
        p = caret;
        o = 0;
        if (p > 0) {
            --p;
            SnapCaretToCluster(&p, &o, false, true);
            // The layout may report CR and LF as separate clusters. In "ab\r\ncd" with the caret
            // at 4, the first snap can stop at 3, between them; one more step back gives 2.
            if (splitsCrLf(p + o)) {
                p = p + o - 1;
                SnapCaretToCluster(&p, &o, false, true);
            }
        }
        break;
    case NextCluster:
        p = caret;
        o = 0;
        SnapCaretToCluster(&p, &o, true, true);
        if (splitsCrLf(p + o)) {
            // The mirror case: from 2 in "ab\r\ncd" the snap can end at 3, so the caret goes on to
            // 4, behind the LF.
            p = p + o + 1;
            o = 0;
            SnapCaretToCluster(&p, &o, false, true);
        }
        break;
    case LineUp:
    case LineDown: {
        std::vector<DWRITE_LINE_METRICS> lines;
        if (FAILED(m_hitTest->GetLineMetrics(m_layout, text, &lines)) || lines.empty())
            break;
        UINT32 line = 0, lineStart = 0;
        // Looks up p and not p + o: a trailing caret at the end of a wrapped line belongs to that
        // line, while p + o is already the first character of the next.
        LineOfPosition(lines, p, &line, &lineStart);
        if (move == LineUp) {
            if (line == 0)
                break;
            --line;
            lineStart -= lines[line].length;
        } else {
            lineStart += lines[line].length;
            if (++line >= lines.size())
                break;
        }
        DWRITE_HIT_TEST_METRICS metrics{};
        float cx = 0.0f, cy = 0.0f, lineX = 0.0f;
        // This query supplies the caret's x and the next one the target line's y, overwriting cy.
        // The point (cx, cy) then finds the character of the target line nearest in x.
        if (FAILED(m_hitTest->HitTestTextPosition(m_layout, text, p, o != 0, &cx, &cy, &metrics)))
            break;
        if (FAILED(m_hitTest->HitTestTextPosition(m_layout, text, lineStart, FALSE, &lineX, &cy, &metrics)))
            break;
        BOOL trailing = FALSE, inside = FALSE;
        if (FAILED(m_hitTest->HitTestPoint(m_layout, text, cx, cy, &trailing, &inside, &metrics)))
            break;
        p = metrics.textPosition;
        o = trailing ? std::min<UINT32>(metrics.length, 1) : 0;
        break;
    }
    case BackChars:
        // Limiting the step to the caret keeps the unsigned subtraction from wrapping: caret 3
        // with advance 5 gives 0.
        p = caret - std::min(advance, caret);
        o = 0;
        break;
    case ForwardChars: {
        p = caret + advance;
        o = 0;
        DWRITE_HIT_TEST_METRICS metrics{};
        float x = 0.0f, y = 0.0f;
        if (SUCCEEDED(m_hitTest->HitTestTextPosition(m_layout, text, p, FALSE, &x, &y, &metrics))) {
            // Ends no further than the cluster the layout reports for the target, whatever advance
            // was asked for.
            p = std::min(p, metrics.textPosition + metrics.length);
        }
        break;
    }
    case PreviousWord:
    case NextWord: {
        std::vector<DWRITE_CLUSTER_METRICS> clusters;
        if (FAILED(m_hitTest->GetClusterMetrics(m_layout, text, &clusters)) || clusters.empty())
            break;
        p = caret;
        o = 0;
        UINT32 position = 0;
        if (move == PreviousWord) {
            // Keeps the last wrap opportunity that lies strictly before the caret, or 0 if there
            // is none. In "ab cd", where a line can wrap after the space, caret 5 goes to 3 and
            // caret 3 goes to 0.
            p = 0;
            for (const auto& cluster : clusters) {
                position += cluster.length;
                if (cluster.canWrapLineAfter) {
                    if (position >= caret)
                        break;
                    p = position;
                }
            }
        } else {
            // Stops behind the first cluster at or after the caret that allows a wrap: from 0 in
            // "ab cd" that is the space, p = 2 and o = 1, so the caret lands on 3. Without such a
            // cluster it ends behind the last one.
            for (const auto& cluster : clusters) {
                p = position;
                o = cluster.length;
                if (position >= caret && cluster.canWrapLineAfter)
                    break;
                position += cluster.length;
            }
        }
        break;
    }
    case LineStart:
    case LineEnd: {
        std::vector<DWRITE_LINE_METRICS> lines;
        if (FAILED(m_hitTest->GetLineMetrics(m_layout, text, &lines)) || lines.empty())
            break;
        UINT32 line = 0, lineStart = 0;
        LineOfPosition(lines, p, &line, &lineStart);
        p = lineStart;
        o = 0;
        if (move == LineEnd) {
            // Leaves the line break out, so the caret stops in front of it. For "abc\r\n" starting
            // at 10, n is 3, p becomes 12 and o 1, which is caret 13. Staying on the trailing side
            // of the last character keeps the caret on this line where the text wraps.
            const UINT32 n = lines[line].length - std::min(lines[line].newlineLength, lines[line].length);
            o = std::min<UINT32>(n, 1);
            p = p + n - o;
            SnapCaretToCluster(&p, &o, true, false);
        }
        break;
    }
    case TextStart:
        p = 0;
        o = 0;
        break;
    case SelectAll:
        // The anchor goes to the start and extend is forced on, otherwise the common tail would
        // move the anchor to the end and select nothing.
        m_caretAnchor = 0;
        extend = true;
        [[fallthrough]];
    case TextEnd:
        p = length;
        o = 0;
        SnapCaretToCluster(&p, &o, true, false);
        break;
    case AtPositionLeading:
        // For the two AtPosition moves advance is an absolute text position, not a distance.
        p = advance;
        o = 0;
        break;
    case AtPositionTrailing:
        p = advance;
        o = 0;
        SnapCaretToCluster(&p, &o, true, false);
        break;
    default:
        break;
    }

    // The caret never leaves the text, whatever a layout answered.
    if (p > length || o > length - p) {
        p = std::min(p, length);
        o = 0;
    }
    m_caretPosition = p;
    m_caretPositionOffset = o;
    const UINT32 moved = p + o;
    if (!extend)
        m_caretAnchor = moved;
    // Both ends count: a move that only collapses the selection is a change too, even if the caret
    // stays.
    const bool changed = moved != caret || m_caretAnchor != anchor;
    if (changed) {
        if (refreshFormat)
            RefreshCaretFormat();
        // Computing the rectangle also moves the IME window, so both follow the caret.
        PlaceSystemCaret(CaretRectangle());
    }
    return changed;
}

// The anchor may lie on either side of the caret: anchor 7 and caret 3 give start 3, length 4. The
// limit matters because another editor can shorten the shared text while this one keeps its old
// positions.
DWRITE_TEXT_RANGE TextEditor::SelectionSpan() const {
    const UINT32 length = static_cast<UINT32>(SharedEditorText().size());
    const UINT32 caret = CaretPosition();
    const UINT32 start = std::min(std::min(m_caretAnchor, caret), length);
    const UINT32 end = std::min(std::max(m_caretAnchor, caret), length);
    return {start, end - start};
}

void TextEditor::RefreshCaretFormat() {
    if (!m_layout)
        return;
    const UINT32 caret = CaretPosition();
    // At the start of the text there is no character before the caret, so position 0 is read
    // instead.
    const UINT32 p = caret > 0 ? caret - 1 : caret;
    TextFormatInfo& f = m_caretFormat;
    m_layout->GetFontFamilyName(p, f.fontFamilyName, ARRAYSIZE(f.fontFamilyName));
    m_layout->GetLocaleName(p, f.localeName, ARRAYSIZE(f.localeName));
    // DirectWrite's enumerations are read into locals and stored in the integer fields on success,
    // so a failed call keeps the earlier value.
    DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
    DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL;
    DWRITE_FONT_STRETCH stretch = DWRITE_FONT_STRETCH_NORMAL;
    if (SUCCEEDED(m_layout->GetFontWeight(p, &weight)))
        f.fontWeight = weight;
    if (SUCCEEDED(m_layout->GetFontStyle(p, &style)))
        f.fontStyle = style;
    if (SUCCEEDED(m_layout->GetFontStretch(p, &stretch)))
        f.fontStretch = stretch;
    m_layout->GetFontSize(p, &f.fontSize);
    m_layout->GetUnderline(p, &f.hasUnderline);
    m_layout->GetStrikethrough(p, &f.hasStrikethrough);
    ComPointer<IUnknown> effect;
    m_layout->GetDrawingEffect(p, effect.ReleaseAndGetAddressOf());
    DrawingEffect* drawing = DrawingEffect::FromUnknown(effect);
    f.color = drawing ? drawing->GetColor() : 0;
}

// Adds the box origin to the layout's coordinates, and moves the IME window as a side effect.
D2D1_RECT_F TextEditor::CaretRectangle() {
    if (!m_layout)
        return D2D1::RectF(0.0f, 0.0f, 0.0f, 0.0f);
    const std::wstring& text = SharedEditorText();
    DWRITE_HIT_TEST_METRICS metrics{};
    float cx = 0.0f, cy = 0.0f;
    m_hitTest->HitTestTextPosition(m_layout, text, m_caretPosition, m_caretPositionOffset != 0, &cx, &cy, &metrics);
    // With a selection, the top and height come from the hit-test range at the caret's position;
    // the x found above stays.
    if (m_caretAnchor != CaretPosition()) {
        std::vector<DWRITE_HIT_TEST_METRICS> rects;
        if (SUCCEEDED(m_hitTest->HitTestTextRange(m_layout, text, m_caretPosition, 0, 0.0f, 0.0f, &rects)) &&
            !rects.empty()) {
            metrics = rects.front();
            cy = metrics.top;
        }
    }
    DWORD caretWidth = 0;
    if (!SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &caretWidth, 0))
        caretWidth = 2;
    const float t = static_cast<float>(caretWidth);
    D2D1_RECT_F rect{};
    // With a caret width of 2, scale 1, cx 10 and the box at 100, left is 108.5 and right 111.
    rect.left = cx - t / 2.0f + m_boxX - 0.5f;
    rect.right = t * m_displayScale + rect.left + 0.5f;
    rect.top = cy + m_boxY;
    rect.bottom = cy + metrics.height + m_boxY;
    // Puts the IME window at the caret's bottom edge, with box position and IME offset divided by
    // the display scale.
    PlaceImeWindow(static_cast<int>((cx + m_boxX + m_imeOffsetX) / m_displayScale),
                   static_cast<int>((rect.bottom + m_imeOffsetY) / m_displayScale));
    return rect;
}

void TextEditor::PlaceImeWindow(int x, int y) {
    if (!m_window)
        return;
    HIMC context = ImmGetContext(m_window);
    if (!context)
        return;
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos.x = x;
    form.ptCurrentPos.y = y;
    ImmSetCompositionWindow(context, &form);
    ImmReleaseContext(m_window, context);
}

void TextEditor::PlaceSystemCaret(const D2D1_RECT_F& rect) {
    // A message queue has a single caret, so a window without the focus must not replace it.
    if (!m_window || GetFocus() != m_window)
        return;
    // Adding a half and taking the floor rounds to the nearest pixel, below zero too, where a
    // plain cast would cut towards zero. The height is the difference of rounded edges: top 10.4
    // and bottom 25.6 give y 10 and height 16.
    const int x = static_cast<int>(std::floor(rect.left + 0.5f));
    const int y = static_cast<int>(std::floor(rect.top + 0.5f));
    const int width = static_cast<int>(std::floor(rect.right - rect.left + 0.5f));
    const int height = static_cast<int>(std::floor(rect.bottom + 0.5f)) - y;
    // The system caret only tells accessibility tools and the IME where we are; it stays
    // hidden, DrawPage draws the visible one.
    CreateCaret(m_window, nullptr, width, height);
    SetCaretPos(x, y);
}

bool TextEditor::SelectAtPoint(float x, float y, bool extend) {
    DWRITE_HIT_TEST_METRICS metrics{};
    BOOL trailing = FALSE, inside = FALSE;
    // The layout counts from the box's corner, so the box origin is taken off first.
    if (FAILED(m_hitTest->HitTestPoint(m_layout, SharedEditorText(), x - m_boxX, y - m_boxY, &trailing, &inside,
                                       &metrics))) {
        return true;
    }
    // A hit on the far half of a cluster puts the caret behind it, a hit on the near half in
    // front.
    MoveCaret(trailing ? AtPositionTrailing : AtPositionLeading, metrics.textPosition, extend, true);
    return true;
}
