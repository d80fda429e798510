#pragma once
// DialogMessageHandler: the base of dialog handlers. WM_INITDIALOG stores the dialog's window
// and calls OnInitDialog; every other message is dispatched as for any window.

#include "foundation/WindowMessageHandler.h"

namespace Vesko {
namespace WindowApiHelpers {

class DialogMessageHandler : public WindowMessageHandler {
public:
    HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) override;

protected:
    DialogMessageHandler() = default;
    virtual ~DialogMessageHandler() = default;
};

} // namespace WindowApiHelpers
} // namespace Vesko
