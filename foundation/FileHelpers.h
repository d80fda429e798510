#pragma once
// The executable folder, folder and file helpers, and small string and pixel conversions.
// 8-bit paths and strings use the ANSI code page.

#include <windows.h>

#include <string>
#include <vector>

// Stores the executable's folder (with its trailing backslash); called once at start-up,
// before any other thread exists.
void InitModuleDirectory();
// The stored executable folder, ending with a backslash; empty before InitModuleDirectory.
std::wstring GetModuleDirectory();

// True when the path names an existing file or folder.
bool FileExists(const std::wstring& path);
// True when the path is an existing folder or could be created with its missing parents.
bool EnsureDirectory(const std::wstring& path);
// True when the folder exists or could be made, and a file can be created in it: a probe file
// is made there and deleted again. False for an empty or relative path.
bool CanWriteInFolder(const std::wstring& folder);
// Creates the folder after its missing parents; true when the folder is there at the end (a
// trailing backslash is allowed), false for a path without a backslash.
bool CreateDirectoryRecursive(const wchar_t* path);
// The folders that make up the path below its root, outermost first, each without a trailing
// backslash: "D:\Lessons\New\" gives "D:\Lessons" and "D:\Lessons\New". The root ("D:\", or a
// network path's "\\server\share\") is not one of them.
std::vector<std::wstring> FolderLevels(const std::wstring& path);
// The last occurrence of `c` in `text`, or null.
const wchar_t* FindLastChar(const wchar_t* text, wchar_t c);

// True when the 8-bit path names an existing folder (its listing finds at least one entry).
bool DirectoryHasEntries(const char* path);
// Deletes the folder with everything in it; true when the folder itself was removed. Links to
// folders elsewhere are removed, never followed.
bool DeleteDirectoryTree(const char* path);
// The same for a wide path, so that names outside the ANSI code page are deleted too.
bool DeleteDirectoryTree(const wchar_t* path);
// Appends to `list` the full path of every file named exactly `name` in the tree under `folder`
// (a folder's own matches first, then those of its sub-folders). Links are not followed.
void FindFilesRecursive(const char* folder, const char* name, std::vector<std::string>& list);

// ANSI conversions. WStringToAnsi is true when it wrote characters.
bool WStringToAnsi(const std::wstring& wide, std::string* out);
std::string WStringToMultiByte(const std::wstring& wide, UINT codePage);
std::wstring MultiByteToWString(const std::string& text, UINT codePage);

// Rounds to the nearest integer, halves away from zero.
int RoundHalfAwayFromZero(float x);

// Copies `count` three-byte pixels into four-byte pixels (same first three bytes, 255 last).
bool CopyRgb24ToRgba32(const BYTE* source, BYTE* destination, size_t count);
