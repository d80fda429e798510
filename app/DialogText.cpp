#include "app/DialogText.h"

#include <map>
#include <vector>

#include "foundation/WindowDC.h"

namespace {

// One font per pixel height for the life of the process: controls only borrow the fonts they
// are given, so they must outlive every dialog.
HFONT FontOfHeight(int height) {
    static std::map<int, HFONT> fonts; // user-interface thread only
    auto found = fonts.find(height);
    if (found != fonts.end())
        return found->second;
    HFONT font = CreateFontW(-height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, L"Microsoft Sans Serif");
    if (font)
        fonts[height] = font;
    return font;
}

} // namespace

void FitTextToControl(HWND control, const std::wstring& text, int pointSize, bool setFont) {
    WindowDC windowDC(control);
    const HDC dc = windowDC.Get();
    RECT rect = {};
    GetWindowRect(control, &rect);
    const LONG available = rect.right - rect.left;
    HFONT font = nullptr;
    for (;;) {
        font = FontOfHeight(MulDiv(pointSize, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72));
        SIZE extent = {};
        BOOL measured = FALSE;
        if (dc && font) {
            HGDIOBJ old = SelectObject(dc, font);
            measured = GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            SelectObject(dc, old);
        }
        if (!measured || extent.cx <= available || pointSize <= 1)
            break;
        // Proportionally smaller, and always at least one point smaller, so the steps end.
        int next = static_cast<int>(static_cast<long long>(pointSize) * available / extent.cx);
        pointSize = next < pointSize ? (next < 1 ? 1 : next) : pointSize - 1;
        setFont = true;
    }
    if (setFont && font)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetWindowTextW(control, text.c_str());
}

std::wstring DialogItemText(HWND dialog, int id, int maxChars) {
    std::vector<wchar_t> buffer(static_cast<size_t>(maxChars) + 1, L'\0');
    GetDlgItemTextW(dialog, id, buffer.data(), maxChars + 1);
    return buffer.data();
}
