#pragma once
// The create functions of the main window's seven child windows, one per row of the window area
// table: each makes the handler object of its window (the bars and the preview window). The
// application object creates the children through these, in table order.
//
// The table in ChildWindows.cpp is the one place that names the child window classes. Tests
// swap it for handlers of their own with ReplaceChildWindowCreators.

#include "app/WindowAreaTable.h"
#include "foundation/IWindowMessageHandler.h"

using ChildWindowCreator = HRESULT (*)(Vesko::WindowApiHelpers::IWindowMessageHandler** out);

struct ChildWindowCreators {
    ChildWindowCreator create[AreaCount];
};

// The program's own child window classes.
ChildWindowCreators DefaultChildWindowCreators();

// The creators the application object uses now (user-interface thread only).
const ChildWindowCreators& CurrentChildWindowCreators();
// Installs `creators` for the next application object; returns those it replaces.
ChildWindowCreators ReplaceChildWindowCreators(const ChildWindowCreators& creators);
