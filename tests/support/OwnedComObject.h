#pragma once
// The identity the stand-ins of a system component share: objects that live as long as their
// owner and count their references in it (so that a test can see every reference given back),
// and, for the IDispatch-based ones, no type information.

#include <windows.h>

#include <oaidl.h>

namespace TestSupport {

template <class... Interfaces> class OwnedComObject : public Interfaces... {
public:
    explicit OwnedComObject(LONG* references) : m_references(references) {}
    virtual ~OwnedComObject() = default;

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++*m_references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--*m_references); }

private:
    LONG* m_references;
};

template <class... Interfaces> class OwnedDispatchObject : public OwnedComObject<Interfaces...> {
public:
    using OwnedComObject<Interfaces...>::OwnedComObject;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

} // namespace TestSupport
