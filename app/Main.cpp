// Program entry of Pellatix Pro.
//
// Installs the crash-dump filter first, writes the start-up report of the machine to the log,
// then makes the application object, whose start-up opens the main window with its bars and
// preview window, and runs the message loop until the main window is closed.

#include <windows.h>

#include "app/MorvaneApplication.h"
#include "foundation/CrashDump.h"
#include "foundation/Log.h"
#include "foundation/SystemInfo.h"

using namespace Vesko::WindowApiHelpers;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    InstallCrashHandler(kCrashHandlerWriteDump);
    LogCpuType();
    LogDisplayAdaptersAndVersion();
    LogOsVersion();

    ComPointer<IWindowApplication> app;
    HRESULT hr = SharedObject<MorvaneApplication>::Create(app.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        // Nothing could be shown; the log says why and the exit code tells the caller.
        LOG_AT_HERE("application initialisation failed hr = 0x%X", static_cast<unsigned>(hr));
        return 1;
    }
    app->RunMessageLoop();
    app = nullptr;
    return 0;
}
