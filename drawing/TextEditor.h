#pragma once
// TextEditor: the text tool's box, edited in place. It keeps a DirectWrite layout of the
// text, a caret with an anchor (the selection), the format of the character before the caret
// and the box rectangle; it grows the box as the text grows and reports the box to its owner.
//
// Threads: editing runs on the user-interface thread, drawing may run on the thread that
// draws the canvas. Only DrawPage takes m_lock; the owner serialises editing with drawing.
// All editors of the process edit one shared text, which is unguarded.

#include <dwrite.h>

#include <string>
#include <vector>

#include "drawing/DrawingEffect.h"
#include "drawing/ITextEditorNotify.h"
#include "drawing/RenderTarget.h"
#include "drawing/TextFormatInfo.h"
#include "drawing/TextLayoutHitTest.h"
#include "foundation/ComBase.h"
#include "foundation/CritSec.h"

class TextEditor : public ComBase<QiList<IUnknown, QiListNil>> {
public:
    enum CaretMove : int {
        PreviousCluster = 0,
        NextCluster = 1,
        LineUp = 2,
        LineDown = 3,
        BackChars = 4,
        ForwardChars = 5,
        PreviousWord = 6,
        NextWord = 7,
        LineStart = 8,
        LineEnd = 9,
        TextStart = 10,
        TextEnd = 11,
        AtPositionLeading = 12,
        AtPositionTrailing = 13,
        SelectAll = 14,
    };

    // Edit commands of the owner's menu.
    static constexpr UINT kCommandCopy = 32771;
    static constexpr UINT kCommandPaste = 32772;
    static constexpr UINT kCommandCut = 32773;

    TextEditor(IDWriteFactory* factory, ITextEditorNotify* notify);
    ~TextEditor() override;

    HRESULT Initialize(HWND window, IDWriteTextFormat* format);

    HRESULT Reset();
    HRESULT SetTextFormat(TextFormatInfo format);
    HRESULT SetRect(float x, float y, float width, float height, bool keepSelection);
    void SetScale(float scale) { m_displayScale = scale; }
    void SetImeOffset(float x, float y) {
        m_imeOffsetX = x;
        m_imeOffsetY = y;
    }
    void SetRenderTarget(RenderTarget* target) { m_renderTarget = target; }
    // Replaces the layout queries (tests); null restores DirectWrite's.
    void SetHitTest(TextLayoutHitTest* hitTest) { m_hitTest = hitTest ? hitTest : TextLayoutHitTest::DirectWrite(); }
    IDWriteTextLayout* GetLayout() const { return m_layout; }
    HRESULT GetText(std::wstring* out) const;
    bool HitTest(float x, float y) const;

    void OnKeyDown(UINT keyCode);
    void OnChar(UINT32 character);
    HRESULT OnCommand(UINT commandId);
    void OnMousePress(UINT message, float x, float y);
    void OnMouseMove(float x, float y);
    HRESULT AutoGrow(ID2D1RenderTarget* target, float x, float y);
    void Draw();

    bool MoveCaret(CaretMove move, UINT32 advance, bool extend, bool refreshFormat);
    // (start, length) of the selection, limited to the text.
    DWRITE_TEXT_RANGE SelectionSpan() const;
    UINT32 CaretPosition() const { return m_caretPosition + m_caretPositionOffset; }
    UINT32 CaretAnchor() const { return m_caretAnchor; }
    const TextFormatInfo& CaretFormat() const { return m_caretFormat; }
    D2D1_RECT_F CaretRectangle();
    void DrawPage(RenderTarget* target);

private:
    void RefreshCaretFormat();
    void SnapCaretToCluster(UINT32* position, UINT32* offset, bool trailing, bool skipZeroWidth);
    void LineOfPosition(const std::vector<DWRITE_LINE_METRICS>& lines, UINT32 position, UINT32* line,
                        UINT32* lineStart) const;
    void PlaceSystemCaret(const D2D1_RECT_F& rect);
    void PlaceImeWindow(int x, int y);
    bool SelectAtPoint(float x, float y, bool extend);
    void DeleteSelection();
    void CopySelection();
    void PasteText();
    void ApplyRect(float x, float y, float width, float height);
    HRESULT NotifyLayoutChanged();
    HRESULT InsertText(UINT32 position, const wchar_t* characters, UINT32 count);
    HRESULT RemoveText(UINT32 position, UINT32 count);

    HWND m_window = nullptr;
    ComPointer<RenderTarget> m_renderTarget;
    ComPointer<DrawingEffect> m_pageBackgroundEffect;
    ComPointer<DrawingEffect> m_textSelectionEffect;
    ComPointer<DrawingEffect> m_imageSelectionEffect;
    ComPointer<DrawingEffect> m_caretEffect;
    ComPointer<IDWriteTextLayout> m_layout;
    ComPointer<IDWriteFactory> m_factory;
    TextFormatInfo m_editorFormat{};
    TextFormatInfo m_caretFormat{};
    UINT32 m_caretAnchor = 0;
    UINT32 m_caretPosition = 0;
    UINT32 m_caretPositionOffset = 0;
    float m_boxX = 0.0f;
    float m_boxY = 0.0f;
    float m_boxWidth = 0.0f;
    float m_boxHeight = 0.0f;
    float m_targetWidth = 0.0f;
    float m_targetHeight = 0.0f;
    float m_imeOffsetX = 0.0f;
    float m_imeOffsetY = 0.0f;
    CCritSec m_lock; // held while the page is drawn
    bool m_selecting = false;
    UINT32 m_drawingEnabled = 1;
    UINT32 m_selectAllPending = 0;
    float m_displayScale = 1.0f;
    ITextEditorNotify* m_notify = nullptr; // the owner; not counted
    TextLayoutHitTest* m_hitTest = TextLayoutHitTest::DirectWrite();
};

// Makes an editor over the shared text with `format`; on failure nothing is handed out.
// `initialText` is not used: every editor edits the process's shared text.
HRESULT CreateTextEditor(HWND window, ITextEditorNotify* notify, const wchar_t* initialText, IDWriteTextFormat* format,
                         IDWriteFactory* factory, TextEditor** out);

// The process's shared text, "Text" at start-up.
std::wstring& SharedEditorText();
