#pragma once
// Whether COM is up on the calling thread by the thread's own doing, and how an application
// made on a test's own thread ends there, for tests that check that something was let go
// before its thread shut COM down.

#include <windows.h>

#include <objbase.h>

#include "foundation/ComPointer.h"
#include "foundation/IWindowApplication.h"

namespace TestSupport {

// True while the calling thread is in a single-threaded apartment of its own making (not the
// process's implicit multithreaded one, which any thread joins once another has made it).
inline bool ThreadHasItsApartment() {
    APTTYPE type = APTTYPE_CURRENT;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
}

// Ends `app` as the program does: its main window destroyed, then the last reference let go,
// which ends the application's COM on this thread.
inline void EndApplication(ComPointer<Vesko::WindowApiHelpers::IWindowApplication>& app) {
    ComPointer<Vesko::WindowApiHelpers::IWindow> main;
    app->GetMainWindow(main.ReleaseAndGetAddressOf());
    HWND hwnd = nullptr;
    if (main)
        main->GetWindowHandle(&hwnd);
    main = nullptr;
    DestroyWindow(hwnd);
    app = nullptr;
}

} // namespace TestSupport
