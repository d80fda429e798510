/*
 * Finds files of the source tree through an environment variable and makes and deletes scratch
 * folders for tests.
 */
#include "tests/support/TestPaths.h"

#include <windows.h>

#include <shellapi.h>

namespace TestSupport {

namespace {
std::wstring ToBackslashes(std::wstring s) {
    for (auto& c : s) {
        if (c == L'/') c = L'\\';
    }
    return s;
}
} // namespace

std::wstring SourceDirectory() {
    wchar_t buffer[MAX_PATH * 2] = {};
    DWORD n = GetEnvironmentVariableW(L"PELLATIX_SOURCE_DIR", buffer, ARRAYSIZE(buffer));
    // The call returns 0 when the variable is unset and the needed size when the buffer is too
    // small.
    if (n == 0 || n >= ARRAYSIZE(buffer)) return std::wstring();
    std::wstring dir = ToBackslashes(buffer);
    // "/src/p" has become "\src\p" here and ends up as "Z:\src\p\".
    if (!dir.empty() && dir[0] == L'\\') dir = L"Z:" + dir;
    if (dir.back() != L'\\') dir += L'\\';
    return dir;
}

std::wstring SourcePath(const std::wstring& relative) { return SourceDirectory() + ToBackslashes(relative); }

std::wstring MakeScratchDirectory(const std::wstring& name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(ARRAYSIZE(temp), temp);
    std::wstring dir = std::wstring(temp) + L"pellatix-test-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    // The process id separates parallel runs; a leftover folder with the same id is emptied this
    // way, as CreateDirectoryW leaves existing contents alone.
    RemoveTree(dir);
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir + L"\\";
}

void RemoveTree(const std::wstring& path) {
    std::wstring from = path;
    while (!from.empty() && from.back() == L'\\') from.pop_back();
    if (from.empty()) return;
    from.push_back(L'\0'); // double-null terminated list
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

} // namespace TestSupport
