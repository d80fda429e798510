/*
 * Shows a modal question or notice and returns the button chosen. ShowMessageBox calls through a
 * replaceable function pointer, by default the real dialog, whose procedure fills in the controls
 * on WM_INITDIALOG and ends the box on a button command. The pointer is the only state shared
 * between calls.
 */
#include "foundation/MessageBoxDialog.h"

#include <atomic>
#include <string>

#include "foundation/Localization.h"

namespace {

std::atomic<MessageBoxPresenter> g_presenter{ShowMessageBoxDialog};

} // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    // Null is swapped for the dialog before the exchange, so the stored pointer is never null and
    // ShowMessageBox can call it unchecked.
    return g_presenter.exchange(presenter ? presenter : ShowMessageBoxDialog);
}

int ShowMessageBox(HWND parent, const wchar_t* text, int okOnly) {
    return g_presenter.load()(parent, text, okOnly);
}

int ShowMessageBoxDialog(HWND parent, const wchar_t* text, int okOnly) {
    MessageBoxParams params = {text ? text : L"", okOnly};
    return static_cast<int>(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMessageBoxDialogId), parent,
                                            MessageBoxDialogProc, reinterpret_cast<LPARAM>(&params)));
}

POINT MessageBoxPosition(int screenWidth, int screenHeight) {
    // A 1920 x 1080 screen gives (780, 460); a screen smaller than the box gives negative
    // coordinates.
    return POINT{(screenWidth - 360) / 2, (screenHeight - 160) / 2};
}

INT_PTR CALLBACK MessageBoxDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The record lives on the caller's stack for as long as the box is shown; each box
        // reads its own from the message, so boxes on several threads do not mix.
        const MessageBoxParams* params = reinterpret_cast<const MessageBoxParams*>(lParam);
        if (params)
            SetDlgItemTextW(dialog, kMessageBoxTextId, params->text);
        HWND ok = GetDlgItem(dialog, IDOK);
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (params && params->okOnly) {
            ShowWindow(cancel, SW_HIDE);
            SetWindowTextW(ok, L"OK");
        } else {
            ShowWindow(cancel, SW_SHOW);
            SetWindowTextW(cancel, GetLocalizedString(L"No").c_str());
            SetWindowTextW(ok, GetLocalizedString(L"Yes").c_str());
        }
        POINT position = MessageBoxPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        // SWP_NOSIZE makes the two zero sizes ignored, so the box keeps its template's size.
        SetWindowPos(dialog, nullptr, position.x, position.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS);
        return FALSE;
    }
    case WM_COMMAND:
        // Escape also arrives as IDCANCEL, even with the Cancel button hidden, so callers can get
        // IDCANCEL in OK-only mode.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // The button id given here becomes DialogBoxParamW's return value.
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
