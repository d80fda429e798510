#pragma once
// TextLayoutEditing: inserts and removes text while keeping a DirectWrite layout's
// formatting. Each operation makes a new layout from the changed text and copies the old
// layout's properties over; on any failure the old layout stays in place.

#include <dwrite.h>

#include <string>

#include "drawing/TextFormatInfo.h"
#include "foundation/ComPointer.h"

class TextLayoutEditing {
public:
    TextLayoutEditing(IDWriteFactory* factory, std::wstring* text, ComPointer<IDWriteTextLayout>* layout)
        : m_factory(factory), m_text(text), m_layout(layout) {}

    // The whole text takes `format` and the drawing effect found at position 0.
    HRESULT ApplyFormatToAll(const TextFormatInfo& format);
    // Inserts `count` units at `position` (limited to the text) and re-formats the whole
    // text with `format`.
    HRESULT InsertTextIntoLayout(UINT32 position, const wchar_t* characters, UINT32 count,
                                 const TextFormatInfo& format);
    // Removes up to `count` units at `position`; the runs after them move back.
    HRESULT RemoveTextFromLayout(UINT32 position, UINT32 count);
    // A layout of the same text and formatting with a new maximum size.
    HRESULT ResizeLayout(float width, float height);

    // (start, UINT32_MAX - start): a range from `start` to the end of any text.
    static DWRITE_TEXT_RANGE TextRangeToEnd(UINT32 start) { return {start, UINT32_MAX - start}; }

private:
    HRESULT CreateLayoutLike(IDWriteTextLayout* old, float width, float height, IDWriteTextLayout** out);
    static void CopyRangeProperties(IDWriteTextLayout* old, UINT32 oldPosition, IDWriteTextLayout* fresh,
                                    UINT32 newPosition, UINT32 length, const TextFormatInfo* format);
    static UINT32 SameWeightRunLength(IDWriteTextLayout* layout, UINT32 position);
    static void CopyPropertyRuns(IDWriteTextLayout* old, UINT32 start, UINT32 end, UINT32 shift,
                                 IDWriteTextLayout* fresh, bool shiftBackwards);
    static void CopyLayoutWideProperties(IDWriteTextLayout* old, IDWriteTextLayout* fresh);

    IDWriteFactory* m_factory;
    std::wstring* m_text;
    ComPointer<IDWriteTextLayout>* m_layout;
};

// E_OUTOFMEMORY for an allocation failure in flight, E_FAIL for any other exception; call
// only from a catch block.
HRESULT CurrentExceptionToHResult();
