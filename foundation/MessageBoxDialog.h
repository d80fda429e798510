#pragma once
// The program's own modal message box (dialog 106): one text and OK / Cancel buttons, which read
// "Yes" / "No" in question mode and a single "OK" in OK-only mode.

#include <windows.h>

constexpr int kMessageBoxDialogId = 106;
constexpr int kMessageBoxTextId = -1;

// What the dialog shows: the text and whether only the OK button is offered.
struct MessageBoxParams {
    const wchar_t* text;
    int okOnly;
};

// Shows the box modally over `parent` and returns IDOK or IDCANCEL (or DialogBoxParamW's
// failure value when the box cannot be shown).
int ShowMessageBox(HWND parent, const wchar_t* text, int okOnly);

// The dialog itself, which ShowMessageBox uses unless another presenter is set.
int ShowMessageBoxDialog(HWND parent, const wchar_t* text, int okOnly);

// Replaces what ShowMessageBox calls (tests put a fake here that answers without showing
// anything) and returns the presenter before; null restores the dialog.
using MessageBoxPresenter = int (*)(HWND parent, const wchar_t* text, int okOnly);
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

INT_PTR CALLBACK MessageBoxDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Where the box goes: centred for a 360 x 160 pixel box on a screen of the given size.
POINT MessageBoxPosition(int screenWidth, int screenHeight);
