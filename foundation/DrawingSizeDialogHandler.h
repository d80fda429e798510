#pragma once
// The canvas-size drop-down: child dialog 101 with one combo box of aspect ratios. Every
// selection is reported to the parent window as WM_COMMAND with MAKEWPARAM(107, index) and the
// dialog's IWindow as lParam (index 0 = "16:9", 1 = "4:3").

#include "foundation/DialogMessageHandler.h"
#include "foundation/IWindowLayout.h"
#include "foundation/SharedObject.h"

namespace Vesko {
namespace WindowApiHelpers {

constexpr UINT kDrawingSizeDialogId = 101;
constexpr int kDrawingSizeComboId = 1003;
constexpr WORD kDrawingSizeCommand = 107;

class DrawingSizeDialogHandler : public IWindowLayoutChild, public DialogMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IWindowMessageHandler>;

    // IWindowLayoutChild
    HRESULT STDMETHODCALLTYPE SetOwner(IUnknown* owner) override;
    HRESULT STDMETHODCALLTYPE ReleaseOwner() override;

    // Fills the combo box and selects "16:9".
    HRESULT STDMETHODCALLTYPE OnInitDialog(WPARAM wParam) override;
    // Reports each selection change of the combo box to the parent window.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    DrawingSizeDialogHandler() = default;
    ~DrawingSizeDialogHandler() override = default;

private:
    ComPointer<IUnknown> m_owner; // user-interface thread only
};

} // namespace WindowApiHelpers
} // namespace Vesko
