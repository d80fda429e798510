/*
 * Creates objects through the function in a class table entry and hands out the interface the
 * client asked for. A factory starts with no references, so its creator must add one before using
 * it; the lock count is shared by all factories.
 */
#include "platform/ClassFactory.h"

#include <new>

LONG CClassFactory::s_locked = 0;

CClassFactory::CClassFactory(const CFactoryTemplate* factoryTemplate)
    : CBaseObject(L"Class factory"), m_template(factoryTemplate) {}

HRESULT CClassFactory::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        return GetInterface(static_cast<IClassFactory*>(this), out);
    }
    return E_NOINTERFACE;
}

ULONG CClassFactory::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG CClassFactory::Release() {
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0)
        delete this;
    // Uses the local count, as the object may be gone by now.
    return static_cast<ULONG>(count);
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // An aggregating caller must ask for the inner unknown.
    if (outer && !IsEqualIID(iid, IID_IUnknown))
        return CLASS_E_NOAGGREGATION;

    HRESULT hr = S_OK;
    // A creator that returns null without setting hr is reported as out of memory.
    CUnknown* object = m_template->CreateInstance(outer, &hr);
    if (!object)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // Deleted directly, since no reference has been taken yet.
        delete object;
        return hr;
    }
    // Hold the object while asking for the interface, so a failed request destroys it.
    object->NonDelegatingAddRef();
    // The non-delegating call reaches the object's own unknown; the delegating one would go to the
    // outer object under aggregation.
    hr = object->NonDelegatingQueryInterface(iid, out);
    object->NonDelegatingRelease();
    return hr;
}

// Locks add up: two calls with TRUE need two with FALSE.
HRESULT CClassFactory::LockServer(BOOL lock) {
    if (lock) {
        InterlockedIncrement(&s_locked);
    } else {
        InterlockedDecrement(&s_locked);
    }
    return S_OK;
}

bool CClassFactory::IsLocked() {
    // Exchanging 0 for 0 changes nothing and serves as an atomic read; the result is true while
    // the count is not zero.
    return InterlockedCompareExchange(&s_locked, 0, 0) != 0;
}
