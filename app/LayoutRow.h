#pragma once
// One row of a static layout table: a widget's or a window's design rectangle, in design units
// (device-independent pixels of the 1000 x 640 design layout). The name is a label only.

struct LayoutRow {
    const wchar_t* name;
    int x;
    int y;
    int width;
    int height;
};
