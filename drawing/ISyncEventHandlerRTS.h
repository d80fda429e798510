#pragma once
// The listener the stylus plug-in (CSyncEventHandlerRTS) forwards pen events to: pen down, the
// packets while down and pen up, with the plug-in's own arguments, unchanged, on the real-time
// stylus thread. The listener does its own locking. Packets hold the properties the stylus
// reports for each point, x and y first (HIMETRIC, 0.01 mm); `Packets` carries `packetCount`
// packets in `bufferLength` values.

#include "platform/RealTimeStylus.h"

#define DRAWING_ISYNCEVENTHANDLERRTS_METHODS(M)                                                                        \
    M(StylusDown, (IRealTimeStylus * source, const StylusInfo* stylus, ULONG propertyCount, LONG* packet,              \
                   LONG** inOutPacket))                                                                                \
    M(Packets, (IRealTimeStylus * source, const StylusInfo* stylus, ULONG packetCount, ULONG bufferLength,             \
                LONG* packets, ULONG* inOutCount, LONG** inOutPackets))                                                \
    M(StylusUp, (IRealTimeStylus * source, const StylusInfo* stylus, ULONG propertyCount, LONG* packet,                \
                 LONG** inOutPacket))

MIDL_INTERFACE("F1652936-2933-47FA-A8E9-0BF1BDC383F2")
ISyncEventHandlerRTS : public IUnknown {
    DRAWING_ISYNCEVENTHANDLERRTS_METHODS(PLATFORM_DECLARE_METHOD)
};
__CRT_UUID_DECL(ISyncEventHandlerRTS, 0xF1652936, 0x2933, 0x47FA, 0xA8, 0xE9, 0x0B, 0xF1, 0xBD, 0xC3, 0x83, 0xF2)
struct ISyncEventHandlerRTSSlots {
    PLATFORM_IUNKNOWN_SLOTS
    DRAWING_ISYNCEVENTHANDLERRTS_METHODS(PLATFORM_DECLARE_SLOT)
};

PLATFORM_CHECK_SLOT(ISyncEventHandlerRTS, StylusDown, 3);
PLATFORM_CHECK_SLOT(ISyncEventHandlerRTS, Packets, 4);
PLATFORM_CHECK_SLOT(ISyncEventHandlerRTS, StylusUp, 5);
PLATFORM_CHECK_SLOT_COUNT(ISyncEventHandlerRTS, 6);
