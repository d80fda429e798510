// The settings store: round trips, defaults, the key named after the product name, colours.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/Localization.h"
#include "foundation/Settings.h"
#include "foundation/UniqueHandle.h"

namespace {

// Gives the process a product name of the test's own, so the values land in a key that the
// test removes afterwards, and restores the name it found.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before UseProduct replaces it. The process id in the new name keeps test
        // runs at the same time out of each other's keys.
        m_oldName = GetLocalizedString(L"CFBundleName");
        m_product = L"Pellatix Settings Test " + std::to_wstring(GetCurrentProcessId());
        UseProduct(m_product);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + m_product).c_str());
        // Only the test that switches products makes this key; for the others the call finds
        // nothing, and its result is ignored.
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + m_product + L" Other").c_str());
        Localization::Instance().SetString(L"CFBundleName", m_oldName);
    }
    static void UseProduct(const std::wstring& name) { Localization::Instance().SetString(L"CFBundleName", name); }

    // Asks the registry directly rather than through the settings functions, so it shows where a
    // value really landed. The null arguments ask only whether the value exists, not for its type
    // or data.
    static bool ValueExists(const std::wstring& keyPath, const wchar_t* name) {
        UniqueRegKey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, key.ReleaseAndGetAddressOf()) != 0)
            return false;
        return RegQueryValueExW(key.Get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }

    std::wstring m_oldName;
    std::wstring m_product;
};

TEST_F(SettingsTest, ValuesRoundTripAndMissingOnesKeepTheDefault) {
    EXPECT_EQ(WriteSettingDword(L"StrokeWidth", 7), ERROR_SUCCESS);
    EXPECT_EQ(WriteSettingString(L"RecordPath", L"C:\\Users\\t\\Videos\\\u4E2D"), ERROR_SUCCESS);

    DWORD number = 99;
    EXPECT_EQ(ReadSettingDword(L"StrokeWidth", &number), ERROR_SUCCESS);
    EXPECT_EQ(number, 7u);
    std::wstring text = L"default";
    EXPECT_EQ(ReadSettingString(L"RecordPath", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, L"C:\\Users\\t\\Videos\\\u4E2D");

    // Preset values stand for a caller's defaults: a failed read must leave them untouched.
    number = 42;
    text = L"default";
    EXPECT_EQ(ReadSettingDword(L"NoSuchValue", &number), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadSettingString(L"NoSuchValue", &text), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(number, 42u);
    EXPECT_EQ(text, L"default");
}

TEST_F(SettingsTest, StringsUpTo511CharactersReadBack) {
    // With its terminating null this text takes 512 wide characters, or 1024 bytes; the next one
    // is a single character longer.
    std::wstring fits(511, L'a');
    std::wstring tooLong(512, L'b');
    ASSERT_EQ(WriteSettingString(L"Fits", fits), ERROR_SUCCESS);
    ASSERT_EQ(WriteSettingString(L"TooLong", tooLong), ERROR_SUCCESS);

    std::wstring read = L"default";
    EXPECT_EQ(ReadSettingString(L"Fits", &read), ERROR_SUCCESS);
    EXPECT_EQ(read, fits);
    read = L"default";
    // The long text was written without complaint; it is the read that refuses it, giving neither
    // a shortened text nor a changed variable.
    EXPECT_EQ(ReadSettingString(L"TooLong", &read), ERROR_MORE_DATA);
    EXPECT_EQ(read, L"default");
}

TEST_F(SettingsTest, ANumberStoredAsAnotherKindIsRejected) {
    ASSERT_EQ(WriteSettingString(L"VideoQuality", L"1"), ERROR_SUCCESS); // 4 bytes, like a DWORD
    DWORD value = 5;
    // The size matches a DWORD, so only the stored type can tell the two apart.
    EXPECT_NE(ReadSettingDword(L"VideoQuality", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
}

TEST_F(SettingsTest, KeyFollowsTheProductName) {
    EXPECT_EQ(GetSettingsKeyPath(), L"Software\\" + m_product);
    ASSERT_EQ(WriteSettingDword(L"LanguageID", 1033), ERROR_SUCCESS);
    EXPECT_TRUE(ValueExists(L"Software\\" + m_product, L"LanguageID"));

    // The name is looked up on each call, so a new name leads to another key at once, where the
    // first value is not found.
    UseProduct(m_product + L" Other");
    DWORD value = 0;
    EXPECT_EQ(ReadSettingDword(L"LanguageID", &value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(WriteSettingDword(L"LanguageID", 2052), ERROR_SUCCESS);
    EXPECT_TRUE(ValueExists(L"Software\\" + m_product + L" Other", L"LanguageID"));

    UseProduct(m_product);
    EXPECT_EQ(ReadSettingDword(L"LanguageID", &value), ERROR_SUCCESS);
    // Still 1033: the 2052 went into the other product's key and did not touch this one.
    EXPECT_EQ(value, 1033u);
}

TEST_F(SettingsTest, WithoutAProductNameNothingIsWrittenUnderSoftware) {
    // An empty name would shorten the path to "Software\\", the key shared by all programs, so
    // both writes and the read must fail instead.
    UseProduct(L"");
    const wchar_t* name = L"PellatixSettingsTestStray";
    EXPECT_NE(WriteSettingDword(name, 1), ERROR_SUCCESS);
    EXPECT_NE(WriteSettingString(name, L"x"), ERROR_SUCCESS);
    DWORD value = 3;
    EXPECT_NE(ReadSettingDword(name, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 3u);
    EXPECT_FALSE(ValueExists(L"Software", name));
}

TEST(SettingsColor, PacksChannelsAsBlueGreenRedAlpha) {
    D2D1_COLOR_F color = {1.0f, 0.5f, 0.25f, 1.0f};
    // From the top byte down: blue 0.25 * 255 = 63.75 gives 3F, green 127.5 gives 7F, red and
    // alpha give FF. Fractions are dropped, not rounded.
    EXPECT_EQ(PackSettingColor(color), 0x3F7FFFFFu);
    // Alpha is 0x80 here and red 0xFF, so swapping these two would show, which the equal values
    // above could not reveal.
    D2D1_COLOR_F back = UnpackSettingColor(0x3F7FFF80u);
    EXPECT_FLOAT_EQ(back.r, 1.0f);
    EXPECT_FLOAT_EQ(back.g, 127 / 255.0f);
    EXPECT_FLOAT_EQ(back.b, 63 / 255.0f);
    EXPECT_FLOAT_EQ(back.a, 128 / 255.0f);
}

} // namespace
