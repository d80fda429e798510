#pragma once
// Texts of the settings and interval-timer dialogs' controls.

#include <windows.h>

#include <string>

// Sets a control's text. A text wider than the control is shown in "Microsoft Sans Serif",
// shrunk in proportional steps until it fits (or reaches one point); a text that fits keeps
// the dialog's font unless `setFont` asks for the one of `pointSize`.
void FitTextToControl(HWND control, const std::wstring& text, int pointSize, bool setFont);

// The text of a dialog's control (at most `maxChars` characters).
std::wstring DialogItemText(HWND dialog, int id, int maxChars);
