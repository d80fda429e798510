// KvVideoR.dll: the in-process server of the renderer filter.

#include <windows.h>

#include "platform/ClassFactory.h"
#include "renderer/CD2DVideoRender.h"
#include "renderer/RegisterRendererFilter.h"

// Ties the class identifier to its creation function and setup data; the count below is computed
// from the array and follows its rows.
CFactoryTemplate g_Templates[] = {
    {kRendererFriendlyName, &CLSID_D2DVideoRender, CD2DVideoRender::CreateInstance, nullptr, &g_RendererSetupFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// Registering and unregistering share one routine and differ only in the flag.
STDAPI DllRegisterServer() {
    return RegisterRendererFilter(true);
}

STDAPI DllUnregisterServer() {
    return RegisterRendererFilter(false);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    return DllEntryPoint(instance, reason, reserved);
}
