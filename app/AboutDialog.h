#pragma once
// The about box: modal dialog 103, opened from the top bar's About button. It shows the
// program's icon, the product title with the program's version, and the about page
// "Resources\About.html" in the embedded web browser. Its size comes from
// "Resources\AboutProfile.ini" ("AboutLayoutData": "AboutDialogWidth", "AboutDialogHeight", in
// 96-DPI pixels, 500 when missing), scaled to the desktop DPI and fitted to the work area.
// Enter and the close box close it; Esc does not.

#include <windows.h>

namespace AboutDialog {

constexpr UINT kDialogId = 103;
constexpr int kIconId = -1;
constexpr int kVersionLabelId = 1025;
constexpr int kBrowserHostId = 1027;
constexpr UINT kIconResourceId = 109;

// The outer size the dialog takes for a stored size in 96-DPI pixels: scaled to the desktop DPI,
// rounded and clamped to the work area's size.
SIZE FitDialogSize(int width96, int height96, const RECT& workArea);

// The icon of a group icon resource: the first entry 128 pixels wide, else the last one made;
// null when the resource is missing. The caller destroys it.
HICON LoadGroupIconResource(HMODULE module, LPCWSTR name);

} // namespace AboutDialog

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
