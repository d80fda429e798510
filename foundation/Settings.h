#pragma once
// The settings store: values under HKEY_CURRENT_USER\Software\<product name>, the product name
// being the localised "CFBundleName". Each call opens the key, reads or writes one value and
// closes it again, and returns the Win32 status (ERROR_SUCCESS when the value was read or
// written). A value that is missing or cannot be read leaves the caller's variable unchanged.

#include <windows.h>

#include <d2d1.h>

#include <string>

LONG ReadSettingDword(const wchar_t* name, DWORD* value);
LONG WriteSettingDword(const wchar_t* name, DWORD value);
// Strings up to 511 characters; a longer stored value gives ERROR_MORE_DATA.
LONG ReadSettingString(const wchar_t* name, std::wstring* value);
LONG WriteSettingString(const wchar_t* name, const std::wstring& value);

// "Software\<product name>", or an empty string while the product name is not loaded.
std::wstring GetSettingsKeyPath();

// A colour as one setting value: bits 0-7 alpha, 8-15 red, 16-23 green, 24-31 blue.
DWORD PackSettingColor(const D2D1_COLOR_F& color);
D2D1_COLOR_F UnpackSettingColor(DWORD value);
