#pragma once
// SharedObject<T>: gives a concrete class its reference count and its QueryInterface.
//
// T derives from its interfaces, leaves the IUnknown slots abstract and names its interface
// list, in the order of its bases:
//
//     class Button : public IButton, public IWindowLayoutChild, ... {
//     public:
//         using Interfaces = InterfaceList<IButton, IWindowLayoutChild, ...>;
//     };
//
// A request for IID_IUnknown always answers the first interface of the list: the identity.

#include <new>
#include <utility>

#include "foundation/Initializable.h"

template <class... I> struct InterfaceList;

template <> struct InterfaceList<> {
    template <class Obj> static bool Find(Obj*, REFIID, void**) { return false; }
};

template <class First, class... Rest> struct InterfaceList<First, Rest...> {
    using Identity = First;
    template <class Obj> static bool Find(Obj* object, REFIID iid, void** out) {
        if (IsEqualIID(iid, __uuidof(First)) || IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<First*>(object);
            return true;
        }
        return InterfaceList<Rest...>::Find(object, iid, out);
    }
};

template <class T> class SharedObject final : public T {
public:
    template <class... Args> explicit SharedObject(Args&&... args) : T(std::forward<Args>(args)...) {}

    // Allocates, constructs and initialises an object and hands it out through `out`.
    // On failure nothing stays alive and *out is null.
    template <class I, class... Args> static HRESULT Create(I** out, Args&&... args) {
        if (!out) return E_POINTER;
        *out = nullptr;
        SharedObject* object = new (std::nothrow) SharedObject(std::forward<Args>(args)...);
        if (!object) return E_FAIL;
        ComPointer<I> local(static_cast<I*>(object));
        return InitializeAndCopyOut(local, out);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!T::Interfaces::Find(static_cast<T*>(this), iid, out)) return E_NOINTERFACE;
        static_cast<IUnknown*>(*out)->AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }

    ULONG STDMETHODCALLTYPE Release() override {
        LONG count = InterlockedDecrement(&m_refCount);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }

private:
    ~SharedObject() override = default;

    LONG m_refCount = 0;
};
