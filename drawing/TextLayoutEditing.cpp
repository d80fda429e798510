/*
 * Edits a string and the DirectWrite layout made from it. A layout's text can't be changed once it
 * exists, so every operation creates a new layout from the string, carries formatting over from
 * the old one and then replaces the caller's layout pointer. Inserting gives the whole text one
 * format, while removing and resizing copy the old formatting run by run. If the new layout can't
 * be created, the old one stays in place and a changed string is put back, so that text and layout
 * keep matching.
 */
#include "drawing/TextLayoutEditing.h"

#include <algorithm>
#include <new>

#include "drawing/DrawingEffect.h"

// Call this only inside a catch block: it rethrows the exception being handled to sort it by type,
// and with none active the bare throw ends the process.
HRESULT CurrentExceptionToHResult() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT TextLayoutEditing::CreateLayoutLike(IDWriteTextLayout* old, float width, float height,
                                            IDWriteTextLayout** out) {
    if (!m_factory || !old)
        return E_POINTER;
    // A text layout is itself a text format, so the old one serves as the base format. Formatting
    // set on ranges doesn't come along this way; the copy functions below bring it over.
    return m_factory->CreateTextLayout(m_text->c_str(), static_cast<UINT32>(m_text->size()), old, width, height, out);
}

// Reads the old layout at one position and applies the result to the whole new range, so the old
// text should be uniform there. A given format replaces the font properties; the font collection,
// drawing effect, inline object and typography still come from the old layout.
void TextLayoutEditing::CopyRangeProperties(IDWriteTextLayout* old, UINT32 oldPosition, IDWriteTextLayout* fresh,
                                            UINT32 newPosition, UINT32 length, const TextFormatInfo* format) {
    // Keeps start plus length within 32 bits: position 5 with length UINT32_MAX gives UINT32_MAX -
    // 5, an open end.
    const DWRITE_TEXT_RANGE range{newPosition, std::min(length, UINT32_MAX - newPosition)};

    ComPointer<IDWriteFontCollection> collection;
    old->GetFontCollection(oldPosition, collection.ReleaseAndGetAddressOf());
    fresh->SetFontCollection(collection, range);

    if (format) {
        fresh->SetFontFamilyName(format->fontFamilyName, range);
        fresh->SetLocaleName(format->localeName, range);
        fresh->SetFontWeight(static_cast<DWRITE_FONT_WEIGHT>(format->fontWeight), range);
        fresh->SetFontStyle(static_cast<DWRITE_FONT_STYLE>(format->fontStyle), range);
        fresh->SetFontStretch(static_cast<DWRITE_FONT_STRETCH>(format->fontStretch), range);
        fresh->SetFontSize(format->fontSize, range);
        fresh->SetUnderline(format->hasUnderline, range);
        fresh->SetStrikethrough(format->hasStrikethrough, range);
    } else {
        wchar_t family[100] = {};
        if (SUCCEEDED(old->GetFontFamilyName(oldPosition, family, ARRAYSIZE(family)))) {
            fresh->SetFontFamilyName(family, range);
        }
        // The locals start with defaults, so a getter that fails still leaves something valid to
        // set.
        DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
        old->GetFontWeight(oldPosition, &weight);
        DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL;
        old->GetFontStyle(oldPosition, &style);
        DWRITE_FONT_STRETCH stretch = DWRITE_FONT_STRETCH_NORMAL;
        old->GetFontStretch(oldPosition, &stretch);
        FLOAT size = 12.0f;
        old->GetFontSize(oldPosition, &size);
        BOOL underline = FALSE, strikethrough = FALSE;
        old->GetUnderline(oldPosition, &underline);
        old->GetStrikethrough(oldPosition, &strikethrough);
        wchar_t locale[85] = {};
        old->GetLocaleName(oldPosition, locale, ARRAYSIZE(locale));
        fresh->SetFontWeight(weight, range);
        fresh->SetFontStyle(style, range);
        fresh->SetFontStretch(stretch, range);
        fresh->SetFontSize(size, range);
        fresh->SetUnderline(underline, range);
        fresh->SetStrikethrough(strikethrough, range);
        fresh->SetLocaleName(locale, range);
    }

    ComPointer<IUnknown> effect;
    old->GetDrawingEffect(oldPosition, effect.ReleaseAndGetAddressOf());
    // Text without an effect gets an opaque black one, so the colour can later be read back from
    // the layout; RefreshCaretFormat reports 0 for a character that has none.
    if (!effect) {
        ComPointer<DrawingEffect> black;
        if (SUCCEEDED(DrawingEffect::Create(0xFF000000, black.ReleaseAndGetAddressOf()))) {
            effect = static_cast<IUnknown*>(black.Get());
        }
    }
    fresh->SetDrawingEffect(effect, range);

    ComPointer<IDWriteInlineObject> inlineObject;
    old->GetInlineObject(oldPosition, inlineObject.ReleaseAndGetAddressOf());
    fresh->SetInlineObject(inlineObject, range);

    ComPointer<IDWriteTypography> typography;
    old->GetTypography(oldPosition, typography.ReleaseAndGetAddressOf());
    fresh->SetTypography(typography, range);
}

// Returns how far the properties checked stay the same from this position, or 0 if the weight
// can't be read. At position 4, with a weight run ending at 10, a size run at 7 and an effect run
// at 12, the result is 3.
UINT32 TextLayoutEditing::SameWeightRunLength(IDWriteTextLayout* layout, UINT32 position) {
    // The run ends where the weight, the size or the colour changes, so every run copied
    // keeps its own properties.
    UINT64 end = UINT64(UINT32_MAX);
    // A failed query sets no limit. The sum is made in 64 bits because a run reaching to the end
    // of the range could overflow 32. The range comes by reference, so it is read after the getter
    // has filled it.
    auto limit = [&](HRESULT hr, const DWRITE_TEXT_RANGE& range) {
        if (SUCCEEDED(hr))
            end = std::min(end, static_cast<UINT64>(range.startPosition) + range.length);
    };
    DWRITE_TEXT_RANGE range{position, 0};
    DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
    HRESULT hr = layout->GetFontWeight(position, &weight, &range);
    if (FAILED(hr))
        return 0;
    limit(hr, range);
    FLOAT size = 0.0f;
    limit(layout->GetFontSize(position, &size, &range), range);
    ComPointer<IUnknown> effect;
    limit(layout->GetDrawingEffect(position, effect.ReleaseAndGetAddressOf(), &range), range);
    return end > position ? static_cast<UINT32>(std::min<UINT64>(end - position, UINT32_MAX)) : 0;
}

// Walks the old text from start to end and copies each run to its place in the new layout, moved
// by shift. Runs are cut at end, so nothing from beyond it is copied.
void TextLayoutEditing::CopyPropertyRuns(IDWriteTextLayout* old, UINT32 start, UINT32 end, UINT32 shift,
                                         IDWriteTextLayout* fresh, bool shiftBackwards) {
    UINT32 position = start;
    while (position < end) {
        UINT32 step = std::min(SameWeightRunLength(old, position), end - position);
        // A layout that reports no run still moves on, so the walk always ends.
        if (step == 0)
            step = end - position;
        // After removing 3 characters at 4, old position 7 lands on 4.
        const UINT32 target = shiftBackwards ? position - shift : position + shift;
        CopyRangeProperties(old, position, fresh, target, step, nullptr);
        position += step;
    }
}

// Copies what applies to the layout as a whole and has no text range. Trimming and line spacing
// are set only if they could be read.
void TextLayoutEditing::CopyLayoutWideProperties(IDWriteTextLayout* old, IDWriteTextLayout* fresh) {
    fresh->SetTextAlignment(old->GetTextAlignment());
    fresh->SetParagraphAlignment(old->GetParagraphAlignment());
    fresh->SetWordWrapping(old->GetWordWrapping());
    fresh->SetReadingDirection(old->GetReadingDirection());
    fresh->SetFlowDirection(old->GetFlowDirection());
    fresh->SetIncrementalTabStop(old->GetIncrementalTabStop());

    DWRITE_TRIMMING trimming{};
    ComPointer<IDWriteInlineObject> sign;
    if (SUCCEEDED(old->GetTrimming(&trimming, sign.ReleaseAndGetAddressOf()))) {
        fresh->SetTrimming(&trimming, sign);
    }
    DWRITE_LINE_SPACING_METHOD method = DWRITE_LINE_SPACING_METHOD_DEFAULT;
    FLOAT spacing = 0.0f, baseline = 0.0f;
    if (SUCCEEDED(old->GetLineSpacing(&method, &spacing, &baseline))) {
        fresh->SetLineSpacing(method, spacing, baseline);
    }
}

HRESULT TextLayoutEditing::ApplyFormatToAll(const TextFormatInfo& format) {
    // This reference keeps the old layout alive while the caller's pointer is replaced.
    ComPointer<IDWriteTextLayout> old = *m_layout;
    if (!old)
        return E_POINTER;
    ComPointer<IDWriteTextLayout> fresh;
    HRESULT hr = CreateLayoutLike(old, old->GetMaxWidth(), old->GetMaxHeight(), fresh.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    // One range covers the whole text, so earlier differences in font between its parts end here.
    // What the format doesn't hold, such as the effect, is taken from the first character.
    CopyRangeProperties(old, 0, fresh, 0, static_cast<UINT32>(m_text->size()), &format);
    *m_layout = fresh;
    return S_OK;
}

HRESULT TextLayoutEditing::InsertTextIntoLayout(UINT32 position, const wchar_t* characters, UINT32 count,
                                                const TextFormatInfo& format) {
    if (!characters && count)
        return E_POINTER;
    // Kept for putting the text back if no layout can be made for the longer string.
    const std::wstring before = *m_text;
    // A position past the end appends.
    position = std::min(position, static_cast<UINT32>(m_text->size()));
    try {
        m_text->insert(position, characters, count);
    } catch (...) {
        return CurrentExceptionToHResult();
    }
    // The format goes to the entire text, not just to the inserted characters.
    HRESULT hr = ApplyFormatToAll(format);
    if (FAILED(hr))
        *m_text = before;
    return hr;
}

HRESULT TextLayoutEditing::RemoveTextFromLayout(UINT32 position, UINT32 count) {
    ComPointer<IDWriteTextLayout> old = *m_layout;
    if (!old)
        return E_POINTER;
    const UINT32 oldLength = static_cast<UINT32>(m_text->size());
    // Nothing to remove counts as success, and text and layout stay untouched.
    if (position >= oldLength || count == 0)
        return S_OK;
    // Limits the removal to what is there: with 10 characters, position 8 and count 5 remove 2.
    // The copying below relies on position + count not passing the old end.
    count = std::min(count, oldLength - position);
    const std::wstring before = *m_text;
    try {
        m_text->erase(position, count);
    } catch (...) {
        return CurrentExceptionToHResult();
    }
    ComPointer<IDWriteTextLayout> fresh;
    HRESULT hr = CreateLayoutLike(old, old->GetMaxWidth(), old->GetMaxHeight(), fresh.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        *m_text = before;
        return hr;
    }
    CopyLayoutWideProperties(old, fresh);
    // The old layout still counts in old positions. Removing 3 at 4 from 10 characters copies 0 to
    // 4 in place and 7 to 10 onto 4 to 7.
    CopyPropertyRuns(old, 0, position, 0, fresh, false);
    CopyPropertyRuns(old, position + count, oldLength, count, fresh, true);
    // Carries over the formatting at the end of the old text, with an open-ended range from the
    // new end.
    CopyRangeProperties(old, oldLength, fresh, static_cast<UINT32>(m_text->size()), UINT32_MAX, nullptr);
    *m_layout = fresh;
    return S_OK;
}

HRESULT TextLayoutEditing::ResizeLayout(float width, float height) {
    ComPointer<IDWriteTextLayout> old = *m_layout;
    if (!old)
        return E_POINTER;
    ComPointer<IDWriteTextLayout> fresh;
    HRESULT hr = CreateLayoutLike(old, width, height, fresh.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    CopyLayoutWideProperties(old, fresh);
    // The text is the same, so every run keeps its position and the shift is 0.
    CopyPropertyRuns(old, 0, static_cast<UINT32>(m_text->size()), 0, fresh, false);
    *m_layout = fresh;
    return S_OK;
}
