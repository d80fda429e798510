#pragma once
// The localisation map (key to user-visible text) and the language list.
//
// The process-wide instance is filled once on the user-interface thread at start-up, before any
// window or worker thread exists, and only read afterwards: lookups never insert, so no lock is
// needed. Start-up order: InitModuleDirectory, LoadBundleName, LoadLanguageList, SelectLanguage.

#include <windows.h>

#include <map>
#include <string>
#include <vector>

// One language the settings dialog offers.
struct LanguageEntry {
    LANGID id = 0;        // 0 for the row that stands for the system default language
    std::wstring folder;  // the language folder under Resources, e.g. "en.lproj"
    std::wstring nameKey; // localisation key of the language's display name
};

class Localization {
public:
    // The instance the program uses.
    static Localization& Instance();

    // `resources` below is a Resources folder path ending with a backslash; `folder` a language
    // folder path without one.
    void LoadBundleName(const std::wstring& resources);
    void LoadLanguageList(const std::wstring& resources);
    // Chooses the language folder for `id` (0: the system default) from the language list, loads
    // the five text tables from it and returns the folder's name.
    std::wstring SelectLanguage(LANGID id, const std::wstring& resources);

    void LoadLocalizableStrings(const std::wstring& folder);
    void LoadColorPickStrings(const std::wstring& folder);
    void LoadMainMenuStrings(const std::wstring& folder);
    void LoadDeviceSettingsStrings(const std::wstring& folder);
    void LoadIntervalTimerStrings(const std::wstring& folder);

    // The text of `key`, empty when the map has no such key.
    std::wstring GetString(const std::wstring& key) const;
    void SetString(const std::wstring& key, const std::wstring& text);
    void Clear();
    size_t Count() const { return m_strings.size(); }

    std::vector<LanguageEntry> GetLanguageList() const { return m_languages; }

private:
    void PutBuiltIn(const struct BuiltInText* table, size_t count);
    // Reads one table file into the map; the built-in texts stay when it cannot be read.
    void ReadTableIntoMap(const std::wstring& path);

    std::map<std::wstring, std::wstring> m_strings;
    std::vector<LanguageEntry> m_languages;
};

// The process-wide instance, with the Resources folder beside the executable.
void LoadBundleName();
void LoadLanguageList();
std::wstring SelectLanguage(LANGID id);
void LoadLocalizableStrings(const std::wstring& folder);
void LoadColorPickStrings(const std::wstring& folder);
void LoadMainMenuStrings(const std::wstring& folder);
void LoadDeviceSettingsStrings(const std::wstring& folder);
void LoadIntervalTimerStrings(const std::wstring& folder);
std::vector<LanguageEntry> GetLanguageList();
std::wstring GetLocalizedString(const std::wstring& key);

// Reads one ".strings" file; false when it cannot be opened or read.
bool ReadStringsTable(const std::wstring& path, std::vector<std::pair<std::wstring, std::wstring>>* entries);
