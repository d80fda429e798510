// Every declared real-time stylus interface against its documented vtable: a method out of
// place, missing or added fails the build of each tree, not a pen stroke on a tablet.

#include "platform/RealTimeStylus.h"

// A method inserted into or dropped from the list shifts all that follow it, so many checks fail
// at once; the first failing one shows where the list went wrong. The table holds only void
// pointers and has no padding: slot 2 is at byte 16 in a 64-bit build and at byte 8 in a 32-bit
// one.
PLATFORM_CHECK_SLOT(IRealTimeStylus, QueryInterface, 0);
PLATFORM_CHECK_SLOT(IRealTimeStylus, AddRef, 1);
PLATFORM_CHECK_SLOT(IRealTimeStylus, Release, 2);
// The interface's own methods start here, after the three of IUnknown.
PLATFORM_CHECK_SLOT(IRealTimeStylus, get_Enabled, 3);
PLATFORM_CHECK_SLOT(IRealTimeStylus, put_Enabled, 4);
PLATFORM_CHECK_SLOT(IRealTimeStylus, get_HWND, 5);
PLATFORM_CHECK_SLOT(IRealTimeStylus, put_HWND, 6);
PLATFORM_CHECK_SLOT(IRealTimeStylus, get_WindowInputRectangle, 7);
PLATFORM_CHECK_SLOT(IRealTimeStylus, put_WindowInputRectangle, 8);
PLATFORM_CHECK_SLOT(IRealTimeStylus, AddStylusSyncPlugin, 9);
PLATFORM_CHECK_SLOT(IRealTimeStylus, RemoveStylusSyncPlugin, 10);
PLATFORM_CHECK_SLOT(IRealTimeStylus, RemoveAllStylusSyncPlugins, 11);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetStylusSyncPlugin, 12);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetStylusSyncPluginCount, 13);
PLATFORM_CHECK_SLOT(IRealTimeStylus, AddStylusAsyncPlugin, 14);
PLATFORM_CHECK_SLOT(IRealTimeStylus, RemoveStylusAsyncPlugin, 15);
PLATFORM_CHECK_SLOT(IRealTimeStylus, RemoveAllStylusAsyncPlugins, 16);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetStylusAsyncPlugin, 17);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetStylusAsyncPluginCount, 18);
PLATFORM_CHECK_SLOT(IRealTimeStylus, get_ChildRealTimeStylusPlugin, 19);
PLATFORM_CHECK_SLOT(IRealTimeStylus, putref_ChildRealTimeStylusPlugin, 20);
PLATFORM_CHECK_SLOT(IRealTimeStylus, AddCustomStylusDataToQueue, 21);
PLATFORM_CHECK_SLOT(IRealTimeStylus, ClearStylusQueues, 22);
PLATFORM_CHECK_SLOT(IRealTimeStylus, SetAllTabletsMode, 23);
PLATFORM_CHECK_SLOT(IRealTimeStylus, SetSingleTabletMode, 24);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetTablet, 25);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetTabletContextIdFromTablet, 26);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetTabletFromTabletContextId, 27);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetAllTabletContextIds, 28);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetStyluses, 29);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetStylusForId, 30);
PLATFORM_CHECK_SLOT(IRealTimeStylus, SetDesiredPacketDescription, 31);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetDesiredPacketDescription, 32);
PLATFORM_CHECK_SLOT(IRealTimeStylus, GetPacketDescriptionData, 33);
// Catches a method appended after the last one, which would move no other slot. The sum is 3
// inherited + 31 own = 34.
PLATFORM_CHECK_SLOT_COUNT(IRealTimeStylus, 34);

// AddRef and Release come from the same macro as in the table above, so they are not checked
// again.
PLATFORM_CHECK_SLOT(IStylusPlugin, QueryInterface, 0);
PLATFORM_CHECK_SLOT(IStylusPlugin, RealTimeStylusEnabled, 3);
PLATFORM_CHECK_SLOT(IStylusPlugin, RealTimeStylusDisabled, 4);
PLATFORM_CHECK_SLOT(IStylusPlugin, StylusInRange, 5);
PLATFORM_CHECK_SLOT(IStylusPlugin, StylusOutOfRange, 6);
PLATFORM_CHECK_SLOT(IStylusPlugin, StylusDown, 7);
PLATFORM_CHECK_SLOT(IStylusPlugin, StylusUp, 8);
// Both button calls take the same parameters, so swapping them in the list would still compile and
// deliver each event to the wrong method. These two checks stop that.
PLATFORM_CHECK_SLOT(IStylusPlugin, StylusButtonDown, 9);
PLATFORM_CHECK_SLOT(IStylusPlugin, StylusButtonUp, 10);
PLATFORM_CHECK_SLOT(IStylusPlugin, InAirPackets, 11);
PLATFORM_CHECK_SLOT(IStylusPlugin, Packets, 12);
PLATFORM_CHECK_SLOT(IStylusPlugin, CustomStylusDataAdded, 13);
PLATFORM_CHECK_SLOT(IStylusPlugin, SystemEvent, 14);
PLATFORM_CHECK_SLOT(IStylusPlugin, TabletAdded, 15);
PLATFORM_CHECK_SLOT(IStylusPlugin, TabletRemoved, 16);
PLATFORM_CHECK_SLOT(IStylusPlugin, Error, 17);
PLATFORM_CHECK_SLOT(IStylusPlugin, UpdateMapping, 18);
PLATFORM_CHECK_SLOT(IStylusPlugin, DataInterest, 19);
// 3 inherited + 17 own = 20.
PLATFORM_CHECK_SLOT_COUNT(IStylusPlugin, 20);
// The synchronous and asynchronous plug-ins add no slot of their own.
static_assert(sizeof(IStylusSyncPlugin) == sizeof(IStylusPlugin), "IStylusSyncPlugin adds no data");
// Either interface holds just its vtable pointer, so the sizes agree. Their slot tables are
// aliases of IStylusPluginSlots, which the checks above cover.
static_assert(sizeof(IStylusAsyncPlugin) == sizeof(IStylusPlugin), "IStylusAsyncPlugin adds no data");

// The first and last of the four IDispatch slots pin down the whole block.
PLATFORM_CHECK_SLOT(IInkTablet2, GetTypeInfoCount, 3);
PLATFORM_CHECK_SLOT(IInkTablet2, Invoke, 6);
// First slot after 3 from IUnknown and 4 from IDispatch.
PLATFORM_CHECK_SLOT(IInkTablet2, get_DeviceKind, 7);
PLATFORM_CHECK_SLOT_COUNT(IInkTablet2, 8);
