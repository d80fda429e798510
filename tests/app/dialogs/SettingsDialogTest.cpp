// The settings dialog over a running preview window with a virtual camera, driven from a second
// thread as a user would: choices are stored and "Start Preview" reopens the camera with them.

#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

#include "app/SettingsDialog.h"
#include "foundation/Localization.h"
#include "foundation/Settings.h"
#include "tests/app/PreviewFixture.h"
#include "tests/support/ModalDialogDriver.h"
#include "tests/support/VideoInputRegistration.h"
#include "tests/support/VirtualCameraInstall.h"

#include <ks.h>
#include <ksmedia.h>

namespace {

const CLSID kSettingsCamera = {0x7A0F3C11, 0x2B6E, 0x4F0D, {0x8C, 0x51, 0x3D, 0x90, 0x1E, 0x6B, 0x44, 0x21}};
constexpr const wchar_t* kInstance = L"PellatixSettingsCamera";

std::wstring ComboText(HWND dialog, int id, int index) {
    wchar_t text[256] = {};
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

int ComboSelection(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

// Chooses an entry as the user does: the list changes and tells the dialog.
void Choose(HWND dialog, int id, int index) {
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class SettingsDialogTest : public PreviewWindowTest {
protected:
    void SetUp() override {
        PreviewWindowTest::SetUp();
        SelectLanguage(0);
        Localization::Instance().SetString(L"tst-De-u01.title", L"Deutsch");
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
        ASSERT_EQ(3, device->GetFormatCount());
    }
    void TearDown() override {
        PreviewWindowTest::TearDown();
        m_camera.reset();
        Broadcast(DBT_DEVICEREMOVECOMPLETE);
    }
    static void Broadcast(WPARAM event) {
        TestSupport::DeviceInterfaceBroadcast broadcast(KSCATEGORY_VIDEO);
        GetDeviceEnumerator()->OnDeviceChange(event, broadcast.Header());
    }
    // The camera opens the worker made since the last call.
    int CameraOpens() {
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

TEST_F(SettingsDialogTest, AnotherFormatAndLanguageAreStoredAndTheCameraReopens) {
    Start();
    WindowPreview* preview = m_preview.object;
    preview->m_languages = {{0, L"en.lproj", L"e4u-Ot-phP.title"},
                            {1033, L"en.lproj", L"w5b-Rt-zuZ.title"},
                            {1031, L"de.lproj", L"tst-De-u01.title"}};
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
        Choose(dialog, SettingsDialog::FormatList, other);
        chosenFormat = ComboText(dialog, SettingsDialog::FormatList, other);
        rates = static_cast<int>(SendDlgItemMessageW(dialog, SettingsDialog::FrameRateList, CB_GETCOUNT, 0, 0));
        Choose(dialog, SettingsDialog::LanguageList, 2);
        Choose(dialog, SettingsDialog::QualityList, 2);
        // A hot-plug refill keeps the dialog usable.
        SendMessageW(dialog, SettingsDialog::kRefreshMessage, 0, 0);
        refreshedWhileOpen = SendDlgItemMessageW(dialog, SettingsDialog::CameraList, CB_GETCOUNT, 0, 0) == 1;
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
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingString(L"PreviewResolution", &resolution));
    EXPECT_EQ(chosenFormat, resolution);
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingString(L"PreviewDeviceName", &device));
    EXPECT_EQ(camera, device);
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingDword(L"LanguageID", &language));
    EXPECT_EQ(1031u, language);
    EXPECT_EQ(ERROR_SUCCESS, ReadSettingDword(L"VideoQuality", &quality));
    EXPECT_EQ(2u, quality);
    EXPECT_EQ(1, CameraOpens()) << "Start Preview reopens the camera";
}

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
    EXPECT_NE(ERROR_SUCCESS, ReadSettingString(L"PreviewResolution", &resolution));
    EXPECT_NE(L"C:\\not taken", preview->m_recordPath);
    EXPECT_EQ(0, CameraOpens());
}
