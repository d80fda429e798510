#pragma once
// CSyncEventHandlerRTS: the synchronous plug-in of the real-time stylus. It asks only for pen
// down, packets and pen up and forwards each, unchanged and on the stylus thread, to one
// listener (ISyncEventHandlerRTS). It aggregates the free-threaded marshaler, so the stylus
// object calls it directly from its own thread.
//
// The listener is not counted. Events that arrive while there is none are dropped. Each
// forwarded call runs under m_listenerLock, and SetListener takes that lock: once
// SetListener(nullptr) returns, no call is running in the listener and none will reach it, so
// a listener clears itself that way before it is destroyed. A listener must therefore never
// wait, inside a forwarded call, for the thread that clears it.

#include "drawing/ISyncEventHandlerRTS.h"
#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"

class CSyncEventHandlerRTS : public IStylusSyncPlugin {
public:
    // A plug-in (count 1) with its free-threaded marshaler, or E_FAIL.
    static HRESULT Create(CSyncEventHandlerRTS** out);

    void SetListener(ISyncEventHandlerRTS* listener);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IStylusPlugin
    HRESULT STDMETHODCALLTYPE RealTimeStylusEnabled(IRealTimeStylus*, ULONG, const TABLET_CONTEXT_ID*) override;
    HRESULT STDMETHODCALLTYPE RealTimeStylusDisabled(IRealTimeStylus*, ULONG, const TABLET_CONTEXT_ID*) override;
    HRESULT STDMETHODCALLTYPE StylusInRange(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID) override;
    HRESULT STDMETHODCALLTYPE StylusOutOfRange(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID) override;
    HRESULT STDMETHODCALLTYPE StylusDown(IRealTimeStylus* source, const StylusInfo* stylus, ULONG propertyCount,
                                         LONG* packet, LONG** inOutPacket) override;
    HRESULT STDMETHODCALLTYPE StylusUp(IRealTimeStylus* source, const StylusInfo* stylus, ULONG propertyCount,
                                       LONG* packet, LONG** inOutPacket) override;
    HRESULT STDMETHODCALLTYPE StylusButtonDown(IRealTimeStylus*, STYLUS_ID, const GUID*, POINT*) override;
    HRESULT STDMETHODCALLTYPE StylusButtonUp(IRealTimeStylus*, STYLUS_ID, const GUID*, POINT*) override;
    HRESULT STDMETHODCALLTYPE InAirPackets(IRealTimeStylus*, const StylusInfo*, ULONG, ULONG, LONG*, ULONG*,
                                           LONG**) override;
    HRESULT STDMETHODCALLTYPE Packets(IRealTimeStylus* source, const StylusInfo* stylus, ULONG packetCount,
                                      ULONG bufferLength, LONG* packets, ULONG* inOutCount,
                                      LONG** inOutPackets) override;
    HRESULT STDMETHODCALLTYPE CustomStylusDataAdded(IRealTimeStylus*, const GUID*, ULONG, const BYTE*) override;
    HRESULT STDMETHODCALLTYPE SystemEvent(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID, SYSTEM_EVENT,
                                          SYSTEM_EVENT_DATA) override;
    HRESULT STDMETHODCALLTYPE TabletAdded(IRealTimeStylus*, IInkTablet*) override;
    HRESULT STDMETHODCALLTYPE TabletRemoved(IRealTimeStylus*, LONG) override;
    HRESULT STDMETHODCALLTYPE Error(IRealTimeStylus*, IStylusPlugin*, RealTimeStylusDataInterest, HRESULT,
                                    LONG_PTR*) override;
    HRESULT STDMETHODCALLTYPE UpdateMapping(IRealTimeStylus*) override;
    HRESULT STDMETHODCALLTYPE DataInterest(RealTimeStylusDataInterest* interest) override;

    // How the stylus object is made; tests hand in their own. Returns the one replaced.
    using StylusFactory = HRESULT (*)(IRealTimeStylus** out);
    static StylusFactory ReplaceStylusFactory(StylusFactory factory);

private:
    CSyncEventHandlerRTS() = default;
    virtual ~CSyncEventHandlerRTS();

    LONG m_refCount = 1;
    ComPointer<IUnknown> m_pMarshaler;
    CCritSec m_listenerLock;
    ISyncEventHandlerRTS* m_listener = nullptr; // guarded by m_listenerLock
};

// Creates the real-time stylus for `window`, adds a new plug-in as its first synchronous
// plug-in, enables it and hands the plug-in out. The stylus object is kept for the rest of the
// process. Every step is logged with its result; any failure returns E_FAIL (E_POINTER for a
// null `out`) and hands out nothing.
HRESULT CreateRealTimeStylus(HWND window, CSyncEventHandlerRTS** out);
