#pragma once
// Points the process's temporary folder (the TMP variable, which GetTempPathW reads first) at a
// folder of the test's choice for the life of the object, and restores it afterwards. Child
// processes started meanwhile inherit it.

#include <string>

namespace TestSupport {

class TempFolderOverride {
public:
    // `folder` should end with a backslash, as GetTempPathW reports it.
    explicit TempFolderOverride(const std::wstring& folder);
    ~TempFolderOverride();
    TempFolderOverride(const TempFolderOverride&) = delete;
    TempFolderOverride& operator=(const TempFolderOverride&) = delete;

private:
    std::wstring m_old;
    bool m_hadOld = false;
};

// The whole content of a file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

// Writes `bytes` to `path`, replacing the file; false on failure.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

} // namespace TestSupport
