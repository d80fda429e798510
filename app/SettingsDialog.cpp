/*
 * Fills and reads the controls of the modal settings dialog and carries the choices over to the
 * preview window object and the stored settings. The WindowPreview pointer arrives as the dialog's
 * creation parameter, is kept in DWLP_USER and is handed from DialogProc to the helpers.
 * FillSettingsDialog loads the lists at the start and at each refresh, OnComboChange reloads the
 * lists that depend on a changed one, and IDOK runs TakeRecordFolder, ApplySettings and End in
 * that order. List positions double as device, format and rate indexes, so the order of the
 * entries matters.
 */
#include "app/SettingsDialog.h"

#include <shlobj.h>

#include <string>

#include "app/CommandCodes.h"
#include "app/DialogText.h"
#include "app/WindowPreview.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "foundation/Log.h"
#include "foundation/MessageBoxDialog.h"
#include "foundation/Settings.h"
#include "media/AudioEnumerator.h"

namespace {

// Process-wide, so a replacement set through ReplaceFolderBrowser stays in force for later dialogs
// until it is set back.
SettingsDialog::FolderBrowser g_folderBrowser = SHBrowseForFolderW;

// Null until WM_INITDIALOG has stored the pointer; DialogProc tests for that before it handles
// other messages.
WindowPreview* PreviewOf(HWND dialog) {
    return reinterpret_cast<WindowPreview*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

LRESULT Combo(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
}

// Emptying a list also drops its selection, so Selected gives CB_ERR until something is selected
// again.
void Clear(HWND dialog, int id) {
    Combo(dialog, id, CB_RESETCONTENT);
}

// Entries must stay in the order they are added: callers read the selected position back as the
// index of a camera, format, rate or microphone.
void Add(HWND dialog, int id, const std::wstring& text) {
    Combo(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// CB_ERR (-1) when nothing is selected; callers test for it before using the value as an index.
int Selected(HWND dialog, int id) {
    return static_cast<int>(Combo(dialog, id, CB_GETCURSEL));
}

// An index of -1 or past the end leaves the list with no selection. CB_SETCURSEL sends no
// CBN_SELCHANGE, so code that selects here must also refill the dependent lists itself.
void Select(HWND dialog, int id, int index) {
    Combo(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index));
}

// The preview window itself: the dialog's owner is the main window, since a child window owns
// no dialog.
HWND PreviewWindowOf(WindowPreview* p) {
    ComPointer<Vesko::WindowApiHelpers::IWindow> window;
    HWND handle = nullptr;
    if (SUCCEEDED(p->GetWindow(window.ReleaseAndGetAddressOf())) && window)
        window->GetWindowHandle(&handle);
    // Still null when the preview has no window to give.
    return handle;
}

// Works in the owner's client coordinates and converts to screen coordinates last. With a client
// area of 1000 x 700 and a dialog of 400 x 300 the corner is at (300, 200) in the owner; a dialog
// larger than the owner gets negative offsets and stays centred.
void CentreOverOwner(HWND dialog) {
    HWND owner = GetParent(dialog);
    RECT client = {}, own = {};
    GetClientRect(owner, &client);
    GetWindowRect(dialog, &own);
    // The client rectangle starts at 0,0, so its right and bottom are its width and height; the
    // window rectangle is in screen coordinates and needs the subtraction.
    POINT at = {(client.right - (own.right - own.left)) / 2, (client.bottom - (own.bottom - own.top)) / 2};
    ClientToScreen(owner, &at);
    SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS);
}

// Pairs control ids with localization keys; a further control with translated text needs a row in
// this table.
void SetTexts(HWND dialog) {
    SetWindowTextW(dialog, GetLocalizedString(L"F0z-JX-Cv5.title").c_str());
    const struct {
        int id;
        const wchar_t* key;
    } labels[] = {{1043, L"sgh-ux-r7K.title"}, {1036, L"7QF-Eh-0OU.title"}, {1037, L"ssg-FQ-RvL.title"},
                  {1038, L"IAb-VO-SKT.title"}, {1039, L"vcV-Ku-baL.title"}, {1040, L"kVu-yY-Z83.title"},
                  {1044, L"azu-9g-mAF.title"}, {1041, L"rCb-sC-LL3.title"}, {1042, L"txs-QC-v8s.title"},
                  {1045, L"SXd-zj-wCI.title"}, {1010, L"sdx-lr-k38.title"}, {1057, L"hkt-E0-x1j.title"},
                  {1058, L"jPJ-pY-7W2.title"}, {1059, L"kvB-co-OOI.title"}, {IDCANCEL, L"ukH-2O-3LJ.title"},
                  {IDOK, L"fcd-X0-Xcd.title"}};
    for (const auto& label : labels)
        FitTextToControl(GetDlgItem(dialog, label.id), GetLocalizedString(label.key), 9, false);
    LOG_AT_HERE("Finish initializing setting dialog string.");
}

// Lists the rates of one format and selects the one the format has selected. A null format leaves
// the list empty and unselected, which makes ApplySettings leave the camera as it is.
void FillFrameRateList(HWND dialog, IFormatInfo* format) {
    Clear(dialog, SettingsDialog::FrameRateList);
    if (!format)
        return;
    int fps = 0;
    // The rates have no count to ask for; the first index that GetFrameRate refuses ends the list.
    for (int i = 0; SUCCEEDED(format->GetFrameRate(i, &fps)); ++i)
        Add(dialog, SettingsDialog::FrameRateList, std::to_wstring(fps));
    Select(dialog, SettingsDialog::FrameRateList, format->GetSelectedFrameRateIndex());
    const int count = static_cast<int>(Combo(dialog, SettingsDialog::FrameRateList, CB_GETCOUNT));
    // When the format's own index selects nothing, the last rate is taken. With two rates and an
    // index of -1 the selection becomes 1; with no rates it stays empty. Without this, IDOK would
    // skip the camera settings, since ApplySettings needs a selected rate.
    if (Selected(dialog, SettingsDialog::FrameRateList) == CB_ERR && count > 0)
        Select(dialog, SettingsDialog::FrameRateList, count - 1);
}

// False when the camera offers no format the program can use.
bool FillFormatList(HWND dialog, IDeviceInfo* device) {
    Clear(dialog, SettingsDialog::FormatList);
    // No camera is not the same as an unusable camera: true keeps the caller from showing the USB
    // message.
    if (!device)
        return true;
    if (device->GetFormatCount() <= 0) {
        // The rates shown belong to the previous camera's format and must go together with its
        // formats.
        Clear(dialog, SettingsDialog::FrameRateList);
        return false;
    }
    ComPointer<IFormatInfo> selected;
    const int selectedIndex = device->GetSelectedFormatIndex();
    ComPointer<IFormatInfo> format;
    for (int i = 0; SUCCEEDED(device->GetFormat(i, format.ReleaseAndGetAddressOf())) && format; ++i) {
        Add(dialog, SettingsDialog::FormatList, format->GetDescription());
        if (i == selectedIndex) {
            Select(dialog, SettingsDialog::FormatList, i);
            // Takes its own reference, because the loop releases `format` when it asks for the
            // next one.
            selected = format;
        }
    }
    // Still null when the camera's selected index matched no format; the rate list is then
    // emptied.
    FillFrameRateList(dialog, selected);
    return true;
}

// Same pattern as the camera formats: entries are added until GetFormat fails or gives null, then
// the microphone's own selected format is shown.
void FillAudioFormatList(HWND dialog, AudioDevice* microphone) {
    Clear(dialog, SettingsDialog::MicrophoneFormatList);
    if (!microphone)
        return;
    AudioFormat* format = nullptr;
    for (int i = 0; SUCCEEDED(microphone->GetFormat(i, &format)) && format; ++i)
        Add(dialog, SettingsDialog::MicrophoneFormatList, format->name);
    Select(dialog, SettingsDialog::MicrophoneFormatList, microphone->GetSelectedFormatIndex());
}

// Gives null for a negative index, a missing enumerator or a device that cannot be fetched, so
// callers test just the pointer.
ComPointer<IDeviceInfo> Camera(WindowPreview* p, int index) {
    ComPointer<IDeviceInfo> device;
    if (p->m_deviceEnumerator && index >= 0)
        p->m_deviceEnumerator->GetDevice(index, true, device.ReleaseAndGetAddressOf());
    return device;
}

// The counterpart of Camera for sound devices. FillSettingsDialog also uses the null result to
// find the end of the microphone list.
ComPointer<AudioDevice> Microphone(int index) {
    ComPointer<AudioDevice> device;
    AudioEnumerator* microphones = AudioEnumerator::GetInstance();
    if (microphones && index >= 0)
        microphones->GetDevice(index, device.ReleaseAndGetAddressOf());
    return device;
}

// Runs for WM_INITDIALOG and again for kRefreshMessage, so each list is cleared before it is
// filled. A refresh starts from the values held by the preview object: a camera or microphone
// picked but not yet confirmed, and text typed in the folder box, are replaced by those values,
// and the dialog is centred anew.
void FillSettingsDialog(HWND dialog, WindowPreview* p) {
    // Carries the outcome of FillFormatList out of the locked block to the message below it.
    bool formatsUsable = true;
    {
        // Held to the end of this block, so that the count, the device objects and their formats
        // are read from one unchanging state.
        WindowPreview::CameraLockFromUiThread lock(p);
        CentreOverOwner(dialog);
        SetTexts(dialog);

        Clear(dialog, SettingsDialog::CameraList);
        const int cameras = p->m_deviceEnumerator ? p->m_deviceEnumerator->GetDeviceCount(true) : 0;
        // After the last camera is unplugged, a refresh must also empty the lists that described
        // it.
        if (p->m_deviceEnumerator && cameras <= 0) {
            Clear(dialog, SettingsDialog::FormatList);
            Clear(dialog, SettingsDialog::FrameRateList);
            Clear(dialog, SettingsDialog::FlickerList);
        }
        if (cameras > 0) {
            // Falls back to the first camera when the remembered index is not in the list: with
            // two cameras and m_videoDeviceIndex 3, entry 0 is selected. The member itself is
            // changed later, by ApplySettings.
            int remembered = 0;
            for (int i = 0; i < cameras; ++i) {
                ComPointer<IDeviceInfo> device = Camera(p, i);
                if (!device)
                    continue;
                Add(dialog, SettingsDialog::CameraList, device->GetFriendlyName());
                if (i == p->m_videoDeviceIndex)
                    remembered = i;
            }
            Select(dialog, SettingsDialog::CameraList, remembered);
            Clear(dialog, SettingsDialog::FlickerList);
            for (const std::wstring& text : p->m_flickerTexts)
                Add(dialog, SettingsDialog::FlickerList, text);
            Select(dialog, SettingsDialog::FlickerList, p->m_videoFlicker);
            // Uses the camera just selected above, since selecting it in code raises no
            // notification that would fill the formats.
            formatsUsable = FillFormatList(dialog, Camera(p, remembered));
        }

        Clear(dialog, SettingsDialog::QualityList);
        for (const std::wstring& text : p->m_qualityTexts)
            Add(dialog, SettingsDialog::QualityList, text);
        Select(dialog, SettingsDialog::QualityList, p->m_videoQuality);

        Clear(dialog, SettingsDialog::LanguageList);
        for (const LanguageEntry& language : p->m_languages)
            if (!language.nameKey.empty())
                Add(dialog, SettingsDialog::LanguageList, GetLocalizedString(language.nameKey));
        Select(dialog, SettingsDialog::LanguageList, p->m_languageIndex);

        Clear(dialog, SettingsDialog::MicrophoneList);
        AudioEnumerator* microphones = AudioEnumerator::GetInstance();
        if (!microphones || microphones->GetDeviceCount() <= 0) {
            Clear(dialog, SettingsDialog::MicrophoneFormatList);
        } else {
            // Walks by index until Microphone gives null, rather than up to the count read before.
            for (int i = 0;; ++i) {
                ComPointer<AudioDevice> microphone = Microphone(i);
                if (!microphone)
                    break;
                Add(dialog, SettingsDialog::MicrophoneList, microphone->GetFriendlyName());
            }
            Select(dialog, SettingsDialog::MicrophoneList, p->m_audioDeviceIndex);
            if (ComPointer<AudioDevice> microphone = Microphone(p->m_audioDeviceIndex))
                FillAudioFormatList(dialog, microphone);
        }
        SetDlgItemTextW(dialog, SettingsDialog::FolderEdit, p->m_recordPath.c_str());
    }
    // Told after the lock is let go, so the camera worker does not wait for the user.
    if (!formatsUsable) {
        std::wstring text =
            GetLocalizedString(L"The software does not support USB 1.0/1.1. Please use USB2.0 or above USB port.");
        ShowMessageBox(PreviewWindowOf(p), text.c_str(), 1);
    }
}

// Handles the notifications of the combo boxes: the low word of wParam names the control, the high
// word the notification. Camera, format and microphone changes only reload dependent lists and
// store nothing; quality, flicker and language are written to the settings here.
void OnComboChange(HWND dialog, WindowPreview* p, WPARAM wParam) {
    const int camera = Selected(dialog, SettingsDialog::CameraList);
    const int format = Selected(dialog, SettingsDialog::FormatList);
    const int microphone = Selected(dialog, SettingsDialog::MicrophoneList);
    ComPointer<IDeviceInfo> device = camera != CB_ERR ? Camera(p, camera) : ComPointer<IDeviceInfo>();
    // A combo box also reports being opened, closed or focused. Refilling a dependent list on
    // those would throw away what the user had picked in it.
    const bool changed = HIWORD(wParam) == CBN_SELCHANGE;
    switch (LOWORD(wParam)) {
    case SettingsDialog::FormatList:
        if (changed && device && format != CB_ERR) {
            ComPointer<IFormatInfo> info;
            if (SUCCEEDED(device->GetFormat(format, info.ReleaseAndGetAddressOf())))
                FillFrameRateList(dialog, info);
        }
        break;
    case SettingsDialog::CameraList:
        // The new camera's formats and rates are both reloaded, as FillFormatList goes on to the
        // rate list. False means that the camera has no formats.
        if (changed && device && !FillFormatList(dialog, device)) {
            std::wstring text =
                GetLocalizedString(L"The software does not support USB 1.0/1.1. Please use USB2.0 or above USB port.");
            ShowMessageBox(PreviewWindowOf(p), text.c_str(), 1);
        }
        break;
    case SettingsDialog::MicrophoneList:
        if (changed && microphone != CB_ERR) {
            if (ComPointer<AudioDevice> chosen = Microphone(microphone))
                FillAudioFormatList(dialog, chosen);
        }
        break;
    case SettingsDialog::QualityList: {
        const int quality = Selected(dialog, SettingsDialog::QualityList);
        // Not tied to CBN_SELCHANGE: other notifications of this list just store the current
        // selection again.
        if (quality != CB_ERR) {
            p->m_videoQuality = quality;
            WriteSettingDword(L"VideoQuality", static_cast<DWORD>(quality));
        }
        break;
    }
    case SettingsDialog::FlickerList: {
        const int flicker = Selected(dialog, SettingsDialog::FlickerList);
        if (flicker != CB_ERR) {
            p->m_videoFlicker = flicker;
            WriteSettingDword(L"VideoFlicker", static_cast<DWORD>(flicker));
        }
        break;
    }
    case SettingsDialog::LanguageList: {
        // Applies at the next start, when the application object reads "LanguageID".
        const int index = Selected(dialog, SettingsDialog::LanguageList);
        if (index == CB_ERR || p->m_languages.empty())
            break;
        // The position in this list cannot serve as an index into m_languages, because languages
        // without a name key are left out when it is filled. The entry's text is fetched and
        // compared with the translated names instead.
        const int length = static_cast<int>(Combo(dialog, SettingsDialog::LanguageList, CB_GETLBTEXTLEN, index));
        // The length excludes the terminator, which CB_GETLBTEXT also writes; it lands on the
        // string's own closing null. An error (-1) or an empty entry gives an empty string.
        std::wstring chosen(length > 0 ? length : 0, L'\0');
        if (length > 0)
            Combo(dialog, SettingsDialog::LanguageList, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&chosen[0]));
        // The first language stands when no name matches; the check for an empty vector above
        // makes front() valid.
        const LanguageEntry* entry = &p->m_languages.front();
        for (const LanguageEntry& language : p->m_languages) {
            if (!language.nameKey.empty() && GetLocalizedString(language.nameKey) == chosen) {
                entry = &language;
                break;
            }
        }
        WriteSettingDword(L"LanguageID", entry->id);
        break;
    }
    default:
        break;
    }
}

// Runs on IDOK after the folder has been accepted. The camera part needs a camera, a format and a
// rate to be selected; the microphone part stands apart from it, so either can apply without the
// other.
void ApplySettings(HWND dialog, WindowPreview* p) {
    const int camera = Selected(dialog, SettingsDialog::CameraList);
    const int format = Selected(dialog, SettingsDialog::FormatList);
    const int rate = Selected(dialog, SettingsDialog::FrameRateList);
    ComPointer<IDeviceInfo> device;
    if (camera != CB_ERR && format != CB_ERR && rate != CB_ERR && p->m_deviceEnumerator &&
        camera < p->m_deviceEnumerator->GetDeviceCount(true)) {
        p->m_videoDeviceIndex = camera;
        device = Camera(p, camera);
        if (device) {
            WriteSettingString(L"PreviewDeviceName", device->GetFriendlyName());
            ComPointer<IFormatInfo> info;
            // The format is selected on the device first, then fetched, because the frame rate is
            // chosen on the format object. If either call fails, the stored resolution stays as it
            // was.
            if (SUCCEEDED(device->SelectFormat(format)) &&
                SUCCEEDED(device->GetFormat(format, info.ReleaseAndGetAddressOf())) && info) {
                info->SelectFrameRate(rate);
                WriteSettingString(L"PreviewResolution", info->GetDescription());
            }
        }
    }
    if (device)
        device->SetTag(p->m_videoFlicker);

    const int microphone = Selected(dialog, SettingsDialog::MicrophoneList);
    const int microphoneFormat = Selected(dialog, SettingsDialog::MicrophoneFormatList);
    // A microphone is reopened only when a different one is chosen.
    if (microphone != CB_ERR && microphoneFormat != CB_ERR && microphone != p->m_audioDeviceIndex) {
        p->m_audioDeviceIndex = microphone;
        LOG_AT_HERE("audioDeviceIndex = %d", microphone);
        // Posted, not sent: the command waits in the queue while the lines below select the
        // format, so the new format is in place when the audio is reopened.
        PostMessageW(PreviewWindowOf(p), WM_COMMAND, ToolbarCommand::ReopenAudio, 0);
        if (ComPointer<AudioDevice> chosen = Microphone(microphone))
            chosen->SelectFormat(microphoneFormat);
    }
}

// Opens the folder browser at the path passed in `data`, the buffer of ChooseRecordFolder, which
// stays alive because the browser returns before that method does.
int CALLBACK BrowseFolderCallback(HWND window, UINT message, LPARAM item, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    } else if (message == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH] = {};
        // Items without a file system path make this call fail and are passed over.
        if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(item), path))
            SendMessageW(window, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

void ChooseRecordFolder(HWND dialog, WindowPreview* p) {
    // Serves twice: it holds the starting folder for the browser and then receives the chosen
    // path.
    wchar_t folder[MAX_PATH] = {};
    GetDlgItemTextW(dialog, SettingsDialog::FolderEdit, folder, MAX_PATH);
    BROWSEINFOW browse = {};
    browse.hwndOwner = dialog;
    browse.lpfn = BrowseFolderCallback;
    browse.lParam = reinterpret_cast<LPARAM>(folder);
    PIDLIST_ABSOLUTE chosen = g_folderBrowser(&browse);
    if (!chosen)
        return; // cancelled
    // False for a chosen item that has no file system path; the box and the setting then stay
    // unchanged.
    const BOOL got = SHGetPathFromIDListW(chosen, folder);
    // The caller owns the returned item list, so it is freed before the early return below. A
    // replacement browser must therefore return memory from the COM task allocator.
    CoTaskMemFree(chosen);
    if (!got || !folder[0] || p->m_recordPath == folder)
        return;
    SetDlgItemTextW(dialog, SettingsDialog::FolderEdit, folder);
    WriteSettingString(L"RecordPath", folder);
    p->m_recordPath = folder;
}

// The folder of the edit box, whole, when snapshots and recordings can be saved in it (it
// exists or can be made, and a file can be written there): stored and true. Otherwise the
// user is told, the box keeps the text with the focus, and nothing is stored.
bool TakeRecordFolder(HWND dialog, WindowPreview* p) {
    HWND edit = GetDlgItem(dialog, SettingsDialog::FolderEdit);
    // Sized from the box itself, so a path longer than MAX_PATH is read whole.
    const int length = GetWindowTextLengthW(edit);
    const std::wstring folder = DialogItemText(dialog, SettingsDialog::FolderEdit, length > 0 ? length : 0);
    if (!CanWriteInFolder(folder)) {
        std::string ansi;
        // The log line is formatted with narrow characters, hence the conversion.
        WStringToAnsi(folder, &ansi);
        LOG_AT_HERE("The chosen folder cannot be used: %s", ansi.c_str());
        const std::wstring text =
            GetLocalizedString(
                L"Snapshots and recordings cannot be saved in this folder. Please choose another folder.") +
            L"\n" + folder;
        ShowMessageBox(dialog, text.c_str(), 1);
        SetFocus(edit);
        return false;
    }
    p->m_recordPath = folder;
    WriteSettingString(L"RecordPath", folder);
    return true;
}

// Used for each way out of the dialog, so that m_settingsDialog does not keep the handle of a
// closed dialog. EndDialog only marks the dialog as ended; the window is destroyed after
// DialogProc returns.
void End(HWND dialog, WindowPreview* p, INT_PTR result) {
    EndDialog(dialog, result);
    p->m_settingsDialog = nullptr;
}

} // namespace

// Null brings back the system's browser. Passing the returned value in again restores the earlier
// state.
SettingsDialog::FolderBrowser SettingsDialog::ReplaceFolderBrowser(FolderBrowser browser) {
    FolderBrowser before = g_folderBrowser;
    g_folderBrowser = browser ? browser : SHBrowseForFolderW;
    return before;
}

// Returns after the dialog has ended, with the result given to End. `preview` must stay valid for
// that whole time, as the dialog keeps the bare pointer.
INT_PTR SettingsDialog::Show(WindowPreview* preview, HWND owner) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kTemplateId), owner, DialogProc,
                           reinterpret_cast<LPARAM>(preview));
}

INT_PTR CALLBACK SettingsDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* p = reinterpret_cast<WindowPreview*>(lParam);
        // Stored before the lists are filled, so that messages handled from here on find the
        // preview.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        FillSettingsDialog(dialog, p);
        // Set after the first fill, so the preview holds the handle of a dialog whose lists are
        // already loaded.
        p->m_settingsDialog = dialog;
        return TRUE;
    }
    WindowPreview* p = PreviewOf(dialog);
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when there is no preview yet; FALSE
    // leaves them to the default handling.
    if (!p)
        return FALSE;
    switch (message) {
    case WM_CLOSE:
        End(dialog, p, IDCANCEL);
        return TRUE;
    case kRefreshMessage:
        FillSettingsDialog(dialog, p);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // Comes before ApplySettings, so that a refused folder leaves the camera and
            // microphone untouched while the dialog stays open.
            if (!TakeRecordFolder(dialog, p))
                return TRUE; // the dialog stays open for another folder
            ApplySettings(dialog, p);
            End(dialog, p, IDOK);
            return TRUE;
        case IDCANCEL:
            End(dialog, p, IDCANCEL);
            return TRUE;
        // The frame rate and microphone format lists are absent here: nothing depends on them, and
        // ApplySettings reads them on IDOK.
        case FormatList:
        case CameraList:
        case QualityList:
        case FlickerList:
        case MicrophoneList:
        case LanguageList:
            OnComboChange(dialog, p, wParam);
            return TRUE;
        case ChooseFolderButton:
            ChooseRecordFolder(dialog, p);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
