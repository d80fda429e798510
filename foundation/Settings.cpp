#include "foundation/Settings.h"

#include "foundation/Localization.h"
#include "foundation/UniqueHandle.h"

namespace {

constexpr DWORD kStringCharacters = 1024;
constexpr DWORD kStringBytes = 1024; // the longest stored string read: 511 characters and the terminator

// Opens (or creates) the settings key. Without a product name there is no key of ours: the
// call fails instead of touching HKCU\Software itself.
LONG OpenSettingsKey(UniqueRegKey& key) {
    std::wstring path = GetSettingsKeyPath();
    if (path.empty())
        return ERROR_INVALID_STATE;
    return RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                           nullptr, key.ReleaseAndGetAddressOf(), nullptr);
}

BYTE ColorByte(float channel) {
    return static_cast<BYTE>(static_cast<int>(channel * 255.0f) & 0xFF);
}

} // namespace

std::wstring GetSettingsKeyPath() {
    std::wstring product = GetLocalizedString(L"CFBundleName");
    if (product.empty())
        return std::wstring();
    return L"Software\\" + product;
}

LONG ReadSettingDword(const wchar_t* name, DWORD* value) {
    if (!value)
        return ERROR_INVALID_PARAMETER;
    UniqueRegKey key;
    LONG status = OpenSettingsKey(key);
    if (status != ERROR_SUCCESS)
        return status;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof(data);
    status = RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (status != ERROR_SUCCESS)
        return status;
    // A value of another kind (a string, a short binary) is not a number of ours.
    if (type != REG_DWORD || size != sizeof(data))
        return ERROR_INVALID_DATA;
    *value = data;
    return ERROR_SUCCESS;
}

LONG WriteSettingDword(const wchar_t* name, DWORD value) {
    UniqueRegKey key;
    LONG status = OpenSettingsKey(key);
    if (status != ERROR_SUCCESS)
        return status;
    return RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LONG ReadSettingString(const wchar_t* name, std::wstring* value) {
    if (!value)
        return ERROR_INVALID_PARAMETER;
    UniqueRegKey key;
    LONG status = OpenSettingsKey(key);
    if (status != ERROR_SUCCESS)
        return status;
    // The buffer is larger than the size given to the system, so a stored text without its
    // terminator still ends inside the buffer.
    wchar_t buffer[kStringCharacters] = {};
    DWORD size = kStringBytes;
    status = RegQueryValueExW(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    if (status != ERROR_SUCCESS)
        return status;
    *value = buffer;
    return ERROR_SUCCESS;
}

LONG WriteSettingString(const wchar_t* name, const std::wstring& value) {
    UniqueRegKey key;
    LONG status = OpenSettingsKey(key);
    if (status != ERROR_SUCCESS)
        return status;
    DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
}

DWORD PackSettingColor(const D2D1_COLOR_F& color) {
    return static_cast<DWORD>(ColorByte(color.a)) | (static_cast<DWORD>(ColorByte(color.r)) << 8) |
           (static_cast<DWORD>(ColorByte(color.g)) << 16) | (static_cast<DWORD>(ColorByte(color.b)) << 24);
}

D2D1_COLOR_F UnpackSettingColor(DWORD value) {
    D2D1_COLOR_F color;
    color.a = static_cast<float>((value >> 0) & 0xFF) / 255.0f;
    color.r = static_cast<float>((value >> 8) & 0xFF) / 255.0f;
    color.g = static_cast<float>((value >> 16) & 0xFF) / 255.0f;
    color.b = static_cast<float>((value >> 24) & 0xFF) / 255.0f;
    return color;
}
