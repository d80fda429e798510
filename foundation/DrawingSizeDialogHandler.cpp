/*
 * Fills a combo box with two aspect ratios and passes the user's choice on to the dialog's parent.
 * OnInitDialog needs m_window, which DialogMessageHandler stores just before calling it; OnCommand
 * later uses the same window to find the combo box and the parent.
 */
#include "foundation/DrawingSizeDialogHandler.h"

namespace Vesko {
namespace WindowApiHelpers {

HRESULT DrawingSizeDialogHandler::SetOwner(IUnknown* owner) {
    m_owner = owner;
    return S_OK;
}

HRESULT DrawingSizeDialogHandler::ReleaseOwner() {
    // The reference is counted, so an owner that also holds this handler stays alive until this
    // call.
    m_owner = nullptr;
    return S_OK;
}

HRESULT DrawingSizeDialogHandler::OnInitDialog(WPARAM) {
    HWND dialog = nullptr;
    if (m_window && SUCCEEDED(m_window->GetWindowHandle(&dialog)) && dialog) {
        SendDlgItemMessageW(dialog, kDrawingSizeComboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"16:9"));
        SendDlgItemMessageW(dialog, kDrawingSizeComboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"4:3"));
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the parent is not told of this first selection.
        SendDlgItemMessageW(dialog, kDrawingSizeComboId, CB_SETCURSEL, 0, 0);
    }
    // Not negative would move the focus; the dialog answers WM_INITDIALOG with 0.
    return E_NOTIMPL;
}

HRESULT DrawingSizeDialogHandler::OnCommand(WPARAM wParam, LPARAM) {
    if (!m_window)
        return E_FAIL;
    if (LOWORD(wParam) == kDrawingSizeComboId && HIWORD(wParam) == CBN_SELCHANGE) {
        HWND dialog = nullptr;
        HWND parent = nullptr;
        m_window->GetWindowHandle(&dialog);
        LRESULT index = SendDlgItemMessageW(dialog, kDrawingSizeComboId, CB_GETCURSEL, 0, 0);
        if (index != CB_ERR && SUCCEEDED(m_window->GetParentWindowHandle(&parent)) && parent) {
            // Choosing "4:3" sends 107 in the low word and 1 in the high word.
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(kDrawingSizeCommand, static_cast<WORD>(index)),
                         reinterpret_cast<LPARAM>(static_cast<IWindow*>(m_window.Get())));
        }
    }
    return S_OK;
}

} // namespace WindowApiHelpers
} // namespace Vesko
