/*
 * Writes and removes the registry keys through which COM finds an in-process class. Registration
 * creates the class key first and the server key beneath it, stopping at the first failure;
 * removal deletes the whole tree.
 */
#include "platform/FilterSetup.h"

#include <string>

#include "foundation/UniqueHandle.h"

namespace {

std::wstring ClassKeyPath(const CLSID& clsid) {
    // The braced GUID text takes 38 characters and a terminator, so 40 is enough.
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, ARRAYSIZE(text));
    return std::wstring(L"CLSID\\") + text;
}

LSTATUS SetString(HKEY key, const wchar_t* name, const wchar_t* value) {
    // REG_SZ sizes are in bytes and include the terminator: "Both" takes (4 + 1) * 2 = 10.
    DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes);
}

} // namespace

HRESULT AMovieSetupRegisterServer(const CLSID& clsid, const wchar_t* name, const wchar_t* modulePath,
                                  const wchar_t* threadingModel, const wchar_t* serverType) {
    if (!name || !modulePath || !threadingModel || !serverType)
        return E_POINTER;
    UniqueRegKey classKey;
    // Opens the key if it already exists, so registering again overwrites the old values.
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, ClassKeyPath(clsid).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                     classKey.ReleaseAndGetAddressOf(), nullptr);
    if (status != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(status);
    // A null value name addresses the key's default value.
    status = SetString(classKey.Get(), nullptr, name);
    if (status != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(status);

    UniqueRegKey serverKey;
    status = RegCreateKeyExW(classKey.Get(), serverType, 0, nullptr, 0, KEY_WRITE, nullptr,
                             serverKey.ReleaseAndGetAddressOf(), nullptr);
    if (status != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(status);
    status = SetString(serverKey.Get(), nullptr, modulePath);
    if (status == ERROR_SUCCESS)
        status = SetString(serverKey.Get(), L"ThreadingModel", threadingModel);
    // ERROR_SUCCESS converts to S_OK, so this serves both outcomes.
    return HRESULT_FROM_WIN32(status);
}

HRESULT AMovieSetupUnregisterServer(const CLSID& clsid) {
    LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKeyPath(clsid).c_str());
    // Already absent counts as done, so unregistering twice succeeds.
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND)
        return S_OK;
    return HRESULT_FROM_WIN32(status);
}
