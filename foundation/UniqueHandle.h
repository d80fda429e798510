#pragma once
// UniqueHandle<Traits>: owns one system handle and closes it when it goes out of scope.
// Traits name the handle type, its "no handle" value and its closer:
//
//     struct FileHandleTraits {
//         using Type = HANDLE;
//         static Type Invalid() { return INVALID_HANDLE_VALUE; }
//         static void Close(Type h) { CloseHandle(h); }
//     };

#include <windows.h>

#include <utility>

template <class Traits> class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() : m_handle(Traits::Invalid()) {}
    explicit UniqueHandle(Type handle) : m_handle(handle) {}
    ~UniqueHandle() { Reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Detach()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }

    Type Get() const { return m_handle; }
    bool IsValid() const { return m_handle != Traits::Invalid(); }
    explicit operator bool() const { return IsValid(); }

    // Closes the held handle and returns the slot, for a call that hands out a new one.
    Type* ReleaseAndGetAddressOf() {
        Reset();
        return &m_handle;
    }

    void Reset(Type handle = Traits::Invalid()) {
        if (IsValid())
            Traits::Close(m_handle);
        m_handle = handle;
    }

    Type Detach() {
        Type h = m_handle;
        m_handle = Traits::Invalid();
        return h;
    }

private:
    Type m_handle;
};

// A kernel object that reports failure as INVALID_HANDLE_VALUE (files, ...).
struct FileHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;

// A kernel object that reports failure as null (processes, threads, events, ...).
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { CloseHandle(h); }
};
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;

// A FindFirstFile search.
struct FindHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { FindClose(h); }
};
using UniqueFindHandle = UniqueHandle<FindHandleTraits>;

// An open registry key.
struct RegKeyTraits {
    using Type = HKEY;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { RegCloseKey(h); }
};
using UniqueRegKey = UniqueHandle<RegKeyTraits>;

// A GDI object (font, brush, bitmap, ...).
struct GdiObjectTraits {
    using Type = HGDIOBJ;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
