#pragma once
// The command codes the program's windows send each other in WM_COMMAND.
//
// ToolbarCommand travels in the low word of wParam: from the bars to the main window, and from
// the application's router on to the preview window. EngineNotification travels in the high
// word of command 144: engines and renderers post it to the preview window, which passes it to
// the main window, whose router hands it to the one bar that shows it. Its codes and payloads
// are defined with the renderer (drawing/EngineNotification.h), which the engines and the
// windows all reach. Every sender and receiver uses these names, never a bare number.

#include <windows.h>

#include "drawing/EngineNotification.h"

namespace ToolbarCommand {
enum : WORD {
    ModeLive = 0,
    ModePlayback = 1,
    ModeDrawing = 2,
    FullView = 16,
    Undo = 32,
    Redo = 33,
    Snapshot = 34,
    ImportImage = 35,
    ExportImage = 36,
    Freeze = 37,
    FlipHorizontal = 39,
    FlipVertical = 40,
    IntervalTimer = 41,
    WhiteBalance = 42,
    ToolPencil = 64,
    ToolArrow = 65,
    ToolEraser = 66,
    EraseAll = 67,
    ToolLine = 68,
    ToolRectangle = 69,
    ToolEllipse = 70,
    ToolText = 71,
    ToolSelection = 72,
    CutSelection = 73,
    CreateFromSelection = 74,
    ToolNone = 75,
    OpenSettings = 96,
    Record = 97,
    Rotate = 98,
    LineColor = 100,
    FillColor = 101,
    TextFont = 102,
    StrokeWidth = 103,
    PageWhite = 104,
    PageBlack = 105,
    OpenMedia = 106,
    CanvasSize = 107,
    Play = 108,
    Pause = 109,
    AutoFocus = 112,
    Brightness = 113,
    ZoomOut = 114,
    ZoomIn = 115,
    Seek = 116,
    Volume = 117,
    EngineNotification = ::EngineNotification::kCommand,
    ReopenAudio = 4096,
    TextCopy = 32771,
    TextPaste = 32772,
    TextCut = 32773,
};
} // namespace ToolbarCommand
