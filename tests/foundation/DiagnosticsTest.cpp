// The crash-dump filter in a crashing child process, the start-up report and system queries.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/SystemInfo.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

namespace {

// Tests the diagnostics by what they leave behind or return. The fixture redirects the temp folder
// to a scratch directory before a test runs, and the test then reads the log and the dump back
// from there. One test starts a child process that crashes, another runs the start-up report in
// this process. The remaining tests need no folder and compare version numbers, media subtype
// names and Windows names with fixed values.
std::wstring OwnPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring OwnFolder() {
    // Keeps the trailing backslash, so a file name can be appended directly: C:\a\b.exe gives
    // C:\a\. Without a backslash, npos + 1 wraps to 0 and the result is empty.
    std::wstring path = OwnPath();
    return path.substr(0, path.rfind(L'\\') + 1);
}

class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = TestSupport::MakeScratchDirectory(L"diagnostics");
        m_temp = std::make_unique<TestSupport::TempFolderOverride>(m_folder);
    }
    void TearDown() override {
        // The override has to end before its folder is deleted.
        m_temp.reset();
        TestSupport::RemoveTree(m_folder);
    }
    // No separator is added, so the scratch path must already end in one.
    std::string Log() const { return TestSupport::ReadFileBytes(m_folder + L"MorvaneSoftLog.txt"); }

    std::wstring m_folder;
    std::unique_ptr<TestSupport::TempFolderOverride> m_temp;
};

TEST_F(DiagnosticsTest, CrashingProcessLeavesADumpAndARegisterLine) {
    std::wstring child = OwnFolder() + L"FoundationCrashChild.exe";
    // The quotes keep a path with spaces together as one argument. The string must be writable,
    // because CreateProcessW may modify the command-line buffer.
    std::wstring commandLine = L"\"" + child + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // The null environment argument lets the child inherit the environment of this process.
    const bool started = CreateProcessW(child.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &process) != FALSE;
    // Read at once, before another API call can overwrite the error code.
    const DWORD startError = started ? 0 : GetLastError();
    ASSERT_TRUE(started) << "cannot start " << startError;
    DWORD wait = WaitForSingleObject(process.hProcess, 30000);
    if (wait != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 99);
    // The exit code is fetched and both handles are closed before the assertion on the wait, since
    // a failed ASSERT leaves the function immediately.
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(wait, WAIT_OBJECT_0) << "the crashing child did not end within 30 s";
    EXPECT_NE(exitCode, 0u);

    std::string dump = TestSupport::ReadFileBytes(m_folder + L"MorvaneDumpfile.dmp");
    ASSERT_GE(dump.size(), 4u) << "no dump written";
    // Minidump files begin with this signature, so the check covers the content and not just the
    // presence of the file.
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    EXPECT_NE(Log().find("] eax   "), std::string::npos) << Log();
    // 0xC0000005 is the access violation code. The offset after the module name is left open
    // because it changes with each build.
    EXPECT_NE(Log().find("] Unhandled exception 0xC0000005 at FoundationCrashChild.exe+0x"), std::string::npos)
        << Log();
}

TEST_F(DiagnosticsTest, StartUpReportLogsProcessorAdaptersVersionAndWindows) {
    LogCpuType();
    LogDisplayAdaptersAndVersion();
    LogOsVersion();
    std::string log = Log();
    EXPECT_NE(log.find("] CPU Type:"), std::string::npos) << log;
    EXPECT_NE(log.find("] Version:1.0.0.0\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(";\tMajorVersion:"), std::string::npos) << log;
    // A machine may report no display adapter, so the memory line is required only when an adapter
    // was logged.
    if (log.find("] Device Desc:") != std::string::npos) {
        EXPECT_NE(log.find("] Share memory:"), std::string::npos) << log;
    }
}

TEST(SystemInfo, ProductVersionOfAFile) {
    EXPECT_EQ(GetFileProductVersion(OwnPath()), L"1.0.0.0");
    // The crash child carries no version resource.
    EXPECT_EQ(GetFileProductVersion(OwnFolder() + L"FoundationCrashChild.exe"), L"");
    // A missing file gives the same empty string as a file without version data, so callers cannot
    // tell the two apart.
    EXPECT_EQ(GetFileProductVersion(OwnFolder() + L"missing.exe"), L"");
}

TEST(SystemInfo, MediaSubtypeNames) {
    GUID pcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    // The first field is a four-character code stored low byte first: 4D 4A 50 47 reads MJPG.
    GUID mjpg = {0x47504A4D, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    GUID null = {};
    GUID other = {0x000A0B0C, 0x0001, 0x0A02, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xAB}};
    EXPECT_EQ(GetMediaSubtypeName(pcm), L"PCM");
    EXPECT_EQ(GetMediaSubtypeName(mjpg), L"MJPG");
    EXPECT_EQ(GetMediaSubtypeName(null), L"");
    // An unknown subtype is written as its GUID in braces, in lower case and with leading zeros
    // kept.
    EXPECT_EQ(GetMediaSubtypeName(other), L"{000a0b0c-0001-0a02-0001-0203040506ab}");
}

TEST(SystemInfo, WindowsVersions) {
    struct Case {
        DWORD major, minor;
        // Compared by number and independent of the name: version 11.0 counts as later although
        // its name is empty.
        bool windows8OrLater;
        const char* name;
    } cases[] = {
        {5, 1, false, "Windows XP"}, {6, 0, false, "windows vista"}, {6, 1, false, "windows 7"},
        {6, 2, true, "windows 8"},   {6, 3, true, "windows 8.1"},    {10, 0, true, "windows 10"},
        {11, 0, true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWindows8OrLaterVersion(c.major, c.minor), c.windows8OrLater) << c.major << "." << c.minor;
        EXPECT_STREQ(OsVersionName(c.major, c.minor), c.name) << c.major << "." << c.minor;
    }
    EXPECT_TRUE(IsWindows8OrLater()) << "the test prefix reports Windows 10";
}

} // namespace
