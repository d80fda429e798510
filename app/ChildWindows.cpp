/*
 * Maps each window area to a function that makes its handler object, and keeps the map in one
 * replaceable global that starts out with the program's own classes.
 */
#include "app/ChildWindows.h"

#include "app/WindowBottomBar.h"
#include "app/WindowBottomRBar.h"
#include "app/WindowFullScreen.h"
#include "app/WindowLeftBar.h"
#include "app/WindowPreview.h"
#include "app/WindowRightBar.h"
#include "app/WindowTopBar.h"

#include "foundation/SharedObject.h"

using namespace Vesko::WindowApiHelpers;

namespace {

template <class T> HRESULT Make(IWindowMessageHandler** out) {
    return SharedObject<T>::Create(out);
}

ChildWindowCreators g_creators = DefaultChildWindowCreators();

} // namespace

ChildWindowCreators DefaultChildWindowCreators() {
    // Starts with null pointers, so an area without a line below would be left with nothing to
    // call.
    ChildWindowCreators creators = {};
    creators.create[AreaTopBar] = &Make<WindowTopBar>;
    creators.create[AreaBottomBar] = &Make<WindowBottomBar>;
    creators.create[AreaBottomRightBar] = &Make<WindowBottomRBar>;
    creators.create[AreaLeftBar] = &Make<WindowLeftBar>;
    creators.create[AreaRightBar] = &Make<WindowRightBar>;
    creators.create[AreaFullScreen] = &Make<WindowFullScreen>;
    creators.create[AreaPreview] = &Make<WindowPreview>;
    return creators;
}

const ChildWindowCreators& CurrentChildWindowCreators() {
    return g_creators;
}

// Returns the old table by value, so a caller can put it back later; references from
// CurrentChildWindowCreators see the new one at once.
ChildWindowCreators ReplaceChildWindowCreators(const ChildWindowCreators& creators) {
    ChildWindowCreators old = g_creators;
    g_creators = creators;
    return old;
}
