// The ".strings" reader: encodings, comments, quotes, long lines and the duration format check.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/StringsFileReader.h"

namespace {

// UTF-16 text as printable 8-bit text: ASCII as is, anything else as \uXXXX.
std::string Show(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char buffer[8];
            snprintf(buffer, sizeof(buffer), "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

// Puts the whole table in one string, so that a single comparison covers the number of entries,
// their order and their contents. An empty table gives "", while one entry with empty key and text
// gives "[=]".
std::string Show(const std::vector<StringsEntry>& entries) {
    std::string out;
    for (const StringsEntry& e : entries)
        out += "[" + Show(e.key) + "=" + Show(e.text) + "]";
    return out;
}

// The length is passed along with the pointer because UTF-16 input holds zero bytes, at which a
// plain C string would end.
std::vector<StringsEntry> Read(const std::string& bytes) {
    return ReadStringsFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Builds a UTF-16 file image: the byte order mark, then two bytes for each code unit. U+4E2D is
// written as 4E 2D in big-endian order and as 2D 4E in little-endian order.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char16_t c : text) {
        char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        // The braces make a string of exactly these two characters. With parentheses the first
        // would be taken as a repeat count.
        bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

// Compares the table with its printed form. In the broken UTF-8 case, C3 is followed by a quote
// instead of a continuation byte: it becomes one U+FFFD, the quote still closes the text, and the
// cut-off sequence after it adds nothing. The four-byte character F0 9F 98 80 is U+1F600, hence
// two surrogates in the result.
TEST(StringsFileReader, ReadsEveryEncodingAndCommentArrangement) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"plain bytes", "\"Freeze\" = \"Gel\";\n\"Zoom\" = \"Grossir\";\n", "[Freeze=Gel][Zoom=Grossir]"},
        {"CR LF line ends", "\"a\" = \"1\";\r\n\"b\" = \"2\";\r\n", "[a=1][b=2]"},
        {"no line end at the end", "\"a\" = \"1\";", "[a=1]"},
        {"bytes above 127 stay one character each", "\"k\" = \"caf\xE9\";", "[k=caf\\u00E9]"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF\"k\" = \"caf\xC3\xA9 \xE4\xB8\xAD\";\n", "[k=caf\\u00E9 \\u4E2D]"},
        {"UTF-8 four-byte character", "\xEF\xBB\xBF\"k\" = \"\xF0\x9F\x98\x80\";", "[k=\\uD83D\\uDE00]"},
        {"UTF-8 broken sequences", "\xEF\xBB\xBF\"k\" = \"\xC3\" \xE4\xB8", "[k=\\uFFFD]"},
        {"UTF-16 little-endian", Utf16(u"\"k\" = \"\u4E2D\u6587\";\r\n\"b\" = \"x\";", false),
         "[k=\\u4E2D\\u6587][b=x]"},
        {"UTF-16 big-endian", Utf16(u"\"k\" = \"\u4E2D\u6587\";\n", true), "[k=\\u4E2D\\u6587]"},
        {"UTF-16 with a stray last byte", Utf16(u"\"k\" = \"v\";", false) + "\x41", "[k=v]"},
        {"comment line skipped", "/* a comment */\n\"a\" = \"1\";\n", "[a=1]"},
        {"comment after the text", "\"a\" = \"1\"; /* note */\n", "[a=1]"},
        {"comment before the key", "/* \"x\" = \"y\" */ \"a\" = \"1\";\n", "[a=1]"},
        {"open comment runs to the end", "\"a\" = \"1\"; /* \"x\" = \"y\";\n", "[a=1]"},
        {"close of an earlier comment", "still comment */ \"a\" = \"1\";\n", "[a=1]"},
        {"close before open on one line", "x */ \"a\" = \"1\"; /* \"z\" = \"w\";\n", "[a=1]"},
        {"close before a whole comment", "x */ \"a\" /* c */ = \"1\";\n", "[a=1]"},
        {"only markers", "*//*\n*/\n/*\n", ""},
        {"escapes stay as written", "\"a\\n\" = \"b\\tc\";\n", "[a\\n=b\\tc]"},
        {"missing closing quote of the text", "\"a\" = \"open text;\n", "[a=open text;]"},
        {"missing text", "\"a\";\n", "[a=]"},
        {"missing closing quote of the key", "\"a = b\n", "[a = b=]"},
        {"no quotes gives the empty key", "garbage\n", "[=]"},
        {"empty lines skipped", "\n\r\n\n\"a\" = \"1\";\n\n", "[a=1]"},
        {"empty file", "", ""},
        {"only a mark", "\xFF\xFE", ""},
        {"one byte", "\"", "[=]"},
    };
    // A mismatch does not end the loop, so one run reports all the failing cases by name.
    for (const Case& c : cases) {
        EXPECT_EQ(Show(Read(c.bytes)), c.expected) << c.name;
    }
}

// A line of exactly the limit is still read in full. The first longer one ends the reading, so
// entries after it are missing although they are well formed.
TEST(StringsFileReader, LineOverTheLimitEndsTheTable) {
    std::string text = "\"before\" = \"1\";\n";
    // The nine other characters are seven before the text (the quoted key, the spaces, the equals
    // sign and the opening quote) and the closing quote and semicolon after it.
    std::string fits = "\"k\" = \"" + std::string(kMaxStringsLineLength - 9, 'x') + "\";";
    ASSERT_EQ(fits.size(), kMaxStringsLineLength);
    // CR and LF do not count towards the limit: this line is full without them and must still be
    // accepted.
    text += fits + "\r\n";
    text += "\"long\" = \"" + std::string(600, 'y') + "\";\n";
    text += "\"after\" = \"2\";\n";

    std::vector<StringsEntry> entries = Read(text);
    // Stops the test on a wrong count, because the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u) << Show(entries);
    EXPECT_EQ(Show(entries[0].key), "before");
    EXPECT_EQ(entries[1].text.size(), kMaxStringsLineLength - 9);
}

// Checks the two steps together: "%1$d" loses "1$" and becomes "%d", and the result must then hold
// exactly three plain %d. Too few, too many, a width, another conversion or a lone percent sign
// makes the text unusable.
TEST(StringsFileReader, DurationFormatAcceptsOnlyThreeIntegerConversions) {
    struct Case {
        std::u16string translated;
        std::string plain;
        bool usable;
    } cases[] = {
        {u"%d hours %d minutes %d seconds", "%d hours %d minutes %d seconds", true},
        {u"%1$d Stunden %2$d Minuten %3$d Sekunden", "%d Stunden %d Minuten %d Sekunden", true},
        {u"%3$d s %2$d m %1$d h", "%d s %d m %d h", true},
        {u"%d h 12 %d m %d s", "%d h  %d m %d s", true}, // every 1, 2 and 3 goes
        {u"%d h %d m", "%d h %d m", false},
        {u"%d h %d m %d s %d", "%d h %d m %d s %d", false},
        {u"%s h %d m %d s", "%s h %d m %d s", false},
        {u"%d h %d m %d s %n", "%d h %d m %d s %n", false},
        {u"%d h %d m %d s 100%", "%d h %d m %d s 00%", false},
        {u"%5d h %d m %d s", "%5d h %d m %d s", false},
        {u"", "", false},
    };
    for (const Case& c : cases) {
        // The format check is given the stripped text, not the translated one, so the numbered
        // cases pass only if the removal has worked.
        std::u16string plain = RemoveNumberedPlaceholders(c.translated);
        EXPECT_EQ(Show(plain), c.plain);
        EXPECT_EQ(IsThreeIntegerFormat(plain), c.usable) << c.plain;
    }
}

} // namespace
