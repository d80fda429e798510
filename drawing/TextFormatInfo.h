#pragma once
// The font chosen for text boxes, copied by value between the preview window, the work
// area, the text editor and the text annotations. Holds no pointers.

#include <windows.h>

struct TextFormatInfo {
    wchar_t fontFamilyName[1024]; // NUL-terminated, e.g. "Calibri"
    wchar_t localeName[85];       // NUL-terminated locale name for DirectWrite
    float fontSize;               // DIPs in the editor; points in a text annotation
    INT32 fontWeight;             // DWRITE_FONT_WEIGHT, 400 normal
    INT32 fontStretch;            // DWRITE_FONT_STRETCH, 5 normal
    INT32 fontStyle;              // DWRITE_FONT_STYLE, 0 normal
    UINT32 color;                 // 0xAARRGGBB
    BOOL hasUnderline;
    BOOL hasStrikethrough;
};

// A record with the given family and size and normal weight, stretch and style.
TextFormatInfo MakeTextFormatInfo(const wchar_t* family, float size, const wchar_t* locale = L"");
