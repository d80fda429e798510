// Pellatix Pro started as a user starts it: a copy of the program with its Resources folder in
// a folder of its own, started from another current directory, with the temporary folder on a
// path outside the ANSI code page and a language stored in the settings.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <ostream>
#include <tuple>
#include <string>
#include <vector>

#include "app/WindowAreaTable.h"
#include "foundation/UniqueHandle.h"
#include "tests/support/ProgramWindow.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

namespace {

constexpr const wchar_t* kSettingsKey = L"Software\\Pellatix Pro";
constexpr const wchar_t* kTestTitle = L"Pellatix Prüfstand";

std::wstring ProgramPath() {
    wchar_t buffer[MAX_PATH * 2] = {};
    DWORD n = GetEnvironmentVariableW(L"PELLATIX_PROGRAM", buffer, ARRAYSIZE(buffer));
    if (n == 0 || n >= ARRAYSIZE(buffer))
        return std::wstring();
    std::wstring path = buffer;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (!path.empty() && path[0] == L'\\')
        path = L"Z:" + path;
    return path;
}

bool CopyTree(const std::wstring& from, const std::wstring& to) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW entry = {};
    UniqueFindHandle find(FindFirstFileW((from + L"\\*").c_str(), &entry));
    if (!find)
        return false;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const bool ok = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                            ? CopyTree(from + L"\\" + name, to + L"\\" + name)
                            : CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE) != FALSE;
        if (!ok)
            return false;
    } while (FindNextFileW(find.Get(), &entry));
    return true;
}

std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    return out;
}

bool AppendFile(const std::wstring& path, const std::string& bytes) {
    return TestSupport::WriteFileBytes(path, TestSupport::ReadFileBytes(path) + bytes);
}

// A second language beside English: its list row, its folder and a title of its own.
bool AddTestLanguage(const std::wstring& resources) {
    return AppendFile(resources + L"Language.ini", "\r\n[tst-De-u01]\r\nLandID=1031\r\nLandFolder=de.lproj\r\n") &&
           AppendFile(resources + L"en.lproj\\MRVDeviceSettings.strings", "\r\n\"tst-De-u01.title\" = \"Deutsch\";\r\n") &&
           CreateDirectoryW((resources + L"de.lproj").c_str(), nullptr) &&
           TestSupport::WriteFileBytes(resources + L"de.lproj\\MainMenu.strings",
                                       "\xEF\xBB\xBF\"1Xt-HY-uBw.title\" = \"" + Utf8(kTestTitle) + "\";\r\n");
}

// Stores "LanguageID" for the run and puts back what was there before.
class StoredLanguage {
public:
    explicit StoredLanguage(DWORD language) {
        RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        m_key.ReleaseAndGetAddressOf(), nullptr);
        DWORD size = sizeof(m_old);
        m_hadOld = RegQueryValueExW(m_key.Get(), L"LanguageID", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_old),
                                    &size) == ERROR_SUCCESS;
        RegSetValueExW(m_key.Get(), L"LanguageID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language),
                       sizeof(language));
    }
    ~StoredLanguage() {
        if (m_hadOld)
            RegSetValueExW(m_key.Get(), L"LanguageID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_old),
                           sizeof(m_old));
        else
            RegDeleteValueW(m_key.Get(), L"LanguageID");
    }

private:
    UniqueRegKey m_key;
    DWORD m_old = 0;
    bool m_hadOld = false;
};

HWND FindMainWindow(DWORD processId, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    do {
        if (HWND found = TestSupport::FindProgramMainWindow(processId))
            return found;
        Sleep(100);
    } while (GetTickCount64() < deadline);
    return nullptr;
}

struct Box {
    int x, y, width, height;
    bool operator<(const Box& o) const {
        return std::tie(x, y, width, height) < std::tie(o.x, o.y, o.width, o.height);
    }
    bool operator==(const Box& o) const { return !(*this < o) && !(o < *this); }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.x << ", " << b.y << ", " << b.width << " x " << b.height << ")";
}

// The main window's direct children, sorted, in its client coordinates.
std::vector<Box> ChildBoxes(HWND main) {
    std::vector<Box> boxes;
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect = {};
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&rect), 2);
        boxes.push_back({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top});
    }
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

// The main window's bottom child in the windows' order, in its client coordinates.
Box BottomChildBox(HWND main) {
    HWND bottom = nullptr;
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        bottom = child;
    RECT rect = {};
    if (bottom) {
        GetWindowRect(bottom, &rect);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&rect), 2);
    }
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Where the window area table and the layout put the children for a client size, at one pixel
// per design unit.
std::vector<Box> ExpectedBoxes(int W, int H) {
    const int top = kWindowAreaTable[AreaTopBar].height;
    const int bottomRight = kWindowAreaTable[AreaBottomRightBar].width;
    const int left = kWindowAreaTable[AreaLeftBar].width;
    const int fullView = kWindowAreaTable[AreaFullScreen].width;
    std::vector<Box> boxes = {
        {0, 0, W, top},
        {0, H - top, W - bottomRight, top},
        {W - bottomRight, H - top, bottomRight, top},
        {0, top, left, H - 2 * top},
        {W - left, top, left, H - 2 * top},
        {W - 2 * left - 10, top + 10, fullView, fullView},
        {0, 0, W, H},
    };
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

SIZE ClientSize(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(50);
    }
    return true;
}

// What the start of the program showed, gathered without asserting.
struct ProgramRun {
    bool started = false;
    bool windowFound = false;
    bool titleAndChildren = false;
    std::wstring title;
    std::vector<Box> boxes, expectedBoxes;
    Box bottomChild = {}, wholeClient = {}; // the child under all others
    std::vector<Box> resizedBoxes, expectedResizedBoxes;
    std::string startLog; // the program's log as it was with the window up
    bool ended = false;
    DWORD exitCode = 99;
    std::string runLog; // the lines this start wrote
};

ProgramRun StartAndClose(const std::wstring& program, const std::wstring& directory, const std::wstring& logPath) {
    ProgramRun run;
    const size_t logAtStart = TestSupport::ReadFileBytes(logPath).size();
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    run.started = CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                                 &startup, &info) != FALSE;
    if (!run.started)
        return run;
    UniqueKernelHandle process(info.hProcess);
    UniqueKernelHandle thread(info.hThread);

    HWND main = FindMainWindow(info.dwProcessId, 40000);
    run.windowFound = main != nullptr;
    if (main) {
        // The window is shown before its start-up ends: wait for the title and the children.
        run.titleAndChildren =
            WaitFor([&] { return GetWindowTextLengthW(main) > 0 && ChildBoxes(main).size() == AreaCount; }, 20000);
        wchar_t title[128] = {};
        GetWindowTextW(main, title, ARRAYSIZE(title));
        run.title = title;

        // The children where the table and the layout put them, at two window sizes.
        SIZE client = ClientSize(main);
        run.expectedBoxes = ExpectedBoxes(client.cx, client.cy);
        run.wholeClient = {0, 0, client.cx, client.cy};
        WaitFor([&] { return ChildBoxes(main) == run.expectedBoxes; }, 5000);
        run.boxes = ChildBoxes(main);
        run.bottomChild = BottomChildBox(main);
        RECT window = {};
        GetWindowRect(main, &window);
        SetWindowPos(main, nullptr, 0, 0, 1400 + (window.right - window.left) - client.cx,
                     900 + (window.bottom - window.top) - client.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        run.expectedResizedBoxes = ExpectedBoxes(1400, 900);
        WaitFor([&] { return ChildBoxes(main) == run.expectedResizedBoxes; }, 5000);
        run.resizedBoxes = ChildBoxes(main);
        run.startLog = TestSupport::ReadFileBytes(logPath);

        // Closed as the close button would.
        PostMessageW(main, WM_CLOSE, 0, 0);
    }
    // A crashed program writes its dump before it ends, which takes Wine a while.
    run.ended = WaitForSingleObject(process.Get(), main ? 40000 : 0) == WAIT_OBJECT_0;
    if (!run.ended) {
        TerminateProcess(process.Get(), 99);
        WaitForSingleObject(process.Get(), 5000);
    }
    GetExitCodeProcess(process.Get(), &run.exitCode);
    const std::string log = TestSupport::ReadFileBytes(logPath);
    run.runLog = log.size() > logAtStart ? log.substr(logAtStart) : std::string();
    return run;
}

// The crash handler's line in the log, empty when the program logged no crash.
std::string CrashLine(const std::string& log) {
    const size_t at = log.rfind("Unhandled exception");
    return at == std::string::npos ? std::string() : log.substr(at, log.find_first_of("\r\n", at) - at);
}

// Keeps what a failed start left in the test's own folder of the build tree: the lines the
// program logged and its crash dump.
std::wstring KeepFailureEvidence(const ProgramRun& run, const std::wstring& temp) {
    wchar_t here[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, here);
    const std::wstring folder = std::wstring(here) + L"\\ProgramStartTests-failure\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    TestSupport::WriteFileBytes(folder + L"program-log.txt", run.runLog);
    CopyFileW((temp + L"MorvaneDumpfile.dmp").c_str(), (folder + L"MorvaneDumpfile.dmp").c_str(), FALSE);
    return folder;
}

} // namespace

TEST(ProgramStart, StartsFromAnotherFolderShowsItsWindowsAndEndsCleanly) {
    const std::wstring program = ProgramPath();
    ASSERT_FALSE(program.empty()) << "PELLATIX_PROGRAM is not set";
    const std::wstring built = program.substr(0, program.rfind(L'\\') + 1);

    const std::wstring scratch = TestSupport::MakeScratchDirectory(L"program");
    const std::wstring install = scratch + L"Pellatix Pro\\";
    const std::wstring elsewhere = scratch + L"elsewhere";
    const std::wstring temp = scratch + L"Temp Учитель 先生\\";
    ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(program.c_str(), (install + L"PellatixPro.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyTree(built + L"Resources", install + L"Resources"));
    ASSERT_TRUE(AddTestLanguage(install + L"Resources\\"));

    StoredLanguage language(1031);
    TestSupport::TempFolderOverride tempFolder(temp); // the program inherits it

    // Pictures a previous selection left in the temporary folder.
    const std::wstring pictures = temp + L"MorvaneSoftware";
    CreateDirectoryW(pictures.c_str(), nullptr);
    ASSERT_TRUE(TestSupport::WriteFileBytes(pictures + L"\\выбор 1.png", "png"));
    // One start: a crash, wherever it faulted, fails the test.
    const ProgramRun run = StartAndClose(install + L"PellatixPro.exe", elsewhere, temp + L"MorvaneSoftLog.txt");
    const std::string crash = CrashLine(run.runLog);
    if (!crash.empty() || !run.ended || run.exitCode != 0) {
        const std::wstring kept = KeepFailureEvidence(run, temp);
        std::cout << "the program's log and dump are kept in " << Utf8(kept) << "\n";
    }
    EXPECT_EQ("", crash) << "CRASH: the program's crash handler logged it";
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.windowFound) << "the main window did not appear\n" << run.runLog;
    EXPECT_TRUE(run.titleAndChildren);

    // The stored language was read back and its title found beside the executable.
    EXPECT_EQ(std::wstring(kTestTitle), run.title);

    // The seven children where the table and the layout put them, at two window sizes.
    EXPECT_EQ(run.expectedBoxes, run.boxes);
    // The work area, which fills the client area, lies under the bars.
    EXPECT_EQ(run.wholeClient, run.bottomChild);
    EXPECT_EQ(run.expectedResizedBoxes, run.resizedBoxes);

    // The start-up report with real values.
    const std::string& log = run.startLog;
    auto valueOf = [&](const std::string& label) {
        size_t at = log.find(label);
        if (at == std::string::npos)
            return std::string("<missing>");
        at += label.size();
        return log.substr(at, log.find('\r', at) - at);
    };
    EXPECT_NE(std::string::npos, valueOf("CPU Type:").find_first_not_of(' ')) << log;
    EXPECT_EQ("1.0.0.0", valueOf("Version:"));
    EXPECT_EQ("windows 10;\tMajorVersion:10;\tMinorVersion:0", valueOf("Os name:"));

    // Closing ends the program with exit code 0 and takes the pictures with it.
    ASSERT_TRUE(run.ended) << "the program did not end\n" << run.runLog;
    EXPECT_EQ(0u, run.exitCode) << run.runLog;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(pictures.c_str()));

    TestSupport::RemoveTree(scratch);
}
