#pragma once
// The start-up report of the machine and small system queries.

#include <windows.h>

#include <string>

// "CPU Type:<brand string>".
void LogCpuType();
// Five lines per display adapter, then "Version:<product version of the executable>"; nothing
// when DXGI is unavailable.
void LogDisplayAdaptersAndVersion();
// "Os name:<name>;\tMajorVersion:<n>;\tMinorVersion:<n>" with the version Windows really is.
void LogOsVersion();

// The name logged for a Windows version ("windows 7", "windows 10", ...); empty when unknown.
const char* OsVersionName(DWORD major, DWORD minor);

// The name of a media subtype ("MJPG", "PCM", ...), or its GUID text when it is not one we name.
std::wstring GetMediaSubtypeName(const GUID& subtype);

bool IsWindows8OrLater();
bool IsWindows8OrLaterVersion(DWORD major, DWORD minor);

// The "ProductVersion" text of a file's version resource in its first translation; empty when
// the file has none.
std::wstring GetFileProductVersion(const std::wstring& path);
