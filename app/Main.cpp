// Program entry of Pellatix Pro.
//
// For now the entry opens the main window through the window framework and runs the message
// loop until the window is closed. The program's own application object (command router,
// bars, preview window, settings, localised texts, crash dump and start-up log) takes over
// from the plain application base here as it arrives.

#include <windows.h>

#include "foundation/Log.h"
#include "foundation/WindowApplication.h"

using namespace Vesko::WindowApiHelpers;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ComPointer<IWindowApplication> app;
    HRESULT hr = SharedObject<WindowApplication>::Create(app.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        LOG_AT_HERE("application initialisation failed hr = 0x%X", static_cast<unsigned>(hr));
        return 1;
    }

    ComPointer<IWindow> mainWindow;
    if (SUCCEEDED(app->GetMainWindow(mainWindow.ReleaseAndGetAddressOf())) && mainWindow) {
        // Replaced by the localised title and the icon file with the application object.
        mainWindow->SetTitle(L"Pellatix Pro");
    }
    mainWindow = nullptr;

    hr = app->RunMessageLoop();
    return SUCCEEDED(hr) ? 0 : 1;
}
