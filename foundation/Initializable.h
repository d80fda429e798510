#pragma once
// IInitializable: the one operation a new object runs before anybody else sees it.

#include "foundation/ComPointer.h"

MIDL_INTERFACE("0B3B5912-31A9-49C2-B195-DCABB870AB59")
IInitializable : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Initialize() = 0;
};
__CRT_UUID_DECL(IInitializable, 0x0B3B5912, 0x31A9, 0x49C2, 0xB1, 0x95, 0xDC, 0xAB, 0xB8, 0x70, 0xAB, 0x59)

// Calls Initialize on an object that answers IInitializable and, when that succeeds, hands
// the object out through `out` with a reference for the caller.
template <class I> HRESULT InitializeAndCopyOut(ComPointer<I>& object, I** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    HRESULT hr = S_OK;
    ComPointer<IInitializable> init;
    if (object && SUCCEEDED(object->QueryInterface(__uuidof(IInitializable),
                                                   reinterpret_cast<void**>(init.ReleaseAndGetAddressOf())))) {
        hr = init->Initialize();
    }
    if (SUCCEEDED(hr)) {
        hr = CopyToOut(out, object);
    }
    return hr;
}
