/*
 * Swaps the TMP variable for the life of an object, and reads and writes whole files for tests.
 * The constructor saves the old value before overwriting it, and the destructor puts it back or
 * removes the variable if there was none to save.
 */
#include "tests/support/TempFolderOverride.h"

#include <windows.h>

#include <vector>

namespace TestSupport {

TempFolderOverride::TempFolderOverride(const std::wstring& folder) {
    // This first call returns the size with the terminator, the second the length without it: 6
    // and then 5 for "C:\t\".
    DWORD n = GetEnvironmentVariableW(L"TMP", nullptr, 0);
    if (n > 0) {
        std::vector<wchar_t> buffer(n + 1);
        DWORD got = GetEnvironmentVariableW(L"TMP", buffer.data(), n + 1);
        if (got > 0 && got <= n) {
            m_old.assign(buffer.data(), got);
            m_hadOld = true;
        }
    }
    SetEnvironmentVariableW(L"TMP", folder.c_str());
}

TempFolderOverride::~TempFolderOverride() {
    // A null value deletes the variable.
    SetEnvironmentVariableW(L"TMP", m_hadOld ? m_old.c_str() : nullptr);
}

std::string ReadFileBytes(const std::wstring& path) {
    // Full sharing lets the file be read while another handle still has it open for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with zero bytes, which ends the loop.
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD done = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(file);
    // A partial write counts as a failure.
    return ok && done == bytes.size();
}

} // namespace TestSupport
