#pragma once
// SettingsDialog: the modal settings dialog (template 107) of the preview window: camera,
// format, frame rate, recording quality, flicker, microphone, the folder for snapshots and
// recordings, and the language of the next start.
//
// Quality, flicker and language are stored the moment they are chosen; camera, format, frame
// rate and microphone count on "Start Preview" (IDOK), after which the preview window reopens
// the camera. The folder is taken from its box on "Start Preview" when snapshots and recordings
// can be saved there (else the dialog says so and stays open), and stored at once by "Choose".
// While the dialog is open, WM_APP + 2 fills its lists again (camera and microphone hot-plug).
// The lists are filled under the preview window's camera lock, so a camera being opened or
// closed by the camera worker is never listed half-made. User-interface thread only.

#include <windows.h>

#include <shlobj.h>

class WindowPreview;

class SettingsDialog {
public:
    static constexpr UINT kTemplateId = 107;
    static constexpr UINT kRefreshMessage = WM_APP + 2;

    enum Control : int {
        CameraList = 1004,
        FormatList = 1003,
        FrameRateList = 1005,
        QualityList = 1006,
        FlickerList = 1007,
        MicrophoneList = 1008,
        MicrophoneFormatList = 1009,
        ChooseFolderButton = 1010,
        FolderEdit = 1011,
        LanguageList = 1056,
    };

    // Shows the dialog over the preview window's `owner` and returns how it ended (IDOK for
    // "Start Preview").
    static INT_PTR Show(WindowPreview* preview, HWND owner);

    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // The system's folder browser behind "Choose", replaceable so that tests answer it; returns
    // the browser it replaces.
    using FolderBrowser = PIDLIST_ABSOLUTE(WINAPI*)(LPBROWSEINFOW browse);
    static FolderBrowser ReplaceFolderBrowser(FolderBrowser browser);
};
