#pragma once
// Declares a COM interface from one list of its methods, so that the list also yields a plain
// table of the interface's vtable slots: `offsetof(<Name>Slots, Method) / sizeof(void*)` is the
// slot the compiler gives Method. A check beside the declaration compares those slots with the
// documented ones, at compile time, in every build.
//
// A method list is a macro taking one macro argument M and calling M(name, (parameters)) per
// method, in vtable order.

#include <cstddef>

#define PLATFORM_DECLARE_METHOD(name, parameters) virtual HRESULT STDMETHODCALLTYPE name parameters = 0;
#define PLATFORM_DECLARE_SLOT(name, parameters) void* name;

// The three slots every interface starts with.
#define PLATFORM_IUNKNOWN_SLOTS                                                                                        \
    void* QueryInterface;                                                                                              \
    void* AddRef;                                                                                                      \
    void* Release;

// The four slots IDispatch adds.
#define PLATFORM_IDISPATCH_SLOTS                                                                                       \
    PLATFORM_IUNKNOWN_SLOTS                                                                                            \
    void* GetTypeInfoCount;                                                                                            \
    void* GetTypeInfo;                                                                                                 \
    void* GetIDsOfNames;                                                                                               \
    void* Invoke;

// Fails the build unless `method` sits in vtable slot `slot` of `Interface`.
#define PLATFORM_CHECK_SLOT(Interface, method, slot)                                                                   \
    static_assert(offsetof(Interface##Slots, method) == (slot) * sizeof(void*),                                       \
                  #Interface "::" #method " is not in slot " #slot)

// Fails the build unless `Interface` has exactly `count` slots, its base's included.
#define PLATFORM_CHECK_SLOT_COUNT(Interface, count)                                                                    \
    static_assert(sizeof(Interface##Slots) == (count) * sizeof(void*), #Interface " does not have " #count " slots")
