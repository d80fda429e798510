#pragma once
// The colour dialog of the bottom-right bar: the system colour chooser on the program's own
// template 178, which adds an opacity row (trackbar 1015 with edit 740, 0 to 255). While it is
// open every change is sent to the owner at once as the bar's colour command with the colour
// in lParam, so the drawing takes the colour live; the caller sends the final colour after it
// closes. User-interface thread only.

#include <windows.h>

#include <commdlg.h>
#include <d2d1.h>

#include "foundation/ComPointer.h"
#include "foundation/IButton.h"

namespace ColorDialog {

constexpr UINT kTemplateId = 178;
constexpr int kOpacityTrackbarId = 1015;
constexpr int kOpacityEditId = 740;
constexpr int kRedEditId = 706;
constexpr int kGreenEditId = 707;
constexpr int kBlueEditId = 708;

// One opening of the dialog, handed to the hook as the record's custom data.
struct ColorDialogContext {
    int opacity = 255; // 0 to 255: the colour's at opening, then the last one chosen
    int command = 0;   // ToolbarCommand::LineColor or ToolbarCommand::FillColor
    ComPointer<IButton> button;
};

// The hook of the system dialog. It always answers 0, so that the system's own processing
// follows every message.
UINT_PTR CALLBACK ColorDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the dialog on `color` for `owner`; `customColors` are the 16 custom colours kept
// between openings. On OK `color` becomes the colour and opacity chosen and true is returned;
// on Cancel or failure it is left alone.
bool Choose(HWND owner, IButton* button, WORD command, COLORREF* customColors, D2D1_COLOR_F* color);

// The system dialog is reached through this pointer; a test may put its own in (null restores
// ChooseColorW). Returns the one it replaces.
using ChooseColorFunction = BOOL(WINAPI*)(LPCHOOSECOLORW);
ChooseColorFunction SetChooseColorFunction(ChooseColorFunction function);

} // namespace ColorDialog
