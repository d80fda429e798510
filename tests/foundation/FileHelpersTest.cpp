// Folder and file helpers, the executable folder and the small conversions.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/FileHelpers.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

namespace {

// Runs the folder, file and conversion helpers against the real file system and against small
// tables of inputs. The tests that touch the disk share a scratch folder, made before each test
// and removed after it, and build their own files and folders below it. Wide paths go to the
// helpers as they are; helpers that take narrow paths get the root converted to the ANSI code
// page. The tests of path levels, the executable folder and the conversions need no fixture.
class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { m_root = TestSupport::MakeScratchDirectory(L"files"); }
    void TearDown() override { TestSupport::RemoveTree(m_root); }

    // ASSERT_TRUE returns from this helper only: a failed write is recorded, but the calling test
    // goes on.
    void MakeFile(const std::wstring& relative) {
        ASSERT_TRUE(TestSupport::WriteFileBytes(m_root + relative, "x")) << "cannot write " << relative.size();
    }
    // CreateDirectoryW makes a single level, so parents must be made first. Its result is ignored;
    // a folder that could not be made shows up in the checks that follow.
    void MakeFolder(const std::wstring& relative) { CreateDirectoryW((m_root + relative).c_str(), nullptr); }
    // Drops the trailing backslash, so callers append "\\name" themselves.
    std::string Root8() const { return WStringToMultiByte(m_root.substr(0, m_root.size() - 1), CP_ACP); }

    std::wstring m_root; // ends with a backslash
};

TEST_F(FileHelpersTest, EnsureDirectoryCreatesMissingLevelsButNotOverAFile) {
    std::wstring deep = m_root + L"one\\two\\three";
    EXPECT_TRUE(EnsureDirectory(deep));
    EXPECT_NE(GetFileAttributesW(deep.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(EnsureDirectory(deep)); // already there

    MakeFile(L"file.txt");
    // Something is already at this path, but it is a file, so mere existence is not enough for
    // success.
    EXPECT_FALSE(EnsureDirectory(m_root + L"file.txt"));
    EXPECT_FALSE(CreateDirectoryRecursive(L"NoBackslash"));
    EXPECT_FALSE(CreateDirectoryRecursive(nullptr));
}

TEST_F(FileHelpersTest, CreateDirectoryRecursiveIsTrueWhenTheFolderIsThereAtTheEnd) {
    MakeFile(L"file.txt");
    MakeFolder(L"old");
    // One expectation serves three checks: the result, the folder's presence afterwards and a
    // second call. The new folders differ from row to row, so no row finds its folder already made
    // by an earlier one.
    struct Case {
        const char* name;
        std::wstring path;
        bool made;
    } cases[] = {
        {"a new folder typed with a trailing backslash", m_root + L"New\\", true},
        {"nested new folders with a trailing backslash", m_root + L"one\\two\\three\\", true},
        {"nested new folders", m_root + L"four\\five", true},
        {"a doubled backslash", m_root + L"six\\\\seven\\", true},
        {"an existing folder with a trailing backslash", m_root + L"old\\", true},
        {"the drive root", m_root.substr(0, 3), true},
        {"over a file", m_root + L"file.txt\\", false},
        {"below a file", m_root + L"file.txt\\below\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.made, CreateDirectoryRecursive(c.path.c_str()));
        const DWORD attributes = GetFileAttributesW(c.path.c_str());
        // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be
        // ruled out before that bit is tested.
        EXPECT_EQ(c.made, attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
        // Repeating the call must not change the answer: a folder that is there counts as success,
        // and a file in the way still blocks it.
        EXPECT_EQ(c.made, EnsureDirectory(c.path)) << "a second time";
    }
}

TEST(FolderLevels, AreTheFoldersBelowTheRootOutermostFirst) {
    // A network path's server and share are no folders to make: making starts below the share.
    using Levels = std::vector<std::wstring>;
    // Levels end without a backslash, so "New\\" and "New" give the same list. A doubled backslash
    // adds no level but stays in the text of the deeper one. A drive root or a bare share leaves
    // nothing to make.
    struct Case {
        const wchar_t* path;
        Levels levels;
    } cases[] = {
        {L"D:\\Lessons\\New\\", {L"D:\\Lessons", L"D:\\Lessons\\New"}},
        {L"D:\\Lessons\\New", {L"D:\\Lessons", L"D:\\Lessons\\New"}},
        {L"D:\\Lessons\\\\New", {L"D:\\Lessons", L"D:\\Lessons\\\\New"}},
        {L"D:\\", {}},
        {L"\\\\server\\share\\Lessons\\New\\", {L"\\\\server\\share\\Lessons", L"\\\\server\\share\\Lessons\\New"}},
        {L"\\\\server\\share\\Lessons", {L"\\\\server\\share\\Lessons"}},
        {L"\\\\server\\share\\", {}},
        {L"\\\\server\\share", {}},
        {L"\\\\server", {}},
        {L"\\Lessons\\New", {L"\\Lessons", L"\\Lessons\\New"}},
        {L"Lessons\\New", {L"Lessons", L"Lessons\\New"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.levels, FolderLevels(c.path)) << WStringToMultiByte(c.path, CP_UTF8);
}

TEST_F(FileHelpersTest, ExistenceTests) {
    MakeFile(L"present.txt");
    MakeFolder(L"folder");
    EXPECT_TRUE(FileExists(m_root + L"present.txt"));
    // A folder counts as existing too, not only a file.
    EXPECT_TRUE(FileExists(m_root + L"folder"));
    EXPECT_FALSE(FileExists(m_root + L"absent.txt"));

    // The folder was just made and is empty, yet the answer is true; a file or an absent path
    // gives false.
    EXPECT_TRUE(DirectoryHasEntries((Root8() + "\\folder").c_str()));
    EXPECT_FALSE(DirectoryHasEntries((Root8() + "\\present.txt").c_str()));
    EXPECT_FALSE(DirectoryHasEntries((Root8() + "\\absent").c_str()));
}

TEST_F(FileHelpersTest, DeleteDirectoryTreeRemovesEveryEntry) {
    // Entries sort before "." and ".." too: every entry must be looked at, the first one included.
    MakeFolder(L"tree");
    // '!' (0x21) and '#' (0x23) come before '.' (0x2E), which is what puts these names ahead of
    // the dot entries in a sorted listing.
    for (const wchar_t* name : {L"tree\\!first", L"tree\\#x.txt", L"tree\\b.txt"})
        MakeFile(name);
    MakeFolder(L"tree\\sub");
    MakeFolder(L"tree\\sub\\deeper");
    // Windows removes a folder only when it is empty, so this file forces the deletion to work
    // from the innermost level outwards.
    MakeFile(L"tree\\sub\\deeper\\c.png");
    MakeFolder(L"tree\\empty");

    EXPECT_TRUE(DeleteDirectoryTree((Root8() + "\\tree").c_str()));
    EXPECT_FALSE(FileExists(m_root + L"tree"));
    // The tree is gone by now, and deleting what is not there reports false.
    EXPECT_FALSE(DeleteDirectoryTree((Root8() + "\\tree").c_str()));
}

TEST_F(FileHelpersTest, FindFilesRecursiveListsEveryMatchInTheTree) {
    MakeFolder(L"a");
    MakeFolder(L"a\\b");
    MakeFile(L"Target.strings");
    MakeFile(L"a\\Target.strings");
    MakeFile(L"a\\b\\Target.strings");
    MakeFile(L"a\\b\\target.strings"); // a different name: the comparison is exact
    MakeFile(L"a\\Other.strings");

    std::vector<std::string> found;
    FindFilesRecursive(Root8().c_str(), "Target.strings", found);
    // The order of the search is left open. Sorting puts 'T' (0x54) before 'a' (0x61), the order
    // in which the expected list is written.
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = {Root8() + "\\Target.strings", Root8() + "\\a\\Target.strings",
                                         Root8() + "\\a\\b\\Target.strings"};
    EXPECT_EQ(found, expected);

    // Emptied so that anything found below could only come from the second search.
    found.clear();
    FindFilesRecursive((Root8() + "\\missing").c_str(), "Target.strings", found);
    EXPECT_TRUE(found.empty());
}

TEST(ModuleDirectory, IsTheExecutableFolderWithATrailingBackslash) {
    InitModuleDirectory();
    std::wstring folder = GetModuleDirectory();
    // Must stop the test here: back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    // Ties the folder to the running program, so the test executable has to be built under this
    // name.
    EXPECT_TRUE(FileExists(folder + L"FoundationTests.exe"));
}

TEST(Conversions, RoundingStringsAndPixels) {
    // The halves tell the rounding rules apart: rounding to even would turn 2.5 into 2, and
    // floor(x + 0.5) would turn -2.5 into -2.
    struct Case {
        float x;
        int expected;
    } cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.44f, 2}, {0.0f, 0}, {-0.4f, 0}, {7.51f, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfAwayFromZero(c.x), c.expected) << c.x;

    std::string ansi;
    EXPECT_TRUE(WStringToAnsi(L"Pellatix", &ansi));
    EXPECT_EQ(ansi, "Pellatix");
    // An empty text is reported as a failure, not as an empty result.
    EXPECT_FALSE(WStringToAnsi(L"", &ansi));
    EXPECT_EQ(MultiByteToWString("\xE4\xB8\xAD", CP_UTF8), L"\u4E2D");
    EXPECT_EQ(WStringToMultiByte(L"\u4E2D", CP_UTF8), "\xE4\xB8\xAD");

    const BYTE rgb[] = {1, 2, 3, 4, 5, 6};
    BYTE rgba[8] = {};
    // The count is in pixels, not bytes: 2 pixels read 6 bytes and write 8, with alpha set to 255
    // in each.
    EXPECT_TRUE(CopyRgb24ToRgba32(rgb, rgba, 2));
    const BYTE expected[] = {1, 2, 3, 255, 4, 5, 6, 255};
    EXPECT_TRUE(std::equal(rgba, rgba + 8, expected));
    EXPECT_FALSE(CopyRgb24ToRgba32(nullptr, rgba, 2));
}

} // namespace
