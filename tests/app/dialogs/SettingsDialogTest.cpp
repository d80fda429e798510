// The settings dialog over a running preview window with a virtual camera, driven from a second
// thread as a user would: choices are stored and "Start Preview" reopens the camera with them.

#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>
#include <shlobj.h>

#include <algorithm>

#include "app/CommandCodes.h"
#include "app/SettingsDialog.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "foundation/MessageBoxDialog.h"
#include "foundation/Settings.h"
#include "media/AudioEnumerator.h"
#include "tests/app/PreviewFixture.h"
#include "tests/support/FakeAudioEndpoints.h"
#include "tests/support/ModalDialogDriver.h"
#include "tests/support/VideoInputRegistration.h"
#include "tests/support/VirtualCameraInstall.h"

#include <ks.h>
#include <ksmedia.h>

namespace {

// Differs from the CLSID of the old camera in a later test only in its last byte (0x21 against
// 0x22). The two must stay different, because that test has both cameras installed at the same
// time.
const CLSID kSettingsCamera = {0x7A0F3C11, 0x2B6E, 0x4F0D, {0x8C, 0x51, 0x3D, 0x90, 0x1E, 0x6B, 0x44, 0x21}};
// Also the tail of the name the dialog shows: the first test expects "Virtual Camera
// PellatixSettingsCamera", so renaming the instance means changing that text too.
constexpr const wchar_t* kInstance = L"PellatixSettingsCamera";

// CB_GETLBTEXT takes no buffer size, so an entry may have at most 255 characters plus the
// terminator. For an index outside the list nothing is copied and the zeroed buffer gives an empty
// string.
std::wstring ComboText(HWND dialog, int id, int index) {
    wchar_t text[256] = {};
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

// Gives CB_ERR (-1) when no entry is selected, so callers must not use the result as an index
// unchecked.
int ComboSelection(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

// Chooses an entry as the user does: the list changes and tells the dialog.
void Choose(HWND dialog, int id, int index) {
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so without the second message the dialog
    // would never learn of the choice. Both are sent, not posted: when they return, the dialog's
    // thread has handled them and lists that depend on the choice can be read.
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

int Count(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0));
}

// A click that the dialog has handled when this returns.
void ClickNow(HWND dialog, int id) {
    // SendMessageW to a window of another thread waits for its answer. That is why the driver
    // thread can read g_shown or the folder box right after this call, although the dialog's
    // thread wrote them.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Two microphones for every test of this executable: Wine has none, and the program's
// microphone model is made once, on first use.
class FakeMicrophones : public testing::Environment {
public:
    void SetUp() override {
        m_endpoints = new TestSupport::FakeAudioEndpoints();
        TestSupport::FakeEndpoint one, two;
        one.id = L"{fake-microphone-1}";
        one.name = L"Microphone One";
        two.id = L"{fake-microphone-2}";
        two.name = L"Microphone Two";
        m_endpoints->SetEndpoints({one, two});
        // The endpoints are filled in before the fake is installed, so a model made later finds
        // both microphones on its first look.
        TestSupport::FakeAudioEndpoints::Install(m_endpoints);
    }
    // Unplugged again while the process still runs: the model lets its microphones go now, not
    // while the process ends, when the threads their media sources need are gone.
    void TearDown() override {
        // Null when nothing has registered for notifications; then only the states are changed.
        IMMNotificationClient* model = m_endpoints->RegisteredClient();
        for (const wchar_t* id : {L"{fake-microphone-2}", L"{fake-microphone-1}"}) {
            // The state changes before the notification goes out, so a model that looks at the
            // endpoint again during the callback already finds it not present.
            m_endpoints->SetState(id, DEVICE_STATE_NOTPRESENT);
            if (model)
                model->OnDeviceStateChanged(id, DEVICE_STATE_NOTPRESENT);
        }
    }

private:
    ComPointer<TestSupport::FakeAudioEndpoints> m_endpoints;
};
// Registered while statics are initialised, because googletest must know an environment before
// RUN_ALL_TESTS. Googletest owns the object and deletes it, so this pointer must not be deleted.
const testing::Environment* const microphones = testing::AddGlobalTestEnvironment(new FakeMicrophones);

// The OK-only boxes shown, answered at once on the dialog's thread.
std::vector<std::wstring> g_shown;
// Stands in for the real box through SetMessageBoxPresenter. It returns IDOK at once, so the click
// or choice that caused the message can finish without anybody answering. g_shown has no lock:
// tests read it only after a sent message or the whole dialog has returned.
int KeepMessage(HWND, const wchar_t* text, int okOnly) {
    EXPECT_EQ(1, okOnly);
    g_shown.push_back(text);
    return IDOK;
}

// The folder browser behind "Choose": it opens at `g_browseStart` and answers `g_browseAnswer`
// (cancelled when empty).
std::wstring g_browseStart;
// Set by the test before the dialog opens. The folder must exist, because ILCreateFromPathW gives
// null for a missing path and that would look like a cancel.
std::wstring g_browseAnswer;
// Follows the contract of SHBrowseForFolderW: null means cancelled, otherwise the caller receives
// an item list that it has to free. The start folder is expected as a wide string in lParam, the
// value a browse callback would be given.
PIDLIST_ABSOLUTE WINAPI AnswerBrowse(LPBROWSEINFOW browse) {
    g_browseStart = reinterpret_cast<const wchar_t*>(browse->lParam);
    return g_browseAnswer.empty() ? nullptr : ILCreateFromPathW(g_browseAnswer.c_str());
}

class SettingsDialogTest : public PreviewWindowTest {
protected:
    void SetUp() override {
        PreviewWindowTest::SetUp();
        SelectLanguage(0);
        // Gives the German entry of the tests' language tables a title, since an entry without a
        // name is not listed.
        Localization::Instance().SetString(L"tst-De-u01.title", L"Deutsch");
        // Removing the instance and announcing it first means that an entry left behind by an
        // interrupted run cannot disturb the count of exactly one device asserted below.
        TestSupport::RemoveVideoInputInstance(kInstance);
        Broadcast(DBT_DEVICEREMOVECOMPLETE);
        m_camera = std::make_unique<TestSupport::VirtualCameraInstall>(
            kSettingsCamera, kInstance, L"\\\\?\\usb#vid_feed&pid_21#settings#{65e8773d-8f56-11d0-a3b9-00a0c9223196}");
        ASSERT_EQ(S_OK, m_camera->Result());
        Broadcast(DBT_DEVICEARRIVAL);
        ASSERT_EQ(1, GetDeviceEnumerator()->GetDeviceCount(true));
        // The camera's class is registered in this thread's apartment: its formats are read here.
        ComPointer<IDeviceInfo> device;
        ASSERT_EQ(S_OK, GetDeviceEnumerator()->GetDevice(0, true, device.ReleaseAndGetAddressOf()));
        // Tests depend on these three formats: one expects three list entries and another chooses
        // index 2.
        ASSERT_EQ(3, device->GetFormatCount());
    }
    // The order matters: the preview is taken down while its camera still exists, then the camera
    // is uninstalled, and only then is the enumerator told, so that it looks again and finds the
    // camera gone.
    void TearDown() override {
        PreviewWindowTest::TearDown();
        m_camera.reset();
        Broadcast(DBT_DEVICEREMOVECOMPLETE);
    }
    // Calls the enumerator directly instead of going through a window message, so its device count
    // can be checked on the next line without pumping messages.
    static void Broadcast(WPARAM event) {
        TestSupport::DeviceInterfaceBroadcast broadcast(KSCATEGORY_VIDEO);
        GetDeviceEnumerator()->OnDeviceChange(event, broadcast.Header());
    }
    // The camera opens the worker made since the last call.
    int CameraOpens() {
        // Waiting comes first, or an open still under way would be missed and counted by the next
        // call. Take then empties the whole log, not just the camera lines, so a test that needs
        // other calls must look for them before calling this.
        EXPECT_TRUE(m_preview.object->WaitForCameraWorker(10000));
        int opens = 0;
        for (const std::string& line : m_engines->log.Take())
            if (line.rfind("live.OpenCamera(", 0) == 0)
                ++opens;
        return opens;
    }

    std::unique_ptr<TestSupport::VirtualCameraInstall> m_camera;
};

} // namespace

// ShowSettingsDialog blocks the test's thread until the dialog closes, while the lambda works the
// controls from the driver's thread. What it sees goes into locals that are checked after Join,
// when that thread can no longer change them.
TEST_F(SettingsDialogTest, AnotherFormatAndLanguageAreStoredAndTheCameraReopens) {
    Start();
    WindowPreview* preview = m_preview.object;
    preview->m_languages = {{0, L"en.lproj", L"e4u-Ot-phP.title"},
                            {1033, L"en.lproj", L"w5b-Rt-zuZ.title"},
                            {1031, L"de.lproj", L"tst-De-u01.title"}};
    // Discards the opens made by Start, so the single open expected at the end belongs to the
    // dialog.
    CameraOpens();

    std::wstring camera, chosenFormat;
    int formats = 0, rates = 0, languages = 0;
    bool refreshedWhileOpen = false;
    TestSupport::ModalDialogDriver driver([&](HWND dialog) {
        camera = ComboText(dialog, SettingsDialog::CameraList, 0);
        formats = static_cast<int>(SendDlgItemMessageW(dialog, SettingsDialog::FormatList, CB_GETCOUNT, 0, 0));
        languages = static_cast<int>(SendDlgItemMessageW(dialog, SettingsDialog::LanguageList, CB_GETCOUNT, 0, 0));
        // Another format than the one in use, with its frame rates.
        const int other = ComboSelection(dialog, SettingsDialog::FormatList) == 1 ? 0 : 1;
        // `other` is 0 when entry 1 is selected and 1 in every other case, so it differs from the
        // current selection even if that is 2 or none (-1).
        Choose(dialog, SettingsDialog::FormatList, other);
        chosenFormat = ComboText(dialog, SettingsDialog::FormatList, other);
        rates = static_cast<int>(SendDlgItemMessageW(dialog, SettingsDialog::FrameRateList, CB_GETCOUNT, 0, 0));
        Choose(dialog, SettingsDialog::LanguageList, 2);
        Choose(dialog, SettingsDialog::QualityList, 2);
        // A hot-plug refill keeps the dialog usable.
        SendMessageW(dialog, SettingsDialog::kRefreshMessage, 0, 0);
        // A refill that added to the list without clearing it would give two entries here.
        refreshedWhileOpen = SendDlgItemMessageW(dialog, SettingsDialog::CameraList, CB_GETCOUNT, 0, 0) == 1;
        // Chosen again so that the stored resolution checked below does not depend on whether the
        // refill kept the selection.
        Choose(dialog, SettingsDialog::FormatList, other);
        TestSupport::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(S_OK, preview->ShowSettingsDialog());
    driver.Join();
    ASSERT_TRUE(driver.Found());

    EXPECT_EQ(L"Virtual Camera PellatixSettingsCamera", camera);
    EXPECT_EQ(3, formats);
    EXPECT_GT(rates, 0);
    EXPECT_EQ(3, languages);
    EXPECT_TRUE(refreshedWhileOpen);
    EXPECT_EQ(nullptr, preview->m_settingsDialog);

    std::wstring resolution, device;
    DWORD language = 0, quality = 0;
    // Format and camera are stored as the texts shown in their lists, not as indexes.
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingString(L"PreviewResolution", &resolution));
    EXPECT_EQ(chosenFormat, resolution);
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingString(L"PreviewDeviceName", &device));
    EXPECT_EQ(camera, device);
    // The language is stored by its id: list index 2 is the third table entry, which gives 1031.
    // The quality is stored as the list index itself, 2.
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingDword(L"LanguageID", &language));
    EXPECT_EQ(1031u, language);
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingDword(L"VideoQuality", &quality));
    EXPECT_EQ(2u, quality);
    EXPECT_EQ(1, CameraOpens()) << "Start Preview reopens the camera";
}

// Quality is written as soon as it is chosen, so it survives "Close". Format and folder are only
// taken over by "Start Preview", so here they must leave no trace.
TEST_F(SettingsDialogTest, CloseKeepsTheQualityButLeavesTheCameraAlone) {
    Start();
    WindowPreview* preview = m_preview.object;
    CameraOpens();
    TestSupport::ModalDialogDriver driver([&](HWND dialog) {
        Choose(dialog, SettingsDialog::QualityList, 1);
        Choose(dialog, SettingsDialog::FormatList, 2);
        SetDlgItemTextW(dialog, SettingsDialog::FolderEdit, L"C:\\not taken");
        TestSupport::PressButton(dialog, IDCANCEL);
    });
    preview->ShowSettingsDialog();
    driver.Join();
    ASSERT_TRUE(driver.Found());
    DWORD quality = 9;
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingDword(L"VideoQuality", &quality));
    EXPECT_EQ(1u, quality);
    std::wstring resolution;
    // The read has to fail because the value was never written, so the test needs settings without
    // a stored resolution at its start.
    EXPECT_NE(ERROR_SUCCESS, ReadSettingString(L"PreviewResolution", &resolution));
    EXPECT_NE(L"C:\\not taken", preview->m_recordPath);
    EXPECT_EQ(0, CameraOpens());
}

TEST_F(SettingsDialogTest, StartPreviewRefusesAFolderThatCannotBeUsedAndReleasesTheFreezeOnAGoodOne) {
    Start();
    WindowPreview* preview = m_preview.object;
    CameraOpens();
    MessageBoxPresenter previous = SetMessageBoxPresenter(KeepMessage);
    const std::wstring file = m_folder + L"\\not-a-folder";
    // An ordinary file occupies the name, so no folder can be made below it. CREATE_ALWAYS lets
    // the test run again over a leftover file.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    CloseHandle(handle);
    const std::wstring fresh = m_folder + L"\\Fresh\\Lessons"; // made by "Start Preview"
    // The inner folder goes first, since RemoveDirectoryW only removes empty ones. If either
    // stayed from an earlier run, the test would not show that "Start Preview" makes both levels.
    RemoveDirectoryW(fresh.c_str());
    RemoveDirectoryW((m_folder + L"\\Fresh").c_str());
    const std::wstring refused[] = {
        L"",                                    // emptied
        L"Lessons",                             // relative to wherever the program started
        file + L"\\inside",                     // cannot be made: below a file
        file + L"\\" + std::wstring(280, L'x'), // longer than 255 characters: shown whole
    };
    const std::wstring message =
        GetLocalizedString(L"Snapshots and recordings cannot be saved in this folder. Please choose another folder.");

    std::vector<std::vector<std::wstring>> told;
    std::vector<bool> stayed;
    TestSupport::ModalDialogDriver driver([&](HWND dialog) {
        for (const std::wstring& folder : refused) {
            SetDlgItemTextW(dialog, SettingsDialog::FolderEdit, folder.c_str());
            // Emptied before each click, so every entry of `told` holds only the boxes caused by
            // its own folder.
            g_shown.clear();
            ClickNow(dialog, IDOK);
            told.push_back(g_shown);
            stayed.push_back(IsWindowVisible(dialog) != FALSE);
        }
        SetDlgItemTextW(dialog, SettingsDialog::FolderEdit, fresh.c_str());
        g_shown.clear();
        ClickNow(dialog, IDOK);
    });
    m_engines->log.Take();
    EXPECT_EQ(S_OK, preview->ShowSettingsDialog());
    driver.Join();
    ASSERT_TRUE(driver.Found());
    ASSERT_EQ(4u, told.size());
    for (size_t i = 0; i < told.size(); ++i) {
        SCOPED_TRACE(Narrow(refused[i]));
        ASSERT_EQ(1u, told[i].size());
        // The box shows the message, a line break and the folder exactly as typed. For the emptied
        // box the text therefore ends with the line break, and for the long path all 280 x's must
        // be there.
        EXPECT_EQ(message + L"\n" + refused[i], told[i][0]);
        EXPECT_TRUE(stayed[i]) << "the dialog stays open for another folder";
    }
    // The good folder is made, taken and stored; the reopened picture is no longer frozen.
    EXPECT_TRUE(g_shown.empty()) << "nothing said about a good folder";
    EXPECT_EQ(fresh, preview->m_recordPath);
    std::wstring stored;
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingString(L"RecordPath", &stored));
    EXPECT_EQ(fresh, stored);
    EXPECT_TRUE(FileExists(fresh));
    const std::vector<std::string> calls = m_engines->log.Take();
    const auto clear = std::find(calls.begin(), calls.end(), "live.ClearFreeze()");
    ASSERT_NE(calls.end(), clear);
    // The search starts at the release, so a notification logged before it does not count.
    EXPECT_NE(calls.end(), std::find(clear, calls.end(), "live.Notify(17,1)")) << "FreezeState after the release";
    SetMessageBoxPresenter(previous);
    DeleteFileW(file.c_str());
}

TEST_F(SettingsDialogTest, FlickerAndMicrophoneChoicesTakeEffect) {
    Start();
    WindowPreview* preview = m_preview.object;
    CameraOpens();
    ASSERT_EQ(2, AudioEnumerator::GetInstance()->GetDeviceCount());
    int microphones = 0, formatsOfTheSecond = 0;
    std::wstring second;
    TestSupport::ModalDialogDriver driver([&](HWND dialog) {
        Choose(dialog, SettingsDialog::FlickerList, 2);
        microphones = Count(dialog, SettingsDialog::MicrophoneList);
        Choose(dialog, SettingsDialog::MicrophoneList, 1);
        second = ComboText(dialog, SettingsDialog::MicrophoneList, 1);
        // Counted after the second microphone is chosen, because that choice fills the format list
        // with the formats of this microphone.
        formatsOfTheSecond = Count(dialog, SettingsDialog::MicrophoneFormatList);
        Choose(dialog, SettingsDialog::MicrophoneFormatList, 1);
        TestSupport::PressButton(dialog, IDOK);
    });
    preview->ShowSettingsDialog();
    driver.Join();
    ASSERT_TRUE(driver.Found());
    EXPECT_EQ(2, microphones);
    EXPECT_EQ(L"Microphone Two", second);
    EXPECT_EQ(2, formatsOfTheSecond);

    // The flicker setting is stored at once and applied by the reopen.
    DWORD flicker = 0;
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingDword(L"VideoFlicker", &flicker));
    EXPECT_EQ(2u, flicker);
    // The camera worker sets the frequency, so it has to finish first. The log is only searched
    // here, not taken, because the audio call is looked for in it further down.
    ASSERT_TRUE(preview->WaitForCameraWorker(10000));
    EXPECT_TRUE(m_engines->log.Contains("live.SetPowerLineFrequency(2)"));
    // The other microphone, with its chosen format, reopened on the user-interface thread.
    EXPECT_EQ(1, preview->m_audioDeviceIndex.load());
    ComPointer<AudioDevice> chosen;
    // The chosen format is kept in the enumerator's device object, so fetching device 1 again
    // shows what the dialog selected.
    ASSERT_EQ(S_OK, AudioEnumerator::GetInstance()->GetDevice(1, chosen.ReleaseAndGetAddressOf()));
    EXPECT_EQ(1, chosen->GetSelectedFormatIndex());
    // The reopen waits for this thread to handle messages; without pumping, the call would not be
    // in the log yet.
    TestSupport::PumpMessagesFor(50);
    EXPECT_TRUE(m_engines->log.Contains("live.OpenAudioDevice(1,0)"));

    // Only another format of the same microphone: no reopen.
    m_engines->log.Take();
    // Microphone 1 is in use by now, so the dialog opens with its formats and only the format goes
    // from 1 back to 0.
    TestSupport::ModalDialogDriver again([&](HWND dialog) {
        Choose(dialog, SettingsDialog::MicrophoneFormatList, 0);
        TestSupport::PressButton(dialog, IDOK);
    });
    preview->ShowSettingsDialog();
    again.Join();
    ASSERT_TRUE(again.Found());
    // Pumps as long as before, so that an unwanted reopen would have had its chance to reach the
    // log.
    TestSupport::PumpMessagesFor(50);
    EXPECT_FALSE(m_engines->log.Contains("live.OpenAudioDevice(1,0)"));
    EXPECT_EQ(1, preview->m_audioDeviceIndex.load());
}

TEST_F(SettingsDialogTest, ChooseStoresTheBrowsedFolderAndACancelChangesNothing) {
    Start();
    WindowPreview* preview = m_preview.object;
    const std::wstring chosen = m_folder + L"\\Chosen";
    // Must exist before the browser answers with it, or the answer would turn into a cancel.
    ASSERT_TRUE(EnsureDirectory(chosen));
    SettingsDialog::FolderBrowser previous = SettingsDialog::ReplaceFolderBrowser(AnswerBrowse);
    struct Case {
        std::wstring answer; // empty: cancelled
        std::wstring folder; // afterwards
    } cases[] = {{L"", m_folder}, {chosen, chosen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.answer));
        g_browseAnswer = c.answer;
        // Cleared so that the start folder checked below comes from this round and not from the
        // one before.
        g_browseStart.clear();
        std::wstring shown;
        TestSupport::ModalDialogDriver driver([&](HWND dialog) {
            ClickNow(dialog, SettingsDialog::ChooseFolderButton);
            shown = TestSupport::WindowText(GetDlgItem(dialog, SettingsDialog::FolderEdit));
            TestSupport::PressButton(dialog, IDCANCEL);
        });
        preview->ShowSettingsDialog();
        driver.Join();
        ASSERT_TRUE(driver.Found());
        EXPECT_EQ(m_folder, g_browseStart) << "the browser opens at the folder of the box";
        EXPECT_EQ(c.folder, shown);
        // Stored at once, even though the dialog was closed with "Close".
        EXPECT_EQ(c.folder, preview->m_recordPath);
        std::wstring stored;
        EXPECT_EQ(ERROR_SUCCESS, ReadSettingString(L"RecordPath", &stored));
        EXPECT_EQ(c.folder, stored);
        // Puts the stored and the live folder back, so each round opens at m_folder and the
        // fixture's folder is in place afterwards.
        WriteSettingString(L"RecordPath", m_folder);
        preview->m_recordPath = m_folder;
    }
    SettingsDialog::ReplaceFolderBrowser(previous);
}

TEST_F(SettingsDialogTest, ACameraWithoutUsableFormatsSaysUsb2IsNeeded) {
    const CLSID kOldCamera = {0x7A0F3C11, 0x2B6E, 0x4F0D, {0x8C, 0x51, 0x3D, 0x90, 0x1E, 0x6B, 0x44, 0x22}};
    TestSupport::VirtualCameraConfig config;
    // YUY2 is the only format offered, and it does not count as usable: both the format and the
    // frame rate list are expected to stay empty.
    config.formats = {{MEDIASUBTYPE_YUY2, 640, 480, {333333}}}; // no MJPG: a USB 1.1 port
    TestSupport::RemoveVideoInputInstance(L"PellatixSettingsOldCamera");
    TestSupport::VirtualCameraInstall old(kOldCamera, L"PellatixSettingsOldCamera",
                                          L"\\\\?\\usb#vid_feed&pid_22#settings#{65e8773d-8f56-11d0-a3b9-00a0c9223196}",
                                          config);
    ASSERT_EQ(S_OK, old.Result());
    Broadcast(DBT_DEVICEARRIVAL);
    ASSERT_EQ(2, GetDeviceEnumerator()->GetDeviceCount(true));
    for (int i = 0; i < 2; ++i) { // formats read in this thread's apartment, as in SetUp
        ComPointer<IDeviceInfo> device;
        ASSERT_EQ(S_OK, GetDeviceEnumerator()->GetDevice(i, true, device.ReleaseAndGetAddressOf()));
        // The result is not needed; the call is made so that the formats are read here.
        device->GetFormatCount();
    }
    Start();
    WindowPreview* preview = m_preview.object;
    MessageBoxPresenter previous = SetMessageBoxPresenter(KeepMessage);
    int oldIndex = -1, formats = -1, rates = -1;
    std::vector<std::wstring> told;
    TestSupport::ModalDialogDriver driver([&](HWND dialog) {
        // Found by name, because the order in which the two cameras are listed is not something to
        // rely on.
        for (int i = 0; i < Count(dialog, SettingsDialog::CameraList); ++i)
            if (ComboText(dialog, SettingsDialog::CameraList, i).find(L"OldCamera") != std::wstring::npos)
                oldIndex = i;
        if (oldIndex < 0)
            return;
        // Drops boxes shown while the dialog opened, so `told` holds only what choosing the old
        // camera caused.
        g_shown.clear();
        Choose(dialog, SettingsDialog::CameraList, oldIndex);
        told = g_shown;
        formats = Count(dialog, SettingsDialog::FormatList);
        rates = Count(dialog, SettingsDialog::FrameRateList);
        TestSupport::PressButton(dialog, IDCANCEL);
    });
    preview->ShowSettingsDialog();
    driver.Join();
    ASSERT_TRUE(driver.Found());
    SetMessageBoxPresenter(previous);
    ASSERT_LE(0, oldIndex);
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(GetLocalizedString(L"The software does not support USB 1.0/1.1. Please use USB2.0 or above USB port."),
              told[0]);
    EXPECT_EQ(0, formats);
    EXPECT_EQ(0, rates);
    // Unplugged and announced while the test still runs, so the enumerator has let this camera go
    // before TearDown removes the other one.
    old.Unplug();
    Broadcast(DBT_DEVICEREMOVECOMPLETE);
}

TEST_F(SettingsDialogTest, WithoutACameraItsListsStayEmptyAndStartPreviewKeepsTheCameraSettings) {
    // Done before Start, so the preview has no camera from the beginning instead of losing one.
    m_camera->Unplug();
    Broadcast(DBT_DEVICEREMOVECOMPLETE);
    ASSERT_EQ(0, GetDeviceEnumerator()->GetDeviceCount(true));
    Start();
    WindowPreview* preview = m_preview.object;
    // The first entry, the system's language, has no name of its own and is not listed.
    preview->m_languages = {
        {0, L"en.lproj", L""}, {1033, L"en.lproj", L"w5b-Rt-zuZ.title"}, {1031, L"de.lproj", L"tst-De-u01.title"}};
    // `seen` starts at -1, so a list that was never counted cannot pass for an empty one. Quality
    // and language do not depend on a camera and keep their 3 and 2 entries; the latter is three
    // table rows less the nameless one.
    struct Counts {
        int id;
        const char* name;
        int expected;
        int seen;
    } lists[] = {
        {SettingsDialog::CameraList, "cameras", 0, -1},        {SettingsDialog::FormatList, "formats", 0, -1},
        {SettingsDialog::FrameRateList, "frame rates", 0, -1}, {SettingsDialog::FlickerList, "flicker", 0, -1},
        {SettingsDialog::QualityList, "quality", 3, -1},       {SettingsDialog::LanguageList, "languages", 2, -1}};
    TestSupport::ModalDialogDriver driver([&](HWND dialog) {
        for (Counts& list : lists)
            list.seen = Count(dialog, list.id);
        TestSupport::PressButton(dialog, IDOK);
    });
    preview->ShowSettingsDialog();
    driver.Join();
    ASSERT_TRUE(driver.Found());
    for (const Counts& list : lists)
        EXPECT_EQ(list.expected, list.seen) << list.name;
    std::wstring name;
    // Both reads must fail: "Start Preview" without a camera writes neither an empty name nor an
    // empty resolution.
    EXPECT_NE(ERROR_SUCCESS, ReadSettingString(L"PreviewDeviceName", &name));
    EXPECT_NE(ERROR_SUCCESS, ReadSettingString(L"PreviewResolution", &name));
}
