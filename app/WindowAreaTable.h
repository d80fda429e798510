#pragma once
// The window area table: the design rectangles of the main window's seven child windows, in the
// 1000 x 640 design space. The application object creates each child from its row and the
// main-window layout inserts them in the same order, so a row's position is also the child's
// index in the layout.

#include "app/LayoutRow.h"

enum WindowArea : int {
    AreaTopBar = 0,
    AreaBottomBar = 1,
    AreaBottomRightBar = 2,
    AreaLeftBar = 3,
    AreaRightBar = 4,
    AreaFullScreen = 5,
    AreaPreview = 6,
    AreaCount = 7,
};

extern const LayoutRow kWindowAreaTable[AreaCount];
