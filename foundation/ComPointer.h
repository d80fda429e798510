#pragma once
// Smart pointer and free helpers for interface references. Every interface reference the
// program keeps lives in a ComPointer; every getter hands out a reference with CopyToOut.

#include <unknwn.h>

template <class T> class ComPointer {
public:
    ComPointer(T* p = nullptr) : m_p(p) {
        if (m_p) m_p->AddRef();
    }
    ComPointer(const ComPointer& other) : m_p(other.m_p) {
        if (m_p) m_p->AddRef();
    }
    ~ComPointer() {
        if (m_p) m_p->Release();
        m_p = nullptr;
    }

    ComPointer& operator=(const ComPointer& other) { return Assign(other.m_p); }
    ComPointer& operator=(T* p) { return Assign(p); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }

    // Releases the held reference and returns the slot, for a call that hands out a new one.
    T** ReleaseAndGetAddressOf() {
        T* old = m_p;
        m_p = nullptr;
        if (old) old->Release();
        return &m_p;
    }

    bool operator==(T* p) const { return m_p == p; }
    bool operator!=(T* p) const { return m_p != p; }
    bool operator!() const { return m_p == nullptr; }

private:
    ComPointer& Assign(T* p) {
        // Take the new reference before dropping the old one, so assigning the pointer
        // already held never destroys the object.
        if (p) p->AddRef();
        T* old = m_p;
        m_p = p;
        if (old) old->Release();
        return *this;
    }

    T* m_p;
};

template <class T> void SafeRelease(T** pp) {
    if (pp && *pp) {
        (*pp)->Release();
        *pp = nullptr;
    }
}

template <class T> T* SafeAddRef(T* p) {
    if (p) p->AddRef();
    return p;
}

// Hands the held interface to the caller with a reference of its own.
template <class T> HRESULT CopyToOut(T** out, const ComPointer<T>& p) {
    if (!out) return E_POINTER;
    *out = SafeAddRef(p.Get());
    return S_OK;
}
