// The localisation map, its loaders and the language list, on fixture Resources folders.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/BuiltInStrings.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

namespace {

std::string Utf16Le(const std::wstring& text) {
    // The byte order mark U+FEFF with its low byte first; the loop below keeps the same order, so
    // U+00E9 becomes E9 00.
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
}

// Comparing this sum with Count() takes each row of the five tables to have a key of its own; a
// key shared by two tables would make the sum too large.
size_t BuiltInCount() {
    return BuiltInLocalizableStrings().count + BuiltInColorPickStrings().count + BuiltInMainMenuStrings().count +
           BuiltInDeviceSettingsStrings().count + BuiltInIntervalTimerStrings().count;
}

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override { m_resources = TestSupport::MakeScratchDirectory(L"resources"); }
    void TearDown() override { TestSupport::RemoveTree(m_resources); }

    void Write(const std::wstring& relative, const std::string& bytes) {
        // Everything before the last backslash is the folder to make:
        // "deep\\x.lproj\\InfoPlist.strings" needs "deep\\x.lproj", two levels at once. A bare
        // name such as "Language.ini" goes straight into the root.
        size_t slash = relative.rfind(L'\\');
        if (slash != std::wstring::npos)
            EnsureDirectory(m_resources + relative.substr(0, slash));
        ASSERT_TRUE(TestSupport::WriteFileBytes(m_resources + relative, bytes));
    }

    // A language table with the system-default row and the given language rows, and the INI.
    void WriteLanguages(const std::string& rows, const std::string& ini) {
        Write(L"en.lproj\\MRVDeviceSettings.strings",
              "\"jPJ-pY-7W2.title\" = \"Language\";\n\"e4u-Ot-phP.title\" = \"(System Default)\";\n" + rows);
        Write(L"Language.ini", ini);
    }

    std::wstring m_resources; // the fixture's Resources folder, with a trailing backslash
    // GoogleTest builds a new fixture object for each test, so no texts carry over from one test
    // to the next.
    Localization m_loc;
};

TEST_F(LocalizationTest, ShippedTablesMatchTheBuiltInTexts) {
    std::wstring shipped = TestSupport::SourcePath(L"resources/Resources/");
    m_loc.LoadBundleName(shipped);
    EXPECT_EQ(m_loc.GetString(L"CFBundleName"), L"Pellatix Pro");

    m_loc.LoadLanguageList(shipped);
    std::vector<LanguageEntry> list = m_loc.GetLanguageList();
    // Stops the test on a wrong size, since the lines below index the list.
    ASSERT_EQ(list.size(), 2u);
    // The system-default row comes first and carries id 0 rather than a real language id.
    EXPECT_EQ(list[0].id, 0);
    EXPECT_EQ(list[0].folder, L"en.lproj");
    EXPECT_EQ(list[0].nameKey, L"e4u-Ot-phP.title");
    EXPECT_EQ(list[1].id, 0x0409);
    EXPECT_EQ(list[1].folder, L"en.lproj");
    EXPECT_EQ(list[1].nameKey, L"w5b-Rt-zuZ.title");

    EXPECT_EQ(m_loc.SelectLanguage(0x0409, shipped), L"en.lproj");
    // The reference object: the scratch folder is empty here, so whatever this object answers
    // comes from the built-in tables.
    Localization builtIn;
    builtIn.SelectLanguage(0x0409, m_resources); // no tables: built-in texts only
    ASSERT_EQ(builtIn.Count(), BuiltInCount());
    // LoadBundleName added its key earlier. The exact count shows that SelectLanguage keeps that
    // key and that the shipped files bring no key the built-in tables lack.
    EXPECT_EQ(m_loc.Count(), BuiltInCount() + 1); // and the bundle name
    // Looks up every built-in key in both objects, so a shipped text that drifts from its built-in
    // twin fails under its row number.
    for (BuiltInTable table : {BuiltInLocalizableStrings(), BuiltInColorPickStrings(), BuiltInMainMenuStrings(),
                               BuiltInDeviceSettingsStrings(), BuiltInIntervalTimerStrings()}) {
        for (size_t i = 0; i < table.count; ++i) {
            EXPECT_EQ(m_loc.GetString(table.rows[i].key), builtIn.GetString(table.rows[i].key)) << i;
        }
    }
    EXPECT_EQ(m_loc.GetString(L"1Xt-HY-uBw.title"), L"Pellatix Pro");
    EXPECT_EQ(m_loc.GetString(L"8dT-Sj-gZQ.alternateTitle"), L"Pause");
}

TEST_F(LocalizationTest, UnknownKeyGivesAnEmptyTextAndAddsNothing) {
    m_loc.SelectLanguage(0x0409, m_resources);
    // A lookup that inserts what it does not find, as std::map's operator[] does, would raise this
    // count.
    size_t count = m_loc.Count();
    EXPECT_EQ(m_loc.GetString(L"no such key"), L"");
    EXPECT_EQ(m_loc.GetString(L"no such key"), L"");
    EXPECT_EQ(m_loc.Count(), count);
}

TEST_F(LocalizationTest, TranslatedTablesOverrideOnlyTheirKeysInEitherEncoding) {
    // The same texts once as UTF-16 little-endian and once as UTF-8, each with its mark.
    Write(L"fr.lproj\\Localizable.strings",
          Utf16Le(L"/* general */\r\n\"Freeze\" = \"Fig\u00E9\"; /* note */\r\n\"Yes\" = \"Oui\";\r\n"));
    // The mark here is EF BB BF, and C3 A9 is the UTF-8 form of the same U+00E9 as in the other
    // file. The comment line holds a quoted word, and the entry after it must still be read.
    Write(L"fr.lproj\\MainMenu.strings", "\xEF\xBB\xBF\"1Xt-HY-uBw.title\" = \"Pellatix Pro \xC3\xA9\";\n/* \"Undo\" "
                                         "*/\n\"eri-n4-5K7.ibShadowedToolTip\" = "
                                         "\"Annuler\";\n\"" +
                                             std::string(600, 'z') +
                                             "\"\n\"O7Z-yE-LuM.ibShadowedToolTip\" = \"Refaire\";\n");
    m_loc.LoadLocalizableStrings(m_resources + L"fr.lproj");
    m_loc.LoadMainMenuStrings(m_resources + L"fr.lproj");

    EXPECT_EQ(m_loc.GetString(L"Freeze"), L"Fig\u00E9");
    EXPECT_EQ(m_loc.GetString(L"Yes"), L"Oui");
    // The French file has no "No", so the built-in text stays.
    EXPECT_EQ(m_loc.GetString(L"No"), L"No");
    EXPECT_EQ(m_loc.GetString(L"1Xt-HY-uBw.title"), L"Pellatix Pro \u00E9");
    EXPECT_EQ(m_loc.GetString(L"eri-n4-5K7.ibShadowedToolTip"), L"Annuler");
    // The 600-character line ends the table: the line after it is not read.
    EXPECT_EQ(m_loc.GetString(L"O7Z-yE-LuM.ibShadowedToolTip"), L"Redo");
}

TEST_F(LocalizationTest, DurationTranslationIsUsedOnlyAsAThreeIntegerFormat) {
    // The key promises three integers, so a translation must take exactly those. The first row is
    // accepted with its positions removed, "%1$d" becoming "%d". "%s" would read an integer as a
    // pointer, and a lone "%d" does not match the three values; both rows fall back to the
    // built-in format.
    struct Case {
        const char* file;
        const wchar_t* expected;
    } cases[] = {
        {"\"%d hours %d minutes %d seconds\" = \"%1$d Std. %2$d Min. %3$d Sek.\";", L"%d Std. %d Min. %d Sek."},
        {"\"%d hours %d minutes %d seconds\" = \"%s Std. %d Min. %d Sek.\";", L"%d hours %d minutes %d seconds"},
        {"\"%d hours %d minutes %d seconds\" = \"%d Std.\";", L"%d hours %d minutes %d seconds"},
    };
    for (const Case& c : cases) {
        Write(L"de.lproj\\Localizable.strings", c.file);
        // A new object per row, so that a format accepted in one round cannot pass for the result
        // of the next.
        Localization loc;
        loc.LoadLocalizableStrings(m_resources + L"de.lproj");
        EXPECT_EQ(loc.GetString(kDurationFormatKey), c.expected) << c.file;
    }
}

// Goes from the weakest source to the strongest, leaving earlier files in place: built-in name, a
// file anywhere in the tree, zh-Hant.lproj, then en.lproj. Each new file must therefore win over
// all those before it, and each load must replace the name already held.
TEST_F(LocalizationTest, BundleNameFallsBackThroughTheOtherFolders) {
    m_loc.LoadBundleName(m_resources);
    EXPECT_EQ(m_loc.GetString(L"CFBundleName"), L"Pellatix Pro");

    Write(L"deep\\x.lproj\\InfoPlist.strings", "\"CFBundleName\" = \"Found Deep\";");
    m_loc.LoadBundleName(m_resources);
    EXPECT_EQ(m_loc.GetString(L"CFBundleName"), L"Found Deep");

    Write(L"zh-Hant.lproj\\InfoPlist.strings", "\"CFBundleName\" = \"Hant Name\";");
    m_loc.LoadBundleName(m_resources);
    EXPECT_EQ(m_loc.GetString(L"CFBundleName"), L"Hant Name");

    Write(L"en.lproj\\InfoPlist.strings", "\"CFBundleName\" = \"English Name\";");
    m_loc.LoadBundleName(m_resources);
    EXPECT_EQ(m_loc.GetString(L"CFBundleName"), L"English Name");
}

TEST_F(LocalizationTest, LanguageSelection) {
    LANGID system = GetSystemDefaultLangID();
    // Ids that are not the system default, whatever it is.
    LANGID other = system == 0x040C ? 0x0407 : 0x040C;
    LANGID gone = system == 0x0411 ? 0x0412 : 0x0411;
    LANGID absent = system == 0x0419 ? 0x041D : 0x0419;
    // A row's key without ".title" names its INI section, which supplies the id and the folder.
    // Ids are written in decimal: 1033 is 0x0409.
    WriteLanguages("\"w5b-Rt-zuZ.title\" = \"English\";\n\"aaa-Bb-ccc.title\" = \"Other\";\n"
                   "\"sys-Te-mmm.title\" = \"System\";\n\"gon-Ee-xxx.title\" = \"Gone\";\n\"nid-Ee-xxx.title\" = "
                   "\"No id\";\n",
                   "[w5b-Rt-zuZ]\nLandID=1033\nLandFolder=en.lproj\n"
                   "[aaa-Bb-ccc]\nLandID=" +
                       std::to_string(other) +
                       "\nLandFolder=other.lproj\n[sys-Te-mmm]\nLandID=" + std::to_string(system) +
                       "\nLandFolder=system.lproj\n[gon-Ee-xxx]\nLandID=" + std::to_string(gone) +
                       "\nLandFolder=gone.lproj\n[nid-Ee-xxx]\nLandFolder=other.lproj\n");
    // Only these two folders and en.lproj are made. gone.lproj is left out on purpose, so its row
    // has an id but no folder on disk.
    Write(L"other.lproj\\Localizable.strings", "\"Freeze\" = \"Other freeze\";");
    Write(L"system.lproj\\Localizable.strings", "\"Freeze\" = \"System freeze\";");

    // The folder test looks beside the executable, wherever the process was started from.
    wchar_t oldCurrent[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, oldCurrent);
    SetCurrentDirectoryW(L"C:\\");
    m_loc.LoadLanguageList(m_resources);
    // Put back before the first ASSERT, which could otherwise end the test with the whole process
    // still in the other folder.
    SetCurrentDirectoryW(oldCurrent);

    std::vector<LanguageEntry> list = m_loc.GetLanguageList();
    // Six rows go in, the system default and five languages. "gon-Ee-xxx" lacks its folder and
    // "nid-Ee-xxx" its id, which leaves four in table order, with other.lproj at index 2.
    ASSERT_EQ(list.size(), 4u) << "rows without an id or a folder are dropped";
    EXPECT_EQ(list[0].id, 0);
    EXPECT_EQ(list[2].folder, L"other.lproj");
    EXPECT_EQ(list[2].nameKey, L"aaa-Bb-ccc.title");

    struct Case {
        LANGID id;
        const wchar_t* folder;
        const wchar_t* freeze;
    } cases[] = {
        {other, L"other.lproj", L"Other freeze"}, // a stored language
        {0, L"system.lproj", L"System freeze"},   // the system default
        {gone, L"en.lproj", L"Freeze"},           // its folder is missing
        {absent, L"en.lproj", L"Freeze"},         // no row at all
    };
    for (const Case& c : cases) {
        // A new object for each id keeps the texts of the previous language from showing through.
        // en.lproj has no Localizable.strings here, so its "Freeze" is the built-in one.
        Localization loc;
        loc.LoadLanguageList(m_resources);
        EXPECT_EQ(loc.SelectLanguage(c.id, m_resources), c.folder) << c.id;
        EXPECT_EQ(loc.GetString(L"Freeze"), c.freeze) << c.id;
    }
}

TEST_F(LocalizationTest, MissingLanguageTableLeavesTheListEmpty) {
    m_loc.LoadLanguageList(m_resources);
    EXPECT_TRUE(m_loc.GetLanguageList().empty());
    // Without a list even the system default resolves to en.lproj, and the built-in texts still
    // serve.
    EXPECT_EQ(m_loc.SelectLanguage(0, m_resources), L"en.lproj");
    EXPECT_EQ(m_loc.GetString(L"w5b-Rt-zuZ.title"), L"English");
}

} // namespace
