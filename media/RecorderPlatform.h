#pragma once
// What the recorder asks of the system, each through a function pointer whose default is the
// system's own: the sink writer, the performance counter, the free space of a drive, the local
// time and the Windows version. Tests put fakes here (the sink writer cannot encode under
// every system the tests run on, and a recording's timing and naming need a fixed clock).
// The message box is reached through ShowMessageBox, which has its own presenter.

#include <windows.h>

#include <mfidl.h>
#include <mfreadwrite.h>

struct RecorderPlatform {
    using SinkWriterFactory = HRESULT(STDAPICALLTYPE*)(LPCWSTR url, IMFByteStream* stream, IMFAttributes* attributes,
                                                       IMFSinkWriter** writer);
    using CounterQuery = BOOL(WINAPI*)(LARGE_INTEGER* value);
    using FreeSpaceQuery = BOOL(WINAPI*)(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                         PULARGE_INTEGER totalFree);
    using LocalTimeQuery = void(WINAPI*)(LPSYSTEMTIME time);
    using VersionQuery = bool (*)();

    SinkWriterFactory createSinkWriter;
    CounterQuery queryCounter;
    CounterQuery queryFrequency;
    FreeSpaceQuery queryFreeSpace;
    LocalTimeQuery queryLocalTime;
    VersionQuery isWindows8OrLater;
};

// The system's own functions.
RecorderPlatform SystemRecorderPlatform();

// The functions in use; read once by each operation that needs them.
RecorderPlatform CurrentRecorderPlatform();

// Replaces the functions in use (a null member keeps the system's) and returns those replaced.
// Set it while no recording runs.
RecorderPlatform SetRecorderPlatform(const RecorderPlatform& platform);
