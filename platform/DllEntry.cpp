// The in-process server's entry points over the module's class table.

#include "platform/ClassFactory.h"

#include <new>

HINSTANCE g_hInst = nullptr;

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Checked before the class lookup, so an unsupported interface gives E_NOINTERFACE even for an
    // unknown class.
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory))
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        if (!g_Templates[i].IsClassID(clsid))
            continue;
        CClassFactory* factory = new (std::nothrow) CClassFactory(&g_Templates[i]);
        if (!factory)
            return E_OUTOFMEMORY;
        // The count goes from 0 to 1 here, to 2 when the query succeeds, and back to 1 for the
        // caller. If the query fails, Release destroys the factory.
        factory->AddRef();
        HRESULT hr = factory->QueryInterface(iid, out);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
    // Both must be clear: a client may lock the server while no object exists.
    return (CClassFactory::IsLocked() || CBaseObject::ObjectsActive() != 0) ? S_FALSE : S_OK;
}

BOOL WINAPI DllEntryPoint(HINSTANCE instance, ULONG reason, void*) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // Set first, so that the init routines can already use the module handle.
        g_hInst = instance;
        for (int i = 0; i < g_cTemplates; ++i) {
            if (g_Templates[i].m_lpfnInit)
                g_Templates[i].m_lpfnInit(TRUE, g_Templates[i].m_ClsID);
        }
        break;
    case DLL_PROCESS_DETACH:
        // Runs in table order again, not in reverse.
        for (int i = 0; i < g_cTemplates; ++i) {
            if (g_Templates[i].m_lpfnInit)
                g_Templates[i].m_lpfnInit(FALSE, g_Templates[i].m_ClsID);
        }
        break;
    default:
        break;
    }
    return TRUE;
}
