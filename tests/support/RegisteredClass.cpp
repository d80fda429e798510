/*
 * Lets CoCreateInstance reach a test's creation function or a class factory taken from a DLL. Both
 * ways of registering first drop the earlier registration, then obtain an IClassFactory, give it
 * to CoRegisterClassObject and let go of their own reference, so that COM's reference keeps the
 * factory alive. The cookie is the object's whole state: nonzero means registered, and a failed
 * registration or a Revoke sets it back to zero.
 */
#include "tests/support/RegisteredClass.h"

#include <new>

#include "foundation/ComPointer.h"

namespace TestSupport {

namespace {

class CreatorFactory : public IClassFactory {
public:
    explicit CreatorFactory(ObjectCreator creator) : m_creator(std::move(creator)) {}
    virtual ~CreatorFactory() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_count)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&m_count);
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The creator receives the caller's interface identifier and out pointer directly, so the
        // reference it stores there belongs to the caller.
        return m_creator(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    ObjectCreator m_creator;
    // Starts at one for whoever called MakeCreatorFactory; Register gives that reference back.
    LONG m_count = 1;
};

} // namespace

IClassFactory* MakeCreatorFactory(ObjectCreator creator) {
    return new (std::nothrow) CreatorFactory(std::move(creator));
}

HRESULT RegisteredClass::Register(REFCLSID clsid, ObjectCreator creator) {
    Revoke();
    IClassFactory* factory = MakeCreatorFactory(std::move(creator));
    if (!factory)
        return E_OUTOFMEMORY;
    HRESULT hr = CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
    // After a successful registration COM holds its own reference; after a failed one this release
    // destroys the factory.
    factory->Release();
    if (FAILED(hr))
        m_cookie = 0;
    return hr;
}

HRESULT RegisteredClass::RegisterFromDll(const std::wstring& dllPath, REFCLSID clsid) {
    Revoke();
    HMODULE module = LoadLibraryW(dllPath.c_str()); // stays loaded: its objects may outlive us
    if (!module)
        return HRESULT_FROM_WIN32(GetLastError());
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto entry = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!entry)
        return HRESULT_FROM_WIN32(GetLastError());
    ComPointer<IClassFactory> factory;
    HRESULT hr = entry(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    hr = CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
    if (FAILED(hr))
        m_cookie = 0;
    return hr;
}

void RegisteredClass::Revoke() {
    if (m_cookie)
        CoRevokeClassObject(m_cookie);
    m_cookie = 0;
}

std::wstring ExecutableDirectory() {
    wchar_t path[MAX_PATH * 2] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
    std::wstring dir(path, n);
    size_t slash = dir.find_last_of(L"\\/");
    // Keeps the separator: "C:\t\a.exe" gives "C:\t\". A path without one, such as the empty
    // string after a failed call, gives an empty result.
    return slash == std::wstring::npos ? std::wstring() : dir.substr(0, slash + 1);
}

} // namespace TestSupport
