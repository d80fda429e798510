// The stylus plug-in and the creation of the real-time stylus it is attached to.

#include "drawing/CSyncEventHandlerRTS.h"

#include <new>

#include "foundation/Log.h"

namespace {

// The source name these log lines have always carried.
constexpr const char* kLogSource = "VADereraroruZERurize";

// Default factory behind CurrentStylusFactory. The calling thread must have initialised COM,
// otherwise this call fails and CreateRealTimeStylus reports E_FAIL.
HRESULT CreateSystemStylus(IRealTimeStylus** out) {
    return CoCreateInstance(__uuidof(RealTimeStylus), nullptr, CLSCTX_ALL, __uuidof(IRealTimeStylus),
                            reinterpret_cast<void**>(out));
}

// Returns a reference to a function-local static, so ReplaceStylusFactory can assign through it,
// and the default is in place on first use whatever the order of static initialisation.
CSyncEventHandlerRTS::StylusFactory& CurrentStylusFactory() {
    static CSyncEventHandlerRTS::StylusFactory factory = CreateSystemStylus;
    return factory;
}

} // namespace

// A null `factory` restores CreateSystemStylus, so the stored pointer is never null and
// CreateRealTimeStylus can call it without a check. The returned pointer can be passed back later
// to undo the replacement.
CSyncEventHandlerRTS::StylusFactory CSyncEventHandlerRTS::ReplaceStylusFactory(StylusFactory factory) {
    StylusFactory previous = CurrentStylusFactory();
    CurrentStylusFactory() = factory ? factory : CreateSystemStylus;
    return previous;
}

// `*out` stays null on every failure. On success the caller owns the one reference the object was
// born with.
HRESULT CSyncEventHandlerRTS::Create(CSyncEventHandlerRTS** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The nothrow form turns an allocation failure into a null pointer, so no C++ exception leaves
    // this HRESULT function.
    CSyncEventHandlerRTS* plugin = new (std::nothrow) CSyncEventHandlerRTS();
    if (!plugin)
        return E_FAIL;
    // The outer object passed here is the same pointer that QueryInterface returns for IUnknown.
    // The marshaler sends its interface queries and reference counts to it, while m_pMarshaler
    // holds the marshaler's inner unknown, so the two do not keep each other alive.
    HRESULT hr = CoCreateFreeThreadedMarshaler(static_cast<IStylusSyncPlugin*>(plugin),
                                               plugin->m_pMarshaler.ReleaseAndGetAddressOf());
    WriteLog("<%s:%d>******Create free-threaded marshaller for this object and aggregate it. Result: hr = %x",
             kLogSource, __LINE__, static_cast<unsigned>(hr));
    if (FAILED(hr)) {
        // Drops the creation reference from 1 to 0, which deletes the half-built plug-in. The
        // precise failure code survives only in the log line above.
        plugin->Release();
        return E_FAIL;
    }
    *out = plugin;
    return S_OK;
}

CSyncEventHandlerRTS::~CSyncEventHandlerRTS() = default;

void CSyncEventHandlerRTS::SetListener(ISyncEventHandlerRTS* listener) {
    CritSecGuard guard(m_listenerLock);
    m_listener = listener;
}

HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Both IIDs yield the same pointer, as COM identity requires: two clients comparing IUnknown
    // pointers must see one object.
    if (IsEqualIID(iid, __uuidof(IStylusSyncPlugin)) || IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<IStylusSyncPlugin*>(this);
        AddRef();
        return S_OK;
    }
    // No AddRef here: the aggregated marshaler counts the interface it hands out on this outer
    // object. Until Create has stored the marshaler, a request for IMarshal ends in E_NOINTERFACE.
    if (IsEqualIID(iid, IID_IMarshal) && m_pMarshaler)
        return m_pMarshaler->QueryInterface(iid, out);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CSyncEventHandlerRTS::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

ULONG STDMETHODCALLTYPE CSyncEventHandlerRTS::Release() {
    // The decremented value is kept in a local because m_refCount no longer exists after `delete
    // this`. The interlocked result also ensures that just one thread sees zero.
    const LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

// ---- the three events that are forwarded ----

HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::StylusDown(IRealTimeStylus* source, const StylusInfo* stylus,
                                                           ULONG propertyCount, LONG* packet, LONG** inOutPacket) {
    // The lock covers the call as well as the null test. If it were released in between, another
    // thread could clear and destroy the listener before the call reached it.
    CritSecGuard guard(m_listenerLock);
    if (m_listener)
        m_listener->StylusDown(source, stylus, propertyCount, packet, inOutPacket);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::Packets(IRealTimeStylus* source, const StylusInfo* stylus,
                                                        ULONG packetCount, ULONG bufferLength, LONG* packets,
                                                        ULONG* inOutCount, LONG** inOutPackets) {
    CritSecGuard guard(m_listenerLock);
    if (m_listener)
        m_listener->Packets(source, stylus, packetCount, bufferLength, packets, inOutCount, inOutPackets);
    // The in/out arguments are left untouched when there is no listener, and the stylus gets S_OK
    // either way.
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::StylusUp(IRealTimeStylus* source, const StylusInfo* stylus,
                                                         ULONG propertyCount, LONG* packet, LONG** inOutPacket) {
    CritSecGuard guard(m_listenerLock);
    if (m_listener)
        m_listener->StylusUp(source, stylus, propertyCount, packet, inOutPacket);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::DataInterest(RealTimeStylusDataInterest* interest) {
    if (!interest)
        return E_POINTER;
    *interest = static_cast<RealTimeStylusDataInterest>(RTSDI_StylusDown | RTSDI_Packets | RTSDI_StylusUp);
    // This mask decides which events arrive at all. Forwarding a further event needs its flag here
    // as well as a body in its method.
    return S_OK;
}

// ---- the events the plug-in does not ask for ----

HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::RealTimeStylusEnabled(IRealTimeStylus*, ULONG,
                                                                      const TABLET_CONTEXT_ID*) {
    // These bodies exist because the interface's methods are pure virtual; S_OK lets the stylus
    // carry on as if the event had been handled.
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::RealTimeStylusDisabled(IRealTimeStylus*, ULONG,
                                                                       const TABLET_CONTEXT_ID*) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::StylusInRange(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::StylusOutOfRange(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::StylusButtonDown(IRealTimeStylus*, STYLUS_ID, const GUID*, POINT*) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::StylusButtonUp(IRealTimeStylus*, STYLUS_ID, const GUID*, POINT*) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::InAirPackets(IRealTimeStylus*, const StylusInfo*, ULONG, ULONG, LONG*,
                                                             ULONG*, LONG**) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::CustomStylusDataAdded(IRealTimeStylus*, const GUID*, ULONG,
                                                                      const BYTE*) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::SystemEvent(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID,
                                                            SYSTEM_EVENT, SYSTEM_EVENT_DATA) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::TabletAdded(IRealTimeStylus*, IInkTablet*) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::TabletRemoved(IRealTimeStylus*, LONG) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::Error(IRealTimeStylus*, IStylusPlugin*, RealTimeStylusDataInterest,
                                                      HRESULT, LONG_PTR*) {
    return S_OK;
}
// No mapping is cached here and packets are forwarded as they come, so a changed mapping leaves
// nothing to refresh.
HRESULT STDMETHODCALLTYPE CSyncEventHandlerRTS::UpdateMapping(IRealTimeStylus*) {
    return S_OK;
}

// ---- the stylus object ----

HRESULT CreateRealTimeStylus(HWND window, CSyncEventHandlerRTS** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ComPointer<CSyncEventHandlerRTS> plugin;
    {
        CSyncEventHandlerRTS* created = nullptr;
        if (FAILED(CSyncEventHandlerRTS::Create(&created)))
            return E_FAIL;
        // Must come before the Release below: the count goes 1, 2, 1. In the reverse order it
        // would reach 0 and the pointer stored here would refer to a deleted object.
        plugin = created;
        created->Release(); // the ComPointer holds the creation's reference now
    }

    ComPointer<IRealTimeStylus> stylus;
    HRESULT hr = CurrentStylusFactory()(stylus.ReleaseAndGetAddressOf());
    WriteLog("<%s:%d>******Create real time stylus(RTS) object. Result: hr = %x", kLogSource, __LINE__,
             static_cast<unsigned>(hr));
    // A replaced factory may report success without an object, so the pointer is tested too. From
    // here on, each early return lets the ComPointers release what was made.
    if (FAILED(hr) || !stylus)
        return E_FAIL;

    // A null window is accepted: the stylus is then created and enabled without being attached to
    // one.
    if (window) {
        hr = stylus->put_HWND(reinterpret_cast<HANDLE_PTR>(window));
        WriteLog("<%s:%d>******Attach RTS object to a window. Result: hr = %x", kLogSource, __LINE__,
                 static_cast<unsigned>(hr));
        if (FAILED(hr))
            return E_FAIL;
    }

    // Index 0 puts the plug-in at the front of the synchronous list. The stylus takes its own
    // reference to it.
    hr = stylus->AddStylusSyncPlugin(0, plugin);
    WriteLog("<%s:%d>******Add CSyncEventHandlerRTS object to the list of synchronous plugins in the RTS object. "
             "Result: hr = %x",
             kLogSource, __LINE__, static_cast<unsigned>(hr));
    if (FAILED(hr))
        return E_FAIL;

    // Enabling comes last, so that events start only once the window and the plug-in are in place.
    hr = stylus->put_Enabled(TRUE);
    if (FAILED(hr))
        return E_FAIL;

    // The stylus object holds the plug-in and stays for the rest of the process: this reference
    // is never given back.
    stylus->AddRef();
    *out = plugin;
    // This reference belongs to the caller, who must release it; the local ComPointer gives up its
    // own on return.
    plugin->AddRef();
    WriteLog("<%s:%d>******Enable RTS object. Result: hr = %x", kLogSource, __LINE__, static_cast<unsigned>(hr));
    return S_OK;
}
