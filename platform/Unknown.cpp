#include "platform/Unknown.h"

LONG CBaseObject::s_objectCount = 0;

CBaseObject::CBaseObject(const wchar_t* name) : m_name(name) {
    InterlockedIncrement(&s_objectCount);
}

CBaseObject::~CBaseObject() {
    InterlockedDecrement(&s_objectCount);
}

LONG CBaseObject::ObjectsActive() {
    return InterlockedCompareExchange(&s_objectCount, 0, 0);
}

CUnknown::CUnknown(const wchar_t* name, IUnknown* outer)
    : CBaseObject(name),
      // A plain object is its own owner. The cast goes through INonDelegatingUnknown, whose
      // three slots have the layout of IUnknown's, so the owner's calls reach the inner unknown.
      m_owner(outer ? outer : reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this))) {}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown)) {
        return GetInterface(reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this)), out);
    }
    return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG CUnknown::NonDelegatingRelease() {
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        // Guard against a destructor that briefly takes and drops a reference of its own.
        m_cRef = 1;
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

HRESULT GetInterface(IUnknown* unknown, void** out) {
    if (!out)
        return E_POINTER;
    *out = unknown;
    unknown->AddRef();
    return S_OK;
}
