#pragma once
// The identity of the DirectShow objects: a non-delegating IUnknown that supports COM
// aggregation, and the module-wide count of live objects that DllCanUnloadNow reads.

#include <windows.h>

#include <unknwn.h>

// The inner unknown of an aggregatable object. Its methods never forward to the outer object.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

// Counts every live object of the module; the module may unload when this count and the
// server lock count are both zero.
class CBaseObject {
public:
    explicit CBaseObject(const wchar_t* name);
    virtual ~CBaseObject();
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    static LONG ObjectsActive();

private:
    const wchar_t* m_name;
    static LONG s_objectCount;
};

// An object whose IUnknown may be aggregated into an outer object. Derived classes expose
// their interfaces through NonDelegatingQueryInterface and route the IUnknown methods of
// those interfaces to GetOwner() with DECLARE_IUNKNOWN.
class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    CUnknown(const wchar_t* name, IUnknown* outer);
    ~CUnknown() override = default;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // The controlling unknown: the outer object when aggregated, else this object itself.
    IUnknown* GetOwner() const { return m_owner; }

protected:
    LONG m_cRef = 0;

private:
    IUnknown* const m_owner; // not referenced: the owner holds us, never the other way round
};

// Hands out `unknown` through `out` with a reference for the caller.
HRESULT GetInterface(IUnknown* unknown, void** out);

// The IUnknown methods of every interface an object derives from, routed to its owner.
#define DECLARE_IUNKNOWN                                                                                               \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {                                        \
        return GetOwner()->QueryInterface(iid, out);                                                                   \
    }                                                                                                                  \
    ULONG STDMETHODCALLTYPE AddRef() override {                                                                        \
        return GetOwner()->AddRef();                                                                                   \
    }                                                                                                                  \
    ULONG STDMETHODCALLTYPE Release() override {                                                                       \
        return GetOwner()->Release();                                                                                  \
    }
