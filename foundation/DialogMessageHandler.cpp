#include "foundation/DialogMessageHandler.h"

namespace Vesko {
namespace WindowApiHelpers {

HRESULT DialogMessageHandler::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) {
    if (message != WM_INITDIALOG)
        return WindowMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
    m_window = window;
    HRESULT hr = OnInitDialog(wParam);
    // 1 lets the dialog manager give the default control the focus.
    if (result)
        *result = SUCCEEDED(hr) ? 1 : 0;
    return hr;
}

} // namespace WindowApiHelpers
} // namespace Vesko
