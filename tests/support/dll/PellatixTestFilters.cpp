// PellatixTestFilters.dll: the virtual camera and the MJPG-to-RGB32 transform as an in-process
// server, so that the program started by tools/run.sh sees a camera under Wine. Test-only:
// registered by run.sh in its own Wine prefix with regsvr32, never shipped.
//
// Registration: the virtual camera's class and one instance in the video input category
// ("Pellatix Virtual Camera", with a "DevicePath"), and the transform under the class
// identifier of the system's MJPEG decompressor, which Wine lacks. Frames come from the
// "camera" folder next to this DLL. The class object also makes the test AVI splitter under the
// system splitter's class identifier, for the user's journey to put in place while it plays.

#include <windows.h>

#include <dshow.h>

#include <string>
#include <utility>

#include "foundation/ComPointer.h"
#include "platform/FilterSetup.h"
#include "tests/support/MjpegTransform.h"
#include "tests/support/RegisteredClass.h"
#include "tests/support/TestAviSplitter.h"
#include "tests/support/VideoInputRegistration.h"
#include "tests/support/VirtualCamera.h"

using namespace TestSupport;

namespace {

HMODULE g_module = nullptr;
const wchar_t kInstance[] = L"PellatixVirtualCamera";
const wchar_t kDevicePath[] = L"\\\\?\\usb#vid_5043&pid_7678#pellatix#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";

std::wstring ModulePath() {
    wchar_t path[MAX_PATH * 2] = {};
    DWORD n = GetModuleFileNameW(g_module, path, ARRAYSIZE(path));
    return std::wstring(path, n);
}

std::wstring ModuleDirectory() {
    std::wstring path = ModulePath();
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

VirtualCameraConfig CameraConfig() {
    VirtualCameraConfig config;
    config.fixtureDirectory = ModuleDirectory() + L"camera\\";
    // Ten frames a second: the picture is a still, so nobody sees the difference, and under Wine
    // fewer frames are drawn beside the window thread's drawing (README, "The Wine version").
    for (TestSupport::VirtualCameraFormat& format : config.formats)
        format.intervals = {1000000};
    return config;
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ObjectCreator creator;
    if (IsEqualCLSID(clsid, CLSID_VirtualCamera)) {
        VirtualCameraConfig config = CameraConfig();
        creator = [config](REFIID wanted, void** object) {
            return CreateVirtualCamera(config, CLSID_VirtualCamera, wanted, object);
        };
    } else if (IsEqualCLSID(clsid, CLSID_MjpegDec)) {
        creator = [](REFIID wanted, void** object) { return CreateMjpegTransform(CLSID_MjpegDec, wanted, object); };
    } else if (IsEqualCLSID(clsid, CLSID_AviSplitter)) {
        // Not registered by DllRegisterServer: the journey puts it in place of Wine's splitter,
        // which decodes MJPG itself, while it plays a recording, and puts Wine's back.
        creator = [](REFIID wanted, void** object) { return CreateTestAviSplitter(wanted, object); };
    } else {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    ComPointer<IClassFactory> factory;
    *factory.ReleaseAndGetAddressOf() = MakeCreatorFactory(std::move(creator)); // takes the new reference
    if (!factory)
        return E_OUTOFMEMORY;
    return factory->QueryInterface(iid, out);
}

// Streaming threads run code of this module: it stays loaded.
STDAPI DllCanUnloadNow() {
    return S_FALSE;
}

STDAPI DllRegisterServer() {
    const std::wstring path = ModulePath();
    HRESULT hr = AMovieSetupRegisterServer(CLSID_VirtualCamera, L"Pellatix Virtual Camera (test only)", path.c_str());
    if (SUCCEEDED(hr))
        hr = AMovieSetupRegisterServer(CLSID_MjpegDec, L"MJPEG Decompressor (Pellatix test stand-in)", path.c_str());
    if (SUCCEEDED(hr)) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        hr = RegisterVideoInputInstance(CLSID_VirtualCamera, kInstance, L"Pellatix Virtual Camera", kDevicePath);
        CoUninitialize();
    }
    return hr;
}

STDAPI DllUnregisterServer() {
    RemoveVideoInputInstance(kInstance);
    AMovieSetupUnregisterServer(CLSID_VirtualCamera);
    AMovieSetupUnregisterServer(CLSID_MjpegDec);
    return S_OK;
}
