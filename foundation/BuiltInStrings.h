#pragma once
// The English texts built into the program, loaded before each table's translated file.

#include <cstddef>

struct BuiltInText {
    const wchar_t* key;
    const wchar_t* text; // null: the text is the key itself
};

struct BuiltInTable {
    const BuiltInText* rows;
    size_t count;
};

BuiltInTable BuiltInLocalizableStrings();
BuiltInTable BuiltInColorPickStrings();
BuiltInTable BuiltInMainMenuStrings();
BuiltInTable BuiltInDeviceSettingsStrings();
BuiltInTable BuiltInIntervalTimerStrings();

// The general text that is a printf format with three int arguments (hours, minutes, seconds).
constexpr const wchar_t* kDurationFormatKey = L"%d hours %d minutes %d seconds";
