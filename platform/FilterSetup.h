#pragma once
// Setup data of a filter (what IFilterMapper2 records about it) and the registration of an
// in-process COM class under HKEY_CLASSES_ROOT\CLSID.

#include <windows.h>

#include <dshow.h>

typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const wchar_t* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};

// Writes HKCR\CLSID\{clsid} (default value: the name) and its server key (default value: the
// module path, "ThreadingModel": the threading model).
HRESULT AMovieSetupRegisterServer(const CLSID& clsid, const wchar_t* name, const wchar_t* modulePath,
                                  const wchar_t* threadingModel = L"Both",
                                  const wchar_t* serverType = L"InprocServer32");

// Removes HKCR\CLSID\{clsid} with everything below it. A class that is not registered is
// not an error.
HRESULT AMovieSetupUnregisterServer(const CLSID& clsid);
