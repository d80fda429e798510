/*
 * Fills one map from key to user-visible text and keeps the list of languages that can be chosen.
 * Each of the five text tables is laid down in two layers, the built-in texts first and the
 * language folder's file over them, so a file that cannot be read still leaves usable text.
 * LoadLanguageList has to run before SelectLanguage, which looks up the folder in that list and
 * falls back to the default folder when nothing matches. The free functions at the end forward to
 * the shared instance.
 */
#include "foundation/Localization.h"

#include <cstdlib>
#include <new>

#include "foundation/BuiltInStrings.h"
#include "foundation/FileHelpers.h"
#include "foundation/StringsFileReader.h"
#include "foundation/UniqueHandle.h"

namespace {

// Tables are a few kilobytes; anything far larger is not one of ours.
constexpr LONGLONG kMaxTableBytes = 4 * 1024 * 1024;

constexpr const wchar_t* kSystemDefaultKey = L"e4u-Ot-phP.title";
constexpr const wchar_t* kFirstLanguageKey = L"w5b-Rt-zuZ.title";
constexpr const wchar_t* kDefaultFolder = L"en.lproj";

// Copies unit by unit, which is lossless because wchar_t is 16 bits wide on Windows; surrogate
// pairs stay as they are.
std::wstring ToWide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring ResourcesFolder() {
    // Joined without a separator, so GetModuleDirectory has to end with a backslash.
    return GetModuleDirectory() + L"Resources\\";
}

// The table file `name`: the English one, else the Traditional Chinese one, else the first file
// of that name anywhere under the Resources folder; empty when there is none.
std::wstring FindTableFile(const std::wstring& resources, const std::wstring& name) {
    // The order is the preference: the first folder that holds the file wins, and the recursive
    // search runs only when neither does.
    for (const wchar_t* folder : {L"en.lproj\\", L"zh-Hant.lproj\\"}) {
        std::wstring path = resources + folder + name;
        if (FileExists(path))
            return path;
    }
    std::string root = WStringToMultiByte(resources, CP_ACP);
    while (!root.empty() && root.back() == '\\')
        root.pop_back();
    std::vector<std::string> found;
    FindFilesRecursive(root.c_str(), WStringToMultiByte(name, CP_ACP).c_str(), found);
    return found.empty() ? std::wstring() : MultiByteToWString(found.front(), CP_ACP);
}

} // namespace

// Pairs are appended in the order the parser yields them, duplicates included; LoadLanguageList
// depends on that order. Whatever the caller had in *entries is discarded, even when the file
// cannot be opened.
bool ReadStringsTable(const std::wstring& path, std::vector<std::pair<std::wstring, std::wstring>>* entries) {
    if (!entries)
        return false;
    entries->clear();
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    // Checked before the buffer is allocated. The limit also guarantees that the size fits the
    // DWORD that ReadFile takes.
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxTableBytes)
        return false;
    try {
        std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        // An empty file skips the read, leaves got at 0 and is not treated as a failure.
        if (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
            return false;
        }
        // Parses the count really read, which may be below the size asked for earlier if the file
        // shrank in between.
        for (StringsEntry& entry : ReadStringsFile(bytes.data(), got)) {
            entries->emplace_back(ToWide(entry.key), ToWide(entry.text));
        }
    } catch (const std::bad_alloc&) {
        // Drops the pairs added so far, so running out of memory never hands back half a table.
        entries->clear();
        return false;
    }
    return true;
}

Localization& Localization::Instance() {
    static Localization instance;
    return instance;
}

std::wstring Localization::GetString(const std::wstring& key) const {
    // Uses find because operator[] would insert the missing key, and lookups must leave the map
    // unchanged to work without a lock.
    auto it = m_strings.find(key);
    return it == m_strings.end() ? std::wstring() : it->second;
}

void Localization::SetString(const std::wstring& key, const std::wstring& text) {
    m_strings[key] = text;
}

void Localization::Clear() {
    m_strings.clear();
    m_languages.clear();
}

void Localization::PutBuiltIn(const BuiltInText* table, size_t count) {
    // A row without text shows its own key. Assignment replaces an earlier value, so loading
    // another language first puts the built-in keys back to their built-in text.
    for (size_t i = 0; i < count; ++i)
        m_strings[table[i].key] = table[i].text ? table[i].text : table[i].key;
}

void Localization::ReadTableIntoMap(const std::wstring& path) {
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    if (!ReadStringsTable(path, &entries))
        return;
    // When a key occurs twice in the file, the later text wins.
    for (auto& entry : entries)
        m_strings[entry.first] = entry.second;
}

void Localization::LoadBundleName(const std::wstring& resources) {
    // Set before the search, so the name exists even when no table file is found.
    m_strings[L"CFBundleName"] = L"Pellatix Pro";
    std::wstring path = FindTableFile(resources, L"InfoPlist.strings");
    if (!path.empty())
        ReadTableIntoMap(path);
}

void Localization::LoadLanguageList(const std::wstring& resources) {
    m_languages.clear();
    std::wstring table = FindTableFile(resources, L"MRVDeviceSettings.strings");
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    if (table.empty() || !ReadStringsTable(table, &entries))
        return;

    std::wstring ini = resources + L"Language.ini";
    bool languageRows = false;
    for (const auto& entry : entries) {
        const std::wstring& key = entry.first;
        if (key == kSystemDefaultKey) {
            m_languages.push_back({0, kDefaultFolder, key});
            continue;
        }
        // From this key on, rows count as languages, this one included. Earlier rows other than
        // the system default are ignored, so the order of rows in the table matters.
        if (key == kFirstLanguageKey)
            languageRows = true;
        if (!languageRows)
            continue;

        // The part before the first dot names the ini section: "abc.title" gives "abc". A key with
        // no dot is used whole, as find then returns npos.
        std::wstring section = key.substr(0, key.find(L'.'));
        wchar_t id[512] = {};
        wchar_t folder[512] = {};
        GetPrivateProfileStringW(section.c_str(), L"LandID", L"", id, 512, ini.c_str());
        GetPrivateProfileStringW(section.c_str(), L"LandFolder", L"", folder, 512, ini.c_str());
        // Missing ini values come back as empty strings, so a row needs both an id and a folder to
        // be offered.
        if (!id[0] || !folder[0])
            continue;
        // The folder must be there beside the executable, wherever the program was started from.
        std::string folderPath = WStringToMultiByte(resources + folder, CP_ACP);
        if (!DirectoryHasEntries(folderPath.c_str()))
            continue;
        // atoi reads decimal digits: "1033" gives 1033, while a hexadecimal "0x0409" would stop at
        // the x and give 0.
        LANGID langId = static_cast<LANGID>(atoi(WStringToMultiByte(id, CP_ACP).c_str()));
        m_languages.push_back({langId, folder, key});
    }
}

std::wstring Localization::SelectLanguage(LANGID id, const std::wstring& resources) {
    if (id == 0)
        id = GetSystemDefaultLangID();
    std::wstring folder = kDefaultFolder;
    // Only an exact id matches: with a row for 1033 alone, 2057 keeps the default folder. There is
    // no break, so the last of several equal ids wins.
    for (const LanguageEntry& entry : m_languages) {
        // The system-default row (id 0) never matches: id is a real language here.
        if (entry.id != 0 && entry.id == id)
            folder = entry.folder;
    }
    std::wstring path = resources + folder;
    // The five tables share one map, so a key present in two of them ends with the text loaded
    // later.
    LoadLocalizableStrings(path);
    LoadColorPickStrings(path);
    LoadMainMenuStrings(path);
    LoadDeviceSettingsStrings(path);
    LoadIntervalTimerStrings(path);
    return folder;
}

void Localization::LoadLocalizableStrings(const std::wstring& folder) {
    BuiltInTable builtIn = BuiltInLocalizableStrings();
    PutBuiltIn(builtIn.rows, builtIn.count);
    // Copied before the file is read, because reading may overwrite this same key; the copy is the
    // fallback below.
    std::wstring duration = m_strings[kDurationFormatKey];
    ReadTableIntoMap(folder + L"\\Localizable.strings");

    // The duration text is a printf format: a translation written with numbered placeholders
    // ("%1$d") is turned into plain ones, and one that would not take exactly three ints is
    // not used.
    std::wstring translated = m_strings[kDurationFormatKey];
    std::u16string plain = RemoveNumberedPlaceholders(std::u16string(translated.begin(), translated.end()));
    m_strings[kDurationFormatKey] = IsThreeIntegerFormat(plain) ? ToWide(plain) : duration;
}

void Localization::LoadColorPickStrings(const std::wstring& folder) {
    BuiltInTable builtIn = BuiltInColorPickStrings();
    PutBuiltIn(builtIn.rows, builtIn.count);
    ReadTableIntoMap(folder + L"\\ColorPick.strings");
}

void Localization::LoadMainMenuStrings(const std::wstring& folder) {
    BuiltInTable builtIn = BuiltInMainMenuStrings();
    PutBuiltIn(builtIn.rows, builtIn.count);
    ReadTableIntoMap(folder + L"\\MainMenu.strings");
}

void Localization::LoadDeviceSettingsStrings(const std::wstring& folder) {
    BuiltInTable builtIn = BuiltInDeviceSettingsStrings();
    PutBuiltIn(builtIn.rows, builtIn.count);
    // LoadLanguageList reads a file of the same name for its keys; here the texts of the chosen
    // language go into the map.
    ReadTableIntoMap(folder + L"\\MRVDeviceSettings.strings");
}

void Localization::LoadIntervalTimerStrings(const std::wstring& folder) {
    BuiltInTable builtIn = BuiltInIntervalTimerStrings();
    PutBuiltIn(builtIn.rows, builtIn.count);
    ReadTableIntoMap(folder + L"\\MRVIntervalTimer.strings");
}

void LoadBundleName() {
    Localization::Instance().LoadBundleName(ResourcesFolder());
}
void LoadLanguageList() {
    Localization::Instance().LoadLanguageList(ResourcesFolder());
}
std::wstring SelectLanguage(LANGID id) {
    return Localization::Instance().SelectLanguage(id, ResourcesFolder());
}
void LoadLocalizableStrings(const std::wstring& folder) {
    Localization::Instance().LoadLocalizableStrings(folder);
}
void LoadColorPickStrings(const std::wstring& folder) {
    Localization::Instance().LoadColorPickStrings(folder);
}
void LoadMainMenuStrings(const std::wstring& folder) {
    Localization::Instance().LoadMainMenuStrings(folder);
}
void LoadDeviceSettingsStrings(const std::wstring& folder) {
    Localization::Instance().LoadDeviceSettingsStrings(folder);
}
void LoadIntervalTimerStrings(const std::wstring& folder) {
    Localization::Instance().LoadIntervalTimerStrings(folder);
}
std::vector<LanguageEntry> GetLanguageList() {
    // Returns a copy, so changes a caller makes do not reach the shared list.
    return Localization::Instance().GetLanguageList();
}
std::wstring GetLocalizedString(const std::wstring& key) {
    // An unknown key and a key with empty text both come back as an empty string.
    return Localization::Instance().GetString(key);
}
