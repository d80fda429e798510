#pragma once
// The main window of a started Pellatix Pro, found from outside the program.

#include <windows.h>

namespace TestSupport {

// The visible top-level window of the program's window class that belongs to the process; null
// when there is none (yet). One look, no waiting.
HWND FindProgramMainWindow(DWORD processId);

} // namespace TestSupport
