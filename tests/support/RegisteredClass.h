#pragma once
// RegisteredClass: a COM class made available to CoCreateInstance in this test process only
// (CoRegisterClassObject), from a creation function or from an in-process server DLL. Revoked
// when the object goes out of scope. Creation must happen on the registering thread's
// apartment, which is how the tests drive the camera graph.

#include <windows.h>

#include <functional>
#include <string>

namespace TestSupport {

using ObjectCreator = std::function<HRESULT(REFIID iid, void** out)>;

class RegisteredClass {
public:
    RegisteredClass() = default;
    ~RegisteredClass() { Revoke(); }
    RegisteredClass(const RegisteredClass&) = delete;
    RegisteredClass& operator=(const RegisteredClass&) = delete;

    HRESULT Register(REFCLSID clsid, ObjectCreator creator);
    // Loads `dllPath` (kept loaded for the process) and registers its class object for `clsid`.
    HRESULT RegisterFromDll(const std::wstring& dllPath, REFCLSID clsid);
    void Revoke();
    bool IsRegistered() const { return m_cookie != 0; }

private:
    DWORD m_cookie = 0;
};

// A class factory (one reference) whose CreateInstance calls `creator`; no aggregation.
IClassFactory* MakeCreatorFactory(ObjectCreator creator);

// The folder of the running test executable, with a trailing backslash.
std::wstring ExecutableDirectory();

} // namespace TestSupport
