#pragma once
// Paths of the source tree as a Windows process under Wine sees them.

#include <string>

namespace TestSupport {

// The source tree's root, as "Z:\..." (Wine maps Z: to the Unix root), with a trailing
// backslash. Empty when PELLATIX_SOURCE_DIR is not set (CTest sets it).
std::wstring SourceDirectory();

// SourceDirectory() followed by `relative` (forward slashes are turned into backslashes).
std::wstring SourcePath(const std::wstring& relative);

// A fresh, empty folder under the temporary folder, removed again by RemoveTree.
std::wstring MakeScratchDirectory(const std::wstring& name);
void RemoveTree(const std::wstring& path);

} // namespace TestSupport
