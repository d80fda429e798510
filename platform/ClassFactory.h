#pragma once
// The class factory of an in-process server and the table of classes it serves. A module
// defines `g_Templates` and `g_cTemplates`; DllGetClassObject hands out a factory for each.

#include "platform/FilterSetup.h"
#include "platform/Unknown.h"

typedef CUnknown* (*LPFNNewCOMObject)(IUnknown* outer, HRESULT* result);
typedef void (*LPFNInitRoutine)(BOOL loading, const CLSID* clsid);

class CFactoryTemplate {
public:
    const wchar_t* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

    bool IsClassID(REFCLSID clsid) const { return IsEqualCLSID(*m_ClsID, clsid) != FALSE; }
    CUnknown* CreateInstance(IUnknown* outer, HRESULT* result) const { return m_lpfnNew(outer, result); }
};

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;
// The module handle of the server, recorded by DllEntryPoint.
extern HINSTANCE g_hInst;

class CClassFactory : public IClassFactory, public CBaseObject {
public:
    explicit CClassFactory(const CFactoryTemplate* factoryTemplate);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

    // True when no client holds the server locked.
    static bool IsLocked();

private:
    const CFactoryTemplate* m_template;
    LONG m_cRef = 0;
    static LONG s_locked;
};

// The server's entry points over g_Templates.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
STDAPI DllCanUnloadNow();
// Called from the module's DllMain: records g_hInst and runs the templates' init routines.
BOOL WINAPI DllEntryPoint(HINSTANCE instance, ULONG reason, void* reserved);
