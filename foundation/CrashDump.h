#pragma once
// The crash-dump filter: after an unhandled exception it writes "MorvaneDumpfile.dmp" to the
// temporary folder, a log line naming the fault and the module it happened in, a log line with
// the registers, and lets the process end.

#include <windows.h>

// Bit 0 of the flags installs the crash-dump filter for the life of the process.
constexpr int kCrashHandlerWriteDump = 1;

void InstallCrashHandler(int flags);

// The unhandled-exception filter; returns EXCEPTION_EXECUTE_HANDLER, so the process ends.
LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* pointers);
