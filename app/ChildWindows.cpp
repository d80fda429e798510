#include "app/ChildWindows.h"

#include "app/WindowPreview.h"

#include "foundation/SharedObject.h"
#include "foundation/WindowMessageHandler.h"

using namespace Vesko::WindowApiHelpers;

namespace {

// A child window that shows only the window background: it holds the place of a window class
// that is not part of the program yet, so that the layout and the router work around it.
class EmptyChildWindow : public WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowMessageHandler>;

protected:
    EmptyChildWindow() = default;
    ~EmptyChildWindow() override = default;
};

template <class T> HRESULT Make(IWindowMessageHandler** out) {
    return SharedObject<T>::Create(out);
}

ChildWindowCreators g_creators = DefaultChildWindowCreators();

} // namespace

ChildWindowCreators DefaultChildWindowCreators() {
    ChildWindowCreators creators = {};
    creators.create[AreaTopBar] = &Make<EmptyChildWindow>;
    creators.create[AreaBottomBar] = &Make<EmptyChildWindow>;
    creators.create[AreaBottomRightBar] = &Make<EmptyChildWindow>;
    creators.create[AreaLeftBar] = &Make<EmptyChildWindow>;
    creators.create[AreaRightBar] = &Make<EmptyChildWindow>;
    creators.create[AreaFullScreen] = &Make<EmptyChildWindow>;
    creators.create[AreaPreview] = &Make<WindowPreview>;
    return creators;
}

const ChildWindowCreators& CurrentChildWindowCreators() {
    return g_creators;
}

ChildWindowCreators ReplaceChildWindowCreators(const ChildWindowCreators& creators) {
    ChildWindowCreators old = g_creators;
    g_creators = creators;
    return old;
}
