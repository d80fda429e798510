// The log writer: line format, cutting, concurrent writers and a missing temporary folder.

#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Log.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

namespace {

// Runs the log writer against a real file and reads the bytes back. The fixture points the
// temporary folder at a scratch folder, so that the log lands where LogText looks for it, and
// LogLines cuts the text into lines for the tests to match. The cases cover the line format, the
// length limit, two threads writing at once and a temporary folder that cannot be used.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = TestSupport::MakeScratchDirectory(L"log");
        m_temp = std::make_unique<TestSupport::TempFolderOverride>(m_folder);
    }
    void TearDown() override {
        // Ends the override first, so that the temporary folder never points at a folder already
        // removed.
        m_temp.reset();
        TestSupport::RemoveTree(m_folder);
    }
    std::string LogText() const { return TestSupport::ReadFileBytes(m_folder + L"MorvaneSoftLog.txt"); }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::string text = LogText();
        size_t start = 0;
        // Moves past both bytes of each CR LF, leaving start just after the last complete line.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        // For "a\r\nb" start is 3 and the size 4, which exposes the unfinished line. An empty log
        // passes with no lines.
        EXPECT_EQ(start, text.size()) << "the log ends inside a line";
        return lines;
    }

    std::wstring m_folder;
    std::unique_ptr<TestSupport::TempFolderOverride> m_temp;
};

TEST_F(LogTest, AppendsTimeStampedLinesWithSourceNameAndLine) {
    WriteLog("first %d hr = 0x%X", 7, 0x80004005u);
    // The macro reports the line it stands on, so LOG_AT_HERE must stay directly below this one.
    int line = __LINE__ + 1;
    LOG_AT_HERE("second %s", "text");

    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u) << LogText();
    std::regex stamp(R"(^\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] (.*)$)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, stamp)) << lines[0];
    EXPECT_EQ(match[1].str(), "first 7 hr = 0x80004005");
    ASSERT_TRUE(std::regex_match(lines[1], match, stamp)) << lines[1];
    EXPECT_EQ(match[1].str(), "<LogTest:" + std::to_string(line) + ">******second text");
}

TEST_F(LogTest, CutsLongMessagesToOneBoundedLine) {
    std::string longText(1000, 'x');
    WriteLog("%s", longText.c_str());
    WriteLog("after");

    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    // The limit covers the stamp but not the CR LF, which LogLines removed. The stamp and its
    // space take 22 characters, leaving 233 for the message.
    EXPECT_EQ(lines[0].size(), 255u);
    EXPECT_EQ(lines[0].back(), 'x');
    // The cut line must still get its line end, or this message would run on in the same line.
    EXPECT_NE(lines[1].find("] after"), std::string::npos);
}

TEST_F(LogTest, TwoThreadsWritingAtOnceLoseNoLine) {
    constexpr int kPerThread = 1000;
    // Each line has 22 + 19 + 150 = 191 characters, below the 255 limit, so none is cut and a
    // damaged line can only come from the two writers mixing.
    auto writer = [](char tag) {
        for (int i = 0; i < kPerThread; ++i)
            WriteLog("thread %c line %04d %s", tag, i, std::string(150, tag).c_str());
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();

    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u * kPerThread);
    int seen[2][kPerThread] = {};
    std::regex shape(R"(^\[[^\]]+\] thread ([ab]) line (\d{4}) ([ab]+)$)");
    for (const std::string& l : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, shape)) << "garbled line: " << l;
        int who = m[1].str()[0] - 'a';
        // The pattern accepts a mix of a and b; this check demands 150 copies of the writer's own
        // letter.
        EXPECT_EQ(m[3].str(), std::string(150, m[1].str()[0]));
        ++seen[who][std::stoi(m[2].str())];
    }
    // Exactly one of each: 0 would be a lost line, 2 a doubled one.
    for (int who = 0; who < 2; ++who)
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(seen[who][i], 1) << "thread " << who << " line " << i;
}

TEST_F(LogTest, WritesNothingWhenTheTemporaryFolderIsUnavailable) {
    // A TMP longer than MAX_PATH makes GetTempPathW report failure.
    TestSupport::TempFolderOverride unusable(m_folder + std::wstring(300, L'z') + L"\\");
    wchar_t temp[MAX_PATH + 1] = {};
    // GetTempPathW gives 0 on failure and the needed size when the buffer is too small, so both
    // count as unavailable.
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    ASSERT_TRUE(length == 0 || length > MAX_PATH) << "the temporary folder is still there: " << temp;
    // Nor does the line land in the current folder, where a bare file name would put it.
    const std::wstring current = m_folder + L"current\\";
    ASSERT_TRUE(CreateDirectoryW(current.c_str(), nullptr));
    wchar_t previous[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
    WriteLog("lost line");
    // Restored before the checks. Windows does not remove a folder that is a process's current
    // one, so TearDown depends on this too.
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(GetFileAttributesW((current + L"MorvaneSoftLog.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW((m_folder + L"MorvaneSoftLog.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
