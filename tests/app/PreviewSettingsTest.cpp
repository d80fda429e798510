// What the preview window takes from the settings when it is made, and the file and font
// dialogs of its commands, answered by stand-ins.

#include <gtest/gtest.h>

#include <shlobj.h>
#include <strsafe.h>

#include "app/CommandCodes.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "foundation/Settings.h"
#include "tests/app/PreviewFixture.h"

using Calls = std::vector<std::string>;
namespace TC = ToolbarCommand;

namespace {

// Makes the object without a window. The returned handler holds the reference, so the pointer put
// in object is good only while the caller keeps the handler.
ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> MakePreview(WindowPreview** object) {
    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
    EXPECT_EQ(S_OK, SharedObject<WindowPreview>::Create(handler.ReleaseAndGetAddressOf()));
    *object = static_cast<WindowPreview*>(static_cast<Vesko::WindowApiHelpers::WindowMessageHandler*>(handler.Get()));
    return handler;
}

} // namespace

// The size is what follows the last comma: "Odd, Name,36" gives the face "Odd, Name" and 36.
// Trailing letters are dropped, so "12pt" gives 12. A missing, non-numeric, zero, negative or huge
// size falls back to 48 but keeps the stored face.
TEST(PreviewSettings, TextFontGivesFaceAndSizeAndAnUnusableSizeKeeps48) {
    TestSettings settings;
    struct Case {
        const wchar_t* stored; // null: no value
        const wchar_t* face;
        float size;
    } cases[] = {
        {nullptr, L"Calibri", 48.0f},
        {L"Arial,20", L"Arial", 20.0f},
        {L"Times New Roman,12pt", L"Times New Roman", 12.0f},
        {L"Odd, Name,36", L"Odd, Name", 36.0f},
        {L"Arial", L"Arial", 48.0f},
        {L"Arial,", L"Arial", 48.0f},
        {L"Arial,big", L"Arial", 48.0f},
        {L"Arial,0", L"Arial", 48.0f},
        {L"Arial,-20", L"Arial", 48.0f},
        {L"Arial,99999999999", L"Arial", 48.0f},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty key, so the null case means "no value" wherever it stands
        // in the table.
        TestSettings::Clear();
        if (c.stored)
            WriteSettingString(L"TextFont", c.stored);
        WindowPreview* preview = nullptr;
        // The font is read while the object is made, so the setting has to be written before this.
        auto handler = MakePreview(&preview);
        const std::string label = c.stored ? Narrow(c.stored) : "none";
        EXPECT_EQ(c.face, preview->GetFontFace()) << label;
        EXPECT_EQ(c.size, preview->GetFontSize()) << label;
        EXPECT_EQ(c.size, preview->GetTextFormat().fontSize) << label;
        // As a std::wstring the face is compared by its text; two character pointers would be
        // compared by address.
        EXPECT_EQ(std::wstring(c.face), preview->GetTextFormat().fontFamilyName) << label;
        EXPECT_EQ(400, preview->GetTextFormat().fontWeight) << label;
    }
}

TEST(PreviewSettings, StoredValuesAreTakenAndMissingFoldersDefaultToDocuments) {
    TestSettings settings;
    // Localization is shared by the whole test process, so the title is kept here and put back at
    // the end.
    const std::wstring title = GetLocalizedString(L"1Xt-HY-uBw.title");
    Localization::Instance().SetString(L"1Xt-HY-uBw.title", L"Pellatix Preview Tests");
    WriteSettingDword(L"VideoQuality", 2);
    WriteSettingDword(L"VideoFlicker", 1);
    // ImportAndExportPath is left out on purpose: its default is checked below.
    WriteSettingString(L"RecordPath", L"C:\\Lessons\\Recordings");
    {
        WindowPreview* preview = nullptr;
        auto handler = MakePreview(&preview);
        EXPECT_EQ(2, preview->m_videoQuality);
        EXPECT_EQ(1, preview->m_videoFlicker);
        EXPECT_EQ(L"C:\\Lessons\\Recordings", preview->m_recordPath);
        // No interval was stored, so these are the defaults: 0 hours, 6 seconds, a count of 10.
        EXPECT_EQ(0, preview->m_intervalHours);
        EXPECT_EQ(6, preview->m_intervalSeconds);
        EXPECT_EQ(10, preview->m_intervalCount);
        // Index 1 is also the VideoFlicker value stored above.
        EXPECT_EQ(L"50Hz", preview->m_flickerTexts[1]);

        // The missing folder setting gets the Documents default, made and written back.
        wchar_t documents[MAX_PATH] = {};
        // TRUE has the system make the Documents folder if it does not exist yet.
        SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, TRUE);
        const std::wstring expected = std::wstring(documents) + L"\\" + GetLocalizedString(L"1Xt-HY-uBw.title");
        EXPECT_EQ(expected, preview->m_importExportPath);
        EXPECT_TRUE(FileExists(expected));
        std::wstring written;
        EXPECT_EQ(ERROR_SUCCESS, ReadSettingString(L"ImportAndExportPath", &written));
        EXPECT_EQ(expected, written);
    }

    // A stored folder too long to be read is kept in the settings, not replaced.
    const std::wstring longFolder = L"C:\\" + std::wstring(600, L'x');
    // The path has 3 + 600 = 603 characters. With its terminator that is 604 wide characters, or
    // 1208 bytes, the size expected from the registry below.
    WriteSettingString(L"RecordPath", longFolder);
    {
        // The inner block ends this preview before the registry is looked at, so a write made on
        // its way out would be noticed too.
        WindowPreview* preview = nullptr;
        auto handler = MakePreview(&preview);
        EXPECT_FALSE(preview->m_recordPath.empty());
    }
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, GetSettingsKeyPath().c_str(), 0, KEY_READ, &key));
    DWORD bytes = 0;
    // Without a data buffer the call reports just the stored size, which is enough to tell the
    // long path from a shorter default.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"RecordPath", nullptr, nullptr, nullptr, &bytes));
    EXPECT_EQ((longFolder.size() + 1) * sizeof(wchar_t), bytes);
    RegCloseKey(key);
    Localization::Instance().SetString(L"1Xt-HY-uBw.title", title);
}

namespace {

// What the file and font dialogs were asked, and what they answer.
struct DialogAnswers {
    std::wstring chosenPath; // empty: cancelled
    // A shallow copy: its pointers still lead to the caller's memory. The proposed name and the
    // filter are therefore copied out as text as well.
    OPENFILENAMEW seen = {};
    std::wstring proposed;
    std::wstring filter;
    int calls = 0;
    std::wstring fontFace;
    int pointSize = 0;
} g_answers;

// Stands in for both file dialogs. What was asked is noted before the answer is chosen, so a
// cancelled dialog can be checked too.
BOOL WINAPI AnswerFile(OPENFILENAMEW* dialog) {
    ++g_answers.calls;
    g_answers.seen = *dialog;
    // Read before the chosen path overwrites the same buffer.
    g_answers.proposed = dialog->lpstrFile;
    const wchar_t* f = dialog->lpstrFilter;
    g_answers.filter.clear();
    // A filter is a run of null-terminated strings ended by an empty one. "PNG File(*.png)",
    // "*.png" and the empty end become "PNG File(*.png)|*.png|".
    while (f && *f) {
        g_answers.filter += f;
        g_answers.filter += L"|";
        f += wcslen(f) + 1;
    }
    if (g_answers.chosenPath.empty())
        return FALSE;
    // nMaxFile counts the terminator, so a path of exactly that length does not fit either.
    if (g_answers.chosenPath.size() >= dialog->nMaxFile)
        return FALSE; // what the system does with a buffer too small
    StringCchCopyW(dialog->lpstrFile, dialog->nMaxFile, g_answers.chosenPath.c_str());
    return TRUE;
}

BOOL WINAPI AnswerFont(CHOOSEFONTW* dialog) {
    ++g_answers.calls;
    if (g_answers.fontFace.empty())
        return FALSE;
    StringCchCopyW(dialog->lpLogFont->lfFaceName, LF_FACESIZE, g_answers.fontFace.c_str());
    // Points become pixels at 96 dpi, negative to mean character height: 20 points give -1920 /
    // 72, cut to -26.
    dialog->lpLogFont->lfHeight = -g_answers.pointSize * 96 / 72;
    dialog->lpLogFont->lfWeight = 400;
    // The dialog reports tenths of a point, so 20 points are given as 200.
    dialog->iPointSize = g_answers.pointSize * 10;
    dialog->rgbColors = RGB(0x11, 0x22, 0x33);
    return TRUE;
}

class PreviewDialogsTest : public PreviewWindowTest {
protected:
    void SetUp() override {
        PreviewWindowTest::SetUp();
        g_answers = {};
        // The replacement belongs to the class, not to one window, so it would reach later tests
        // if TearDown did not put the old dialogs back. With the answers just emptied, every
        // dialog starts out cancelling.
        m_previous = WindowPreview::ReplaceDialogs({AnswerFile, AnswerFile, AnswerFont});
    }
    void TearDown() override {
        WindowPreview::ReplaceDialogs(m_previous);
        PreviewWindowTest::TearDown();
    }
    WindowPreview::Dialogs m_previous = {};
};

} // namespace

TEST_F(PreviewDialogsTest, ExportAsksBeforeOverwritingAndTakesALongPath) {
    Start();
    // Drops the calls made during start-up, so the lists below hold just what the commands cause.
    m_engines->log.Take();
    // Cancelled: nothing.
    Command(TC::ExportImage);
    EXPECT_EQ(1, g_answers.calls);
    EXPECT_EQ(Calls{}, TakeUiCalls());
    EXPECT_TRUE(g_answers.seen.Flags & OFN_OVERWRITEPROMPT);
    EXPECT_EQ(std::wstring(L"png"), g_answers.seen.lpstrDefExt);
    EXPECT_EQ(L"PNG File(*.png)|*.png|", g_answers.filter);
    // The proposed name: the folder and a time-stamped PNG name.
    const std::wstring folder = m_preview.object->m_importExportPath;
    // The backslash and ".png" take 5 characters, so this demands at least one more for the name.
    // It also keeps the substr calls below in range.
    ASSERT_GT(g_answers.proposed.size(), folder.size() + 5);
    EXPECT_EQ(folder + L"\\", g_answers.proposed.substr(0, folder.size() + 1));
    EXPECT_EQ(L".png", g_answers.proposed.substr(g_answers.proposed.size() - 4));

    // A path far longer than the old 520 characters arrives whole.
    const std::wstring deep = L"C:\\" + std::wstring(700, L'd');
    // 3 + 700 characters of folder and 10 of "\board.png" make 713.
    g_answers.chosenPath = deep + L"\\board.png";
    Command(TC::ExportImage);
    EXPECT_EQ(Calls({"live.ExportCanvas(" + Narrow(g_answers.chosenPath) + ")"}), TakeUiCalls());
    EXPECT_EQ(deep, m_preview.object->m_importExportPath);
}

TEST_F(PreviewDialogsTest, ImportTakesThePictureAndRemembersItsFolder) {
    Start();
    m_engines->log.Take();
    g_answers.chosenPath = L"C:\\Pictures\\Maps\\europe.png";
    Command(TC::ImportImage);
    EXPECT_EQ(Calls({"live.SetTool(13)", "live.ImportPictures(C:\\Pictures\\Maps\\europe.png)"}), TakeUiCalls());
    EXPECT_EQ(L"C:\\Pictures\\Maps", m_preview.object->m_importExportPath);
    std::wstring stored;
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingString(L"ImportAndExportPath", &stored));
    EXPECT_EQ(L"C:\\Pictures\\Maps", stored);
    // The engine was told tool 13 for the import, yet the window's own current tool reads 0
    // afterwards.
    EXPECT_EQ(0, m_preview.object->GetCurrentTool());
    EXPECT_EQ(L"PNG File(*.png)|*.png|JPG File(*.jpg)|*.jpg|BMP File(*.bmp)|*.bmp|All File(*.png;*.jpg;*.bmp)|*.png;*.jpg;*.bmp|",
              g_answers.filter);
}

// The extension is compared without regard to case, as "Lesson.MP4" shows, and a dot in a folder
// name such as "Rec.d" does not count. Anything not taken for a recording is imported as a
// background, after playback is stopped.
TEST_F(PreviewDialogsTest, OpenMediaTellsRecordingsFromPicturesByTheirExtension) {
    Start();
    m_preview.object->SwitchMode(WindowPreview::ModePlayback);
    m_engines->log.Take();
    struct Case {
        const wchar_t* path;
        Calls calls;
        const wchar_t* tipName;
    } cases[] = {
        {L"C:\\Rec\\Lesson.MP4",
         {"playback.Open(C:\\Rec\\Lesson.MP4)", "playback.SetCameraOpen(1)", "playback.Notify(6,address)"},
         L"Lesson.MP4"},
        {L"C:\\Rec\\clip.avi",
         {"playback.Open(C:\\Rec\\clip.avi)", "playback.SetCameraOpen(1)", "playback.Notify(6,address)"},
         L"clip.avi"},
        {L"C:\\Rec\\photo.jpeg",
         {"playback.Stop()", "playback.Notify(12,0)", "playback.ImportBackground(C:\\Rec\\photo.jpeg)",
          "playback.SetCameraOpen(0)", "playback.Notify(6,address)"},
         L"photo.jpeg"},
        {L"C:\\Rec.d\\noextension",
         {"playback.Stop()", "playback.Notify(12,0)", "playback.ImportBackground(C:\\Rec.d\\noextension)",
          "playback.SetCameraOpen(0)", "playback.Notify(6,address)"},
         L"noextension"},
    };
    for (const Case& c : cases) {
        g_answers.chosenPath = c.path;
        // Emptied so that a case cannot pass on the tip left by the one before.
        m_engines->playback->lastTip.reset();
        Command(TC::OpenMedia);
        EXPECT_EQ(c.calls, TakeUiCalls()) << Narrow(c.path);
        // The tip names the file under the localised "Open file", with the open-file icon.
        ASSERT_TRUE(m_engines->playback->lastTip) << Narrow(c.path);
        EXPECT_EQ(GetLocalizedString(L"Open file") + L"\n" + c.tipName, m_engines->playback->lastTip->text);
        EXPECT_EQ(GetModuleDirectory() + L"Resources\\button_openfile.png", m_engines->playback->lastTip->iconPath);
        EXPECT_EQ(203, m_engines->playback->lastTip->iconNumber);
        // Still the record folder after files were chosen in C:\Rec: unlike an import, opening
        // media does not move the starting folder.
        EXPECT_EQ(m_folder, g_answers.seen.lpstrInitialDir);
        EXPECT_EQ(1u, g_answers.seen.nFilterIndex);
    }
    g_answers.chosenPath.clear();
    Command(TC::OpenMedia);
    EXPECT_EQ(Calls{}, TakeUiCalls());
}

TEST_F(PreviewDialogsTest, AChosenFontGoesToTheThreeEnginesAndIntoTheSettings) {
    Start();
    m_engines->log.Take();
    Command(TC::TextFont); // cancelled
    EXPECT_EQ(Calls{}, TakeUiCalls());

    g_answers.fontFace = L"DejaVu Sans";
    g_answers.pointSize = 20;
    Command(TC::TextFont);
    // The colour given as RGB(0x11, 0x22, 0x33) holds red in its lowest byte; the engines get it
    // with red first and FF in front.
    const std::string call = "SetTextFont(DejaVu Sans,20,400,FF112233)";
    EXPECT_EQ(Calls({"drawing." + call, "playback." + call, "live." + call}), TakeUiCalls());
    std::wstring stored;
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingString(L"TextFont", &stored));
    // The same "face,size" form that a new window reads back from TextFont.
    EXPECT_EQ(L"DejaVu Sans,20", stored);
    EXPECT_EQ(20.0f, m_preview.object->GetFontSize());
}

TEST_F(PreviewDialogsTest, ARecordingThatCannotBePlayedKeepsThePlaybackEnginesTip) {
    Start();
    m_preview.object->SwitchMode(WindowPreview::ModePlayback);
    // Set after Start, since the playback engine does not exist before it.
    m_engines->playback->openResult = E_FAIL; // the engine has posted its own tip that says so
    m_engines->log.Take();
    g_answers.chosenPath = L"C:\\Rec\\Broken.mp4";
    Command(TC::OpenMedia);
    // Compared with a recording that opens, the closing Notify(6,address) is absent, while
    // SetCameraOpen(1) is still sent.
    EXPECT_EQ(Calls({"playback.Open(C:\\Rec\\Broken.mp4)", "playback.SetCameraOpen(1)"}), TakeUiCalls())
        << "the open-file tip covered the engine's";
    g_answers.chosenPath.clear();
}
