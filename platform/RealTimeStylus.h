/*
 * Declares the binary contract between the program and the system's pen input object: the records
 * and enumerations that cross it, and the COM interfaces on both sides. The program drives
 * IRealTimeStylus and adds plug-ins to it by index; the object then calls back through the
 * IStylusPlugin methods. Each method list is expanded twice, once into the pure virtual interface
 * and once into a table of pointers for the slot checks. The system's binaries fix the layouts,
 * values and method order, so nothing here may be reordered or renumbered.
 */
#pragma once
// The real-time stylus (the Tablet PC pen input that reaches synchronous plug-ins on its own
// thread) and the second tablet interface, as far as this program uses them: mingw-w64 ships
// the ink automation interfaces (IInkTablet, IInkCursor) but neither of these. Written from the
// documented interface layouts; each method list is in vtable order, and
// RealTimeStylusLayout.cpp checks every slot against the documented one.

#include <windows.h>
#include <msinkaut.h>
#include <tpcshrd.h>
#include <unknwn.h>

#include "platform/InterfaceSlots.h"

// ---- types ----

typedef DWORD STYLUS_ID;

// The stylus and tablet context a packet came from.
struct StylusInfo {
    // GetTabletFromTabletContextId turns this id into the tablet object.
    TABLET_CONTEXT_ID tcid;
    // GetStylusForId turns this id into the cursor object.
    STYLUS_ID cid;
    BOOL bIsInvertedCursor;
};

// What a plug-in asks to be told (IStylusPlugin::DataInterest).
enum RealTimeStylusDataInterest {
    // The cast gives -1, a value with all bits set that still fits an int, so it includes each
    // flag below.
    RTSDI_AllData = static_cast<int>(0xFFFFFFFF),
    RTSDI_None = 0,
    // From here on each value is a single bit, so interests combine with |: down, packets and up
    // give 0x80 | 0x100 | 0x200 = 0x380. The result of | is an int and needs a cast back to this
    // type before DataInterest can store it.
    RTSDI_Error = 0x1,
    RTSDI_RealTimeStylusEnabled = 0x2,
    RTSDI_RealTimeStylusDisabled = 0x4,
    RTSDI_StylusNew = 0x8,
    RTSDI_StylusInRange = 0x10,
    RTSDI_InAirPackets = 0x20,
    RTSDI_StylusOutOfRange = 0x40,
    RTSDI_StylusDown = 0x80,
    RTSDI_Packets = 0x100,
    RTSDI_StylusUp = 0x200,
    // Button up has the lower bit, while the method list puts button down first: the bits do not
    // follow the slot order.
    RTSDI_StylusButtonUp = 0x400,
    RTSDI_StylusButtonDown = 0x800,
    RTSDI_SystemEvents = 0x1000,
    RTSDI_TabletAdded = 0x2000,
    RTSDI_TabletRemoved = 0x4000,
    RTSDI_CustomStylusDataAdded = 0x8000,
    RTSDI_UpdateMapping = 0x10000,
};

// Picks the queue in AddCustomStylusDataToQueue. The named values begin at 1, so a zeroed variable
// names no queue.
enum StylusQueue {
    SyncStylusQueue = 1,
    AsyncStylusQueueImmediate = 2,
    AsyncStylusQueue = 3,
};

// SystemEvent takes this record by value, so its size and padding are part of the call itself.
// With natural alignment wKey lies at offset 2, xPos at 4, yPos at 8, bCursorMode at 12 and
// dwButtonState at 16, which makes 20 bytes.
struct SYSTEM_EVENT_DATA {
    BYTE bModifier;
    WCHAR wKey;
    LONG xPos;
    LONG yPos;
    BYTE bCursorMode;
    DWORD dwButtonState;
};

// These numbers arrive from the system in PROPERTY_METRICS::Units, so a changed value would
// mislabel the measurements.
enum PROPERTY_UNITS {
    PROPERTY_UNITS_DEFAULT = 0,
    PROPERTY_UNITS_INCHES = 1,
    PROPERTY_UNITS_CENTIMETERS = 2,
    PROPERTY_UNITS_DEGREES = 3,
    PROPERTY_UNITS_RADIANS = 4,
    PROPERTY_UNITS_SECONDS = 5,
    PROPERTY_UNITS_POUNDS = 6,
    PROPERTY_UNITS_GRAMS = 7,
    PROPERTY_UNITS_SILINEAR = 8,
    PROPERTY_UNITS_SIROTATION = 9,
    PROPERTY_UNITS_ENGLINEAR = 10,
    PROPERTY_UNITS_ENGROTATION = 11,
    PROPERTY_UNITS_SLUGS = 12,
    PROPERTY_UNITS_KELVIN = 13,
    PROPERTY_UNITS_FAHRENHEIT = 14,
    PROPERTY_UNITS_AMPERES = 15,
    PROPERTY_UNITS_CANDELA = 16,
};

// Describes the raw LONG values of one packet property, which nLogicalMin and nLogicalMax bound.
// Scale by the reported range, not by a fixed one: with limits of 0 and 1023, a raw 256 is 256 /
// 1023, about a quarter of the range.
struct PROPERTY_METRICS {
    LONG nLogicalMin;
    LONG nLogicalMax;
    PROPERTY_UNITS Units;
    FLOAT fResolution;
};

// GetPacketDescriptionData hands out an array of these in the order of the values in a packet, so
// the index of a property's guid is also the index of its LONG. One entry takes 32 bytes: a
// 16-byte GUID and four 4-byte fields.
struct PACKET_PROPERTY {
    GUID guid;
    PROPERTY_METRICS PropertyMetrics;
};

// The kind of device behind a tablet (IInkTablet2::get_DeviceKind).
enum TabletDeviceKind {
    // Zero is a real kind, so a zeroed variable reads as a mouse when get_DeviceKind fails; test
    // the HRESULT first.
    TDK_Mouse = 0,
    TDK_Pen = 1,
    TDK_Touch = 2,
};

// ---- interfaces ----

struct IStylusSyncPlugin;
struct IStylusAsyncPlugin;

// The parentheses round each parameter list keep its commas inside one macro argument. The plug-in
// types must be declared before the list is expanded, hence the forward declarations above. By the
// COM rules, the caller releases interface pointers handed out through a double pointer and frees
// arrays handed out that way with CoTaskMemFree.
#define PLATFORM_IREALTIMESTYLUS_METHODS(M)                                                                            \
    M(get_Enabled, (BOOL * enabled))                                                                                   \
    M(put_Enabled, (BOOL enabled))                                                                                     \
    M(get_HWND, (HANDLE_PTR * window))                                                                                 \
    M(put_HWND, (HANDLE_PTR window))                                                                                   \
    M(get_WindowInputRectangle, (RECT * rectangle))                                                                    \
    M(put_WindowInputRectangle, (const RECT* rectangle))                                                               \
    M(AddStylusSyncPlugin, (ULONG index, IStylusSyncPlugin * plugin))                                                  \
    M(RemoveStylusSyncPlugin, (ULONG index, IStylusSyncPlugin * *plugin))                                              \
    M(RemoveAllStylusSyncPlugins, ())                                                                                  \
    M(GetStylusSyncPlugin, (ULONG index, IStylusSyncPlugin * *plugin))                                                 \
    M(GetStylusSyncPluginCount, (ULONG * count))                                                                       \
    M(AddStylusAsyncPlugin, (ULONG index, IStylusAsyncPlugin * plugin))                                                \
    M(RemoveStylusAsyncPlugin, (ULONG index, IStylusAsyncPlugin * *plugin))                                            \
    M(RemoveAllStylusAsyncPlugins, ())                                                                                 \
    M(GetStylusAsyncPlugin, (ULONG index, IStylusAsyncPlugin * *plugin))                                               \
    M(GetStylusAsyncPluginCount, (ULONG * count))                                                                      \
    M(get_ChildRealTimeStylusPlugin, (IRealTimeStylus * *child))                                                       \
    M(putref_ChildRealTimeStylusPlugin, (IRealTimeStylus * child))                                                     \
    M(AddCustomStylusDataToQueue, (StylusQueue queue, const GUID* id, ULONG size, BYTE* data))                         \
    M(ClearStylusQueues, ())                                                                                           \
    M(SetAllTabletsMode, (BOOL useMouseForInput))                                                                      \
    M(SetSingleTabletMode, (IInkTablet * tablet))                                                                      \
    M(GetTablet, (IInkTablet * *tablet))                                                                               \
    M(GetTabletContextIdFromTablet, (IInkTablet * tablet, TABLET_CONTEXT_ID * tcid))                                   \
    M(GetTabletFromTabletContextId, (TABLET_CONTEXT_ID tcid, IInkTablet * *tablet))                                    \
    M(GetAllTabletContextIds, (ULONG * count, TABLET_CONTEXT_ID * *tcids))                                             \
    M(GetStyluses, (IInkCursors * *cursors))                                                                           \
    M(GetStylusForId, (STYLUS_ID id, IInkCursor * *cursor))                                                            \
    M(SetDesiredPacketDescription, (ULONG count, const GUID* properties))                                              \
    M(GetDesiredPacketDescription, (ULONG * count, GUID * *properties))                                                \
    M(GetPacketDescriptionData, (TABLET_CONTEXT_ID tcid, FLOAT * inkToDeviceScaleX, FLOAT * inkToDeviceScaleY,         \
                                 ULONG * count, PACKET_PROPERTY * *properties))

// The interface id stands twice, as text here and as numbers in __CRT_UUID_DECL below, and the two
// must agree.
MIDL_INTERFACE("A8BB5D22-3144-4A7B-93CD-F34A16BE513A")
IRealTimeStylus : public IUnknown {
    PLATFORM_IREALTIMESTYLUS_METHODS(PLATFORM_DECLARE_METHOD)
};
// Gives __uuidof its value for this type under mingw-w64. The last eight bytes keep the order of
// the text: 93CD-F34A16BE513A becomes 0x93, 0xCD, 0xF3 and so on.
__CRT_UUID_DECL(IRealTimeStylus, 0xA8BB5D22, 0x3144, 0x4A7B, 0x93, 0xCD, 0xF3, 0x4A, 0x16, 0xBE, 0x51, 0x3A)
struct IRealTimeStylusSlots {
    // The inherited slots must come first, as in the vtable: three pointers put get_Enabled at
    // offset 24 in a 64-bit build, and 24 / 8 is slot 3.
    PLATFORM_IUNKNOWN_SLOTS
    PLATFORM_IREALTIMESTYLUS_METHODS(PLATFORM_DECLARE_SLOT)
};

// The calls a plug-in receives. All of them are pure virtual, so a plug-in class must define even
// those whose events it leaves out of DataInterest. The inOut arguments of the packet calls let a
// plug-in put other data in place of what came in.
#define PLATFORM_ISTYLUSPLUGIN_METHODS(M)                                                                              \
    M(RealTimeStylusEnabled, (IRealTimeStylus * source, ULONG count, const TABLET_CONTEXT_ID* tcids))                  \
    M(RealTimeStylusDisabled, (IRealTimeStylus * source, ULONG count, const TABLET_CONTEXT_ID* tcids))                 \
    M(StylusInRange, (IRealTimeStylus * source, TABLET_CONTEXT_ID tcid, STYLUS_ID stylus))                             \
    M(StylusOutOfRange, (IRealTimeStylus * source, TABLET_CONTEXT_ID tcid, STYLUS_ID stylus))                          \
    M(StylusDown, (IRealTimeStylus * source, const StylusInfo* stylus, ULONG propertyCount, LONG* packet,              \
                   LONG** inOutPacket))                                                                                \
    M(StylusUp, (IRealTimeStylus * source, const StylusInfo* stylus, ULONG propertyCount, LONG* packet,                \
                 LONG** inOutPacket))                                                                                  \
    M(StylusButtonDown, (IRealTimeStylus * source, STYLUS_ID stylus, const GUID* button, POINT* position))              \
    M(StylusButtonUp, (IRealTimeStylus * source, STYLUS_ID stylus, const GUID* button, POINT* position))                \
    M(InAirPackets, (IRealTimeStylus * source, const StylusInfo* stylus, ULONG packetCount, ULONG bufferLength,        \
                     LONG* packets, ULONG* inOutCount, LONG** inOutPackets))                                           \
    M(Packets, (IRealTimeStylus * source, const StylusInfo* stylus, ULONG packetCount, ULONG bufferLength,             \
                LONG* packets, ULONG* inOutCount, LONG** inOutPackets))                                                \
    M(CustomStylusDataAdded, (IRealTimeStylus * source, const GUID* id, ULONG size, const BYTE* data))                 \
    M(SystemEvent, (IRealTimeStylus * source, TABLET_CONTEXT_ID tcid, STYLUS_ID stylus, SYSTEM_EVENT event,            \
                    SYSTEM_EVENT_DATA data))                                                                           \
    M(TabletAdded, (IRealTimeStylus * source, IInkTablet * tablet))                                                    \
    M(TabletRemoved, (IRealTimeStylus * source, LONG tabletIndex))                                                     \
    M(Error, (IRealTimeStylus * source, IStylusPlugin * plugin, RealTimeStylusDataInterest interest, HRESULT error,    \
              LONG_PTR * key))                                                                                         \
    M(UpdateMapping, (IRealTimeStylus * source))                                                                       \
    M(DataInterest, (RealTimeStylusDataInterest * interest))

MIDL_INTERFACE("A81436D8-4757-4FD1-A185-133F97C6C545")
IStylusPlugin : public IUnknown {
    PLATFORM_ISTYLUSPLUGIN_METHODS(PLATFORM_DECLARE_METHOD)
};
__CRT_UUID_DECL(IStylusPlugin, 0xA81436D8, 0x4757, 0x4FD1, 0xA1, 0x85, 0x13, 0x3F, 0x97, 0xC6, 0xC5, 0x45)
struct IStylusPluginSlots {
    PLATFORM_IUNKNOWN_SLOTS
    PLATFORM_ISTYLUSPLUGIN_METHODS(PLATFORM_DECLARE_SLOT)
};

// A plug-in called on the stylus thread itself; adds nothing to IStylusPlugin.
MIDL_INTERFACE("A157B174-482F-4D71-A3F6-3A41DDD11BE9")
IStylusSyncPlugin : public IStylusPlugin{};
// With no method of its own, the interface differs from its base by this id alone, which is what
// QueryInterface goes by.
__CRT_UUID_DECL(IStylusSyncPlugin, 0xA157B174, 0x482F, 0x4D71, 0xA3, 0xF6, 0x3A, 0x41, 0xDD, 0xD1, 0x1B, 0xE9)
using IStylusSyncPluginSlots = IStylusPluginSlots;

// A plug-in called on the window's thread; adds nothing to IStylusPlugin.
MIDL_INTERFACE("A7CCA85A-31BC-4CD2-AADC-3289A3AF11C8")
IStylusAsyncPlugin : public IStylusPlugin{};
__CRT_UUID_DECL(IStylusAsyncPlugin, 0xA7CCA85A, 0x31BC, 0x4CD2, 0xAA, 0xDC, 0x32, 0x89, 0xA3, 0xAF, 0x11, 0xC8)
using IStylusAsyncPluginSlots = IStylusPluginSlots;

#define PLATFORM_IINKTABLET2_METHODS(M) M(get_DeviceKind, (TabletDeviceKind * kind))

// Derives from IDispatch and not from IInkTablet, so an IInkTablet pointer must be taken here
// through QueryInterface, never by a cast.
MIDL_INTERFACE("90C91AD2-FA36-49D6-9516-CE8D570F6F85")
IInkTablet2 : public IDispatch {
    PLATFORM_IINKTABLET2_METHODS(PLATFORM_DECLARE_METHOD)
};
__CRT_UUID_DECL(IInkTablet2, 0x90C91AD2, 0xFA36, 0x49D6, 0x95, 0x16, 0xCE, 0x8D, 0x57, 0x0F, 0x6F, 0x85)
struct IInkTablet2Slots {
    PLATFORM_IDISPATCH_SLOTS
    PLATFORM_IINKTABLET2_METHODS(PLATFORM_DECLARE_SLOT)
};

// The real-time stylus object of the system.
class DECLSPEC_UUID("E26B366D-F998-43CE-836F-CB6D904432B0") RealTimeStylus;
// The class has no body here: it serves to carry the class id, which __uuidof(RealTimeStylus)
// yields for CoCreateInstance.
__CRT_UUID_DECL(RealTimeStylus, 0xE26B366D, 0xF998, 0x43CE, 0x83, 0x6F, 0xCB, 0x6D, 0x90, 0x44, 0x32, 0xB0)
