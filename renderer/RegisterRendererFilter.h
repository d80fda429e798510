#pragma once
// Registration of KvVideoR: the COM class (InprocServer32, threading model "Both") and the
// filter in the DirectShow filter category, so that the program finds it by class identifier.

#include <windows.h>

// Registers (true) or unregisters (false) the class and the filter of this module.
HRESULT RegisterRendererFilter(bool registering);
