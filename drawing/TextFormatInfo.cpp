/*
 * Builds a font record in normal weight, stretch and style and opaque black, taking family, size
 * and locale from the caller.
 */
#include "drawing/TextFormatInfo.h"

#include <cwchar>

TextFormatInfo MakeTextFormatInfo(const wchar_t* family, float size, const wchar_t* locale) {
    // Zeroing keeps both names terminated, since each copy stops one element short; a null name
    // stays empty.
    TextFormatInfo info{};
    if (family)
        wcsncpy(info.fontFamilyName, family, ARRAYSIZE(info.fontFamilyName) - 1);
    if (locale)
        wcsncpy(info.localeName, locale, ARRAYSIZE(info.localeName) - 1);
    info.fontSize = size;
    info.fontWeight = 400;
    info.fontStretch = 5;
    info.fontStyle = 0;
    info.color = 0xFF000000;
    return info;
}
