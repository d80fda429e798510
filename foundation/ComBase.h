#pragma once
// ComBase<L>: identity for small COM objects that are not made through SharedObject.
// The list answers exactly the interfaces it names:
//   QiList<I, Next>      answers I's IID with the object as I, else asks Next;
//   QiListSelf<C, Next>  answers C's own IID with the object as C, else asks Next;
//   QiListNil            answers nothing.

#include "foundation/ComPointer.h"

struct QiListNil {
protected:
    bool QueryListed(REFIID, void**) { return false; }
};

template <class I, class Next> struct QiList : public I, public Next {
protected:
    bool QueryListed(REFIID iid, void** out) {
        if (IsEqualIID(iid, __uuidof(I))) {
            *out = static_cast<I*>(this);
            return true;
        }
        return Next::QueryListed(iid, out);
    }
};

template <class C, class Next> struct QiListSelf : public Next {
protected:
    bool QueryListed(REFIID iid, void** out) {
        if (IsEqualIID(iid, __uuidof(C))) {
            *out = static_cast<C*>(this);
            return true;
        }
        return Next::QueryListed(iid, out);
    }
};

template <class L> class ComBase : public L {
public:
    virtual ~ComBase() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!L::QueryListed(iid, out)) return E_NOINTERFACE;
        static_cast<IUnknown*>(*out)->AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }

    ULONG STDMETHODCALLTYPE Release() override {
        LONG count = InterlockedDecrement(&m_refCount);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }

protected:
    ComBase() = default;

private:
    LONG m_refCount = 0;
};
