#pragma once
// The tool codes of the work area, which are also the kinds of annotation objects.

namespace AnnotationKind {
enum : int {
    None = 0,   // no tool: the stylus's own pen and eraser
    Pencil = 1, // freehand stroke
    Arrow = 2,  // filled arrow from the first point to the last
    Eraser = 3, // clears squares around every point
    ClearArea = 4,
    Line = 5,
    Rectangle = 6,
    Ellipse = 7,
    TextBox = 8,
    Selection = 9, // geometry only; the renderer draws the frame
    Cut = 10,
    SelectionPicture = 11,
    FilePicture = 13,
};
} // namespace AnnotationKind
