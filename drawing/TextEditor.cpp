// TextEditor: creation, the box, the text and its drawing.

#include "drawing/TextEditor.h"

#include <algorithm>
#include <new>

#include "drawing/TextLayoutEditing.h"

// All editors share this one string, and it is returned by reference, so an edit through one
// editor changes the text the others read. A layout holds its own copy of the text and has to be
// updated along with it.
std::wstring& SharedEditorText() {
    static std::wstring text = L"Text";
    return text;
}

// *out is null on every failure past the pointer check; the caller receives its own reference only
// after Initialize has succeeded. The window text argument is ignored.
HRESULT CreateTextEditor(HWND window, ITextEditorNotify* notify, const wchar_t*, IDWriteTextFormat* format,
                         IDWriteFactory* factory, TextEditor** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ComPointer<TextEditor> editor(new (std::nothrow) TextEditor(factory, notify));
    if (!editor)
        return E_OUTOFMEMORY;
    HRESULT hr = editor->Initialize(window, format);
    if (FAILED(hr))
        return hr;
    *out = SafeAddRef(editor.Get());
    return S_OK;
}

TextEditor::TextEditor(IDWriteFactory* factory, ITextEditorNotify* notify) : m_factory(factory), m_notify(notify) {}

TextEditor::~TextEditor() = default;

HRESULT TextEditor::Initialize(HWND window, IDWriteTextFormat* format) {
    if (!m_factory || !format)
        return E_INVALIDARG;
    const std::wstring& text = SharedEditorText();
    // The 1 by 1 layout is a placeholder until SetRect or AutoGrow gives it a real size.
    HRESULT hr = m_factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format, 1.0f, 1.0f,
                                             m_layout.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    m_boxWidth = 1.0f;
    m_boxHeight = 1.0f;
    RefreshCaretFormat();
    if (FAILED(DrawingEffect::Create(0x88FFFFFF, m_pageBackgroundEffect.ReleaseAndGetAddressOf())) ||
        FAILED(DrawingEffect::Create(0xFF87CEFA, m_textSelectionEffect.ReleaseAndGetAddressOf())) ||
        FAILED(DrawingEffect::Create(0x8087CEFA, m_imageSelectionEffect.ReleaseAndGetAddressOf())) ||
        FAILED(DrawingEffect::Create(0xFF000000, m_caretEffect.ReleaseAndGetAddressOf()))) {
        // Any failure to create an effect is reported as out of memory, whatever code Create
        // returned.
        return E_OUTOFMEMORY;
    }
    m_window = window;
    return S_OK;
}

HRESULT TextEditor::Reset() {
    m_caretAnchor = 0;
    m_caretPosition = 0;
    m_caretPositionOffset = 0;
    SharedEditorText() = L"Text";
    // The text is replaced first, so the layout is resized with the new string. Passing true
    // leaves a pending select-all alone. The caret moves below then cover 0 to 4, the length of
    // "Text", and the flag makes the next SetRect without keepSelection select everything again.
    SetRect(m_boxX, m_boxY, 0.0f, 0.0f, true);
    m_selectAllPending = 1;
    MoveCaret(AtPositionLeading, 0, false, true);
    MoveCaret(AtPositionLeading, 4, true, true);
    return S_OK;
}

HRESULT TextEditor::SetTextFormat(TextFormatInfo format) {
    TextLayoutEditing(m_factory, &SharedEditorText(), &m_layout).ApplyFormatToAll(format);
    // InsertText gives new characters m_editorFormat, and AutoGrow takes its minimum size from
    // m_caretFormat, so both must follow the format applied to the existing text.
    m_editorFormat = format;
    m_caretFormat = format;
    return S_OK;
}

// The pending selection is made once, by the first call with keepSelection false, and covers the
// text as it is by then. Later calls only move and size the box.
HRESULT TextEditor::SetRect(float x, float y, float width, float height, bool keepSelection) {
    if (m_selectAllPending && !keepSelection) {
        MoveCaret(AtPositionLeading, 0, false, true);
        MoveCaret(AtPositionLeading, static_cast<UINT32>(SharedEditorText().size()), true, true);
        m_selectAllPending = 0;
    }
    ApplyRect(x, y, width, height);
    return S_OK;
}

void TextEditor::ApplyRect(float x, float y, float width, float height) {
    m_boxX = x;
    m_boxY = y;
    m_boxWidth = width;
    m_boxHeight = height;
    TextLayoutEditing(m_factory, &SharedEditorText(), &m_layout).ResizeLayout(width, height);
}

HRESULT TextEditor::GetText(std::wstring* out) const {
    if (!out)
        return E_POINTER;
    *out = SharedEditorText();
    return S_OK;
}

// The comparisons are strict, so points on the border miss, and the zero-sized box left by Reset
// is never hit.
bool TextEditor::HitTest(float x, float y) const {
    return x > m_boxX && x < m_boxX + m_boxWidth && y > m_boxY && y < m_boxY + m_boxHeight;
}

HRESULT TextEditor::InsertText(UINT32 position, const wchar_t* characters, UINT32 count) {
    return TextLayoutEditing(m_factory, &SharedEditorText(), &m_layout)
        .InsertTextIntoLayout(position, characters, count, m_editorFormat);
}

HRESULT TextEditor::RemoveText(UINT32 position, UINT32 count) {
    return TextLayoutEditing(m_factory, &SharedEditorText(), &m_layout).RemoveTextFromLayout(position, count);
}

// Reports the larger of text and box without changing either: text 120.7 wide in a box 100 wide is
// reported as 120. Having no layout or no listener counts as success.
HRESULT TextEditor::NotifyLayoutChanged() {
    if (!m_layout || !m_notify)
        return S_OK;
    DWRITE_TEXT_METRICS metrics{};
    m_layout->GetMetrics(&metrics);
    return m_notify->OnTextLayoutChanged(static_cast<int>(m_boxX), static_cast<int>(m_boxY),
                                         static_cast<int>(std::max(metrics.width, m_boxWidth)),
                                         static_cast<int>(std::max(metrics.height, m_boxHeight)));
}

// Widens the layout for typing and tells the listener the size. It stores the new origin but
// doesn't itself set m_boxWidth or m_boxHeight.
HRESULT TextEditor::AutoGrow(ID2D1RenderTarget* target, float x, float y) {
    if (!target || !m_layout)
        return E_POINTER;
    m_boxX = x;
    m_boxY = y;
    const D2D1_SIZE_F size = target->GetSize();
    m_targetWidth = size.width;
    m_targetHeight = size.height;

    // At least eight characters' room, but never past the target's right edge.
    float minimum = static_cast<float>(static_cast<int>(8.0f * m_caretFormat.fontSize));
    // With font size 20 the minimum is 160. At x 700 on a target 800 wide, 860 passes the edge, so
    // it becomes 100.
    if (minimum + x > m_targetWidth)
        minimum = static_cast<float>(static_cast<int>(m_targetWidth - x));
    if (minimum > m_boxWidth) {
        // The layout is widened before it is measured, so that the text wraps at the new width and
        // the metrics below describe that wrapping.
        TextLayoutEditing(m_factory, &SharedEditorText(), &m_layout)
            .ResizeLayout(minimum, m_boxHeight > 0.0f ? m_boxHeight : 1.0f);
    }
    DWRITE_TEXT_METRICS metrics{};
    m_layout->GetMetrics(&metrics);
    float w = std::max(metrics.width, minimum);
    float h = std::max(metrics.height, m_caretFormat.fontSize);
    // Taking the maximum with the box means the size can grow here but never shrink below the
    // current box.
    w = std::max(w, m_boxWidth);
    h = std::max(h, m_boxHeight);
    m_layout->SetMaxWidth(w);
    m_layout->SetMaxHeight(h);
    if (!m_notify)
        return S_OK;
    return m_notify->OnTextLayoutChanged(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                         static_cast<int>(h));
}

void TextEditor::Draw() {
    if (m_renderTarget)
        DrawPage(m_renderTarget);
}

// Paints from back to front: background, selection, caret, then text, so that the translucent
// selection doesn't tint the letters. The lock is held from reading the box until the clip is
// popped.
void TextEditor::DrawPage(RenderTarget* target) {
    if (!m_drawingEnabled || !target)
        return;
    D2D1_MATRIX_3X2_F saved = D2D1::Matrix3x2F::Identity();
    target->GetTransform(&saved);

    CritSecGuard guard(m_lock);
    const D2D1_RECT_F page = D2D1::RectF(m_boxX, m_boxY, m_boxX + m_boxWidth, m_boxY + m_boxHeight);
    target->FillRectangle(page, m_pageBackgroundEffect);
    target->PushAxisAlignedClip(page, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);

    const DWRITE_TEXT_RANGE span = SelectionSpan();
    if (span.length > 0) {
        std::vector<DWRITE_HIT_TEST_METRICS> rects;
        if (SUCCEEDED(m_hitTest->HitTestTextRange(m_layout, SharedEditorText(), span.startPosition, span.length, 0.0f,
                                                  0.0f, &rects))) {
            // Antialiasing is off because neighbouring translucent rectangles with fractional
            // edges would otherwise show seams where they meet.
            target->SetAntialiasing(false);
            for (const auto& r : rects) {
                // The hit test ran with origin 0, 0, so its rectangles are relative to the layout.
                // With the box at 50, 30, a rectangle at 10, 0 is drawn at 60, 30.
                target->FillRectangle(
                    D2D1::RectF(r.left + m_boxX, r.top + m_boxY, r.left + r.width + m_boxX, r.top + r.height + m_boxY),
                    m_textSelectionEffect);
            }
        }
    }
    target->SetAntialiasing(false);
    target->FillRectangle(CaretRectangle(), m_caretEffect);
    target->SetAntialiasing(true);
    target->DrawTextLayout(m_layout, D2D1::RectF(m_boxX, m_boxY, m_boxX + m_boxWidth, m_boxY + m_boxHeight));

    target->SetTransform(saved);
    // Direct2D requires each pushed clip to be popped before EndDraw, so no early return may be
    // added between the push and this line.
    target->PopAxisAlignedClip();
}
