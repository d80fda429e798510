/*
 * Wraps Win32 file calls and a few conversions behind plain functions that report failure by their
 * return value: false, null or an empty string. The executable's folder is the one piece of shared
 * state, written once and then handed out as copies. Folder creation splits a path into levels and
 * makes those that are missing, and the write test builds on it by creating a probe file. Deleting
 * and searching a tree are recursive walks over a folder listing that do not enter links, so they
 * stay inside the folder they were given.
 */
#include "foundation/FileHelpers.h"

#include <cstring>
#include <cwchar>

#include "foundation/UniqueHandle.h"

namespace {

// Set once at start-up before any other thread runs; read-only afterwards.
std::wstring g_moduleDirectory;

bool IsDotEntry(const char* name) {
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// A real sub-folder to descend into: a folder that is not a link to somewhere else.
bool IsPlainDirectory(const WIN32_FIND_DATAA& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsDirectory(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first
    // test a missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

void InitModuleDirectory() {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A result equal to the buffer size means the path was cut off; the stored folder then stays
    // empty instead of holding a wrong one.
    if (n == 0 || n >= MAX_PATH)
        return;
    const wchar_t* slash = FindLastChar(path, L'\\');
    if (!slash)
        return;
    // The + 1 keeps the backslash: in "C:\App\x.exe" the last one is at index 6, so 7 characters,
    // "C:\App\", are stored.
    g_moduleDirectory.assign(path, static_cast<size_t>(slash - path) + 1);
}

std::wstring GetModuleDirectory() {
    return g_moduleDirectory;
}

bool FileExists(const std::wstring& path) {
    WIN32_FIND_DATAW data = {};
    UniqueFindHandle find(FindFirstFileW(path.c_str(), &data));
    return find.IsValid();
}

bool EnsureDirectory(const std::wstring& path) {
    if (IsDirectory(path.c_str()))
        return true;
    return CreateDirectoryRecursive(path.c_str());
}

bool CanWriteInFolder(const std::wstring& folder) {
    // A drive path ("D:\Lessons") or a network path ("\\server\share"); a relative one would
    // depend on the folder the program was started from.
    const bool drive = folder.size() >= 3 && folder[1] == L':' && folder[2] == L'\\';
    const bool network = folder.compare(0, 2, L"\\\\") == 0;
    // A missing folder is created by this test and stays behind, even when the probe file then
    // fails.
    if ((!drive && !network) || !EnsureDirectory(folder))
        return false;
    wchar_t name[64] = {};
    // Process id and tick count make a clash with another probe unlikely; CREATE_NEW below fails
    // on an existing name, so no existing file is overwritten.
    swprintf(name, 64, L"~pellatix-%lu-%lu.tmp", GetCurrentProcessId(), GetTickCount());
    const bool slash = !folder.empty() && folder.back() == L'\\';
    const std::wstring probe = folder + (slash ? L"" : L"\\") + name;
    // Deleted by the system when the handle closes.
    UniqueFileHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                      nullptr));
    return file.IsValid();
}

// Each level is a prefix of the path, cut before the next backslash. For "\\server\share\a\b" the
// share's closing backslash is at index 14, so root is 15 and the levels are "\\server\share\a"
// and "\\server\share\a\b". A path that is only a root gives an empty list.
std::vector<std::wstring> FolderLevels(const std::wstring& path) {
    // The root is never made: "D:\", "\" of the current drive, or a network path's server and
    // share ("\\server\share\"), which are no folders of their own.
    size_t root = 0;
    if (path.compare(0, 2, L"\\\\") == 0) {
        const size_t share = path.find(L'\\', 2);
        const size_t end = share == std::wstring::npos ? std::wstring::npos : path.find(L'\\', share + 1);
        root = end == std::wstring::npos ? path.size() : end + 1;
    } else if (path.size() >= 2 && path[1] == L':') {
        root = path.size() >= 3 && path[2] == L'\\' ? 3 : 2;
    } else if (!path.empty() && path[0] == L'\\') {
        root = 1;
    }
    std::vector<std::wstring> levels;
    size_t start = root;
    while (start < path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = path.size();
        if (end > start) // doubled backslashes make no level
            levels.push_back(path.substr(0, end));
        // After the last level this is one past the path's size, which ends the loop.
        start = end + 1;
    }
    return levels;
}

bool CreateDirectoryRecursive(const wchar_t* path) {
    if (!path || !FindLastChar(path, L'\\'))
        return false;
    // Each missing level after its parent; whatever failed, the folder being there decides.
    for (const std::wstring& level : FolderLevels(path)) {
        if (!IsDirectory(level.c_str()))
            CreateDirectoryW(level.c_str(), nullptr);
    }
    // Failures in the loop are not reported one by one, so a folder that another process made in
    // the meantime still counts. For a bare root the loop does nothing and only this check
    // answers.
    return IsDirectory(path);
}

const wchar_t* FindLastChar(const wchar_t* text, wchar_t c) {
    if (!text)
        return nullptr;
    return wcsrchr(text, c);
}

// An empty sub-folder passes as well, because its listing still contains "." and "..".
bool DirectoryHasEntries(const char* path) {
    if (!path)
        return false;
    std::string pattern = std::string(path) + "\\*";
    WIN32_FIND_DATAA data = {};
    UniqueFindHandle find(FindFirstFileA(pattern.c_str(), &data));
    return find.IsValid();
}

bool DeleteDirectoryTree(const char* path) {
    if (!path)
        return false;
    std::string pattern = std::string(path) + "\\*.*";
    WIN32_FIND_DATAA entry = {};
    {
        UniqueFindHandle find(FindFirstFileA(pattern.c_str(), &entry));
        if (find) {
            do {
                if (IsDotEntry(entry.cFileName))
                    continue;
                std::string full = std::string(path) + "\\" + entry.cFileName;
                // Entering a link would delete the contents of the folder it points to. Results of
                // the single deletions are ignored, since anything left over makes the final
                // RemoveDirectoryA fail and the whole call return false.
                if (IsPlainDirectory(entry)) {
                    DeleteDirectoryTree(full.c_str());
                } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveDirectoryA(full.c_str()); // a link: remove the link only
                } else {
                    DeleteFileA(full.c_str());
                }
            } while (FindNextFileA(find.Get(), &entry));
        }
    }
    return RemoveDirectoryA(path) != FALSE;
}

bool DeleteDirectoryTree(const wchar_t* path) {
    if (!path)
        return false;
    std::wstring pattern = std::wstring(path) + L"\\*.*";
    WIN32_FIND_DATAW entry = {};
    {
        UniqueFindHandle find(FindFirstFileW(pattern.c_str(), &entry));
        if (find) {
            do {
                if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0)
                    continue;
                std::wstring full = std::wstring(path) + L"\\" + entry.cFileName;
                const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                if (folder && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                    DeleteDirectoryTree(full.c_str());
                } else if (folder) {
                    RemoveDirectoryW(full.c_str()); // a link: remove the link only
                } else {
                    DeleteFileW(full.c_str());
                }
            } while (FindNextFileW(find.Get(), &entry));
        }
    }
    return RemoveDirectoryW(path) != FALSE;
}

void FindFilesRecursive(const char* folder, const char* name, std::vector<std::string>& list) {
    if (!folder || !name)
        return;
    std::string pattern = std::string(folder) + "\\*.*";
    WIN32_FIND_DATAA entry = {};
    UniqueFindHandle find(FindFirstFileA(pattern.c_str(), &entry));
    if (!find)
        return;
    do {
        if (IsDotEntry(entry.cFileName))
            continue;
        std::string full = std::string(folder) + "\\" + entry.cFileName;
        // The comparison is case-sensitive and covers folders too: a folder with this name is
        // listed and then searched as well.
        if (strcmp(entry.cFileName, name) == 0)
            list.push_back(full);
        if (IsPlainDirectory(entry))
            FindFilesRecursive(full.c_str(), name, list);
    } while (FindNextFileA(find.Get(), &entry));
}

bool WStringToAnsi(const std::wstring& wide, std::string* out) {
    if (!out)
        return false;
    std::string converted = WStringToMultiByte(wide, CP_ACP);
    // Empty input and a failed conversion both end here, with *out left as it was.
    if (converted.empty())
        return false;
    *out = converted;
    return true;
}

std::string WStringToMultiByte(const std::wstring& wide, UINT codePage) {
    if (wide.empty())
        return std::string();
    // The first call only measures, the second fills the buffer. The length is passed explicitly,
    // so no terminating null is counted: "aé" in UTF-8 gives a size of 3.
    int size =
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string out(static_cast<size_t>(size), '\0');
    size =
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &out[0], size, nullptr, nullptr);
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    return out;
}

std::wstring MultiByteToWString(const std::string& text, UINT codePage) {
    if (text.empty())
        return std::wstring();
    int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(size), L'\0');
    size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], size);
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    return out;
}

// Adds or subtracts a half, then lets the cast cut towards zero: 2.5 becomes 25, 30, then 3, and
// -2.5 gives -3. The rounded value must fit in an int.
int RoundHalfAwayFromZero(float x) {
    if (x == 0.0f)
        return 0;
    double tenfold = static_cast<double>(x) * 10.0;
    return static_cast<int>(x > 0 ? (tenfold + 5.0) / 10.0 : (tenfold - 5.0) / 10.0);
}

// The source needs 3 * count bytes and the destination 4 * count. Pixel 1 goes from bytes 3-5 to
// bytes 4-6, with 255 in byte 7. The buffers must not overlap: converting in place would overwrite
// source byte 3 before it is read.
bool CopyRgb24ToRgba32(const BYTE* source, BYTE* destination, size_t count) {
    if (!source || !destination)
        return false;
    for (size_t i = 0; i < count; ++i) {
        destination[4 * i + 0] = source[3 * i + 0];
        destination[4 * i + 1] = source[3 * i + 1];
        destination[4 * i + 2] = source[3 * i + 2];
        destination[4 * i + 3] = 255;
    }
    return true;
}
