// The commands the application's router forwards to the preview window, the snapshot, and the
// file and font dialogs.

#include "app/WindowPreview.h"

#include <cwctype>
#include <strsafe.h>
#include <vector>

#include "app/CommandCodes.h"
#include "app/IntervalTimerDialog.h"
#include "drawing/AnnotationKind.h"
#include "drawing/SnapshotResult.h"
#include "foundation/FileHelpers.h"
#include "foundation/GraphicsFactories.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/WindowDC.h"

using namespace Vesko::WindowApiHelpers;

namespace {

// The longest path the system accepts; the file dialogs never cut a chosen path.
constexpr DWORD kPathCharacters = 32768;

// The file and font dialogs are opened through this table, so ReplaceDialogs can substitute other
// functions. It is shared by all preview windows and has no lock; swap it only while no other
// thread is opening a dialog.
WindowPreview::Dialogs g_dialogs = WindowPreview::DefaultDialogs();

// A filter list for the file dialogs: pairs of display text and pattern, each ending with a
// NUL, the whole list with one more.
std::wstring FilterList(std::initializer_list<const wchar_t*> parts) {
    // The embedded NULs count towards the string's length: "PNG File(*.png)" and "*.png" become
    // "PNG File(*.png)\0*.png\0\0". The dialog stops reading at the double NUL.
    std::wstring list;
    for (const wchar_t* part : parts) {
        list += part;
        list.push_back(L'\0');
    }
    list.push_back(L'\0');
    return list;
}

// The folder of a chosen path: everything before its last backslash.
std::wstring FolderOf(const std::wstring& path) {
    // "C:\Pictures\a.png" gives "C:\Pictures"; a path without a backslash gives an empty string.
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// A file dialog's buffer holding `proposed`, as long as any path.
std::vector<wchar_t> FileBuffer(const std::wstring& proposed = std::wstring()) {
    std::vector<wchar_t> buffer(kPathCharacters, L'\0');
    // Copies at most one character less than the buffer holds, so the zero fill always leaves a
    // terminator. With nothing proposed, the leading NUL makes the dialog start without a file
    // name.
    proposed.copy(buffer.data(), std::min<size_t>(proposed.size(), kPathCharacters - 1));
    return buffer;
}

// The structure keeps bare pointers into filter, buffer and folder, so all three must outlive the
// dialog call. The callers hold them in locals or members for that reason; a temporary would
// dangle.
OPENFILENAMEW FileDialog(HWND owner, const std::wstring& filter, std::vector<wchar_t>& buffer,
                         const std::wstring& folder) {
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(OPENFILENAMEW);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = folder.c_str();
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    return dialog;
}

// 0xAARRGGBB to a COLORREF (0x00BBGGRR) and back.
COLORREF ToColorRef(UINT32 argb) {
    // 0xFF112233 becomes 0x00332211; the alpha is lost.
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}
// The top byte comes back as zero, so the caller has to add the alpha itself.
UINT32 FromColorRef(COLORREF color) {
    return (static_cast<UINT32>(GetRValue(color)) << 16) | (static_cast<UINT32>(GetGValue(color)) << 8) |
           GetBValue(color);
}

} // namespace

WindowPreview::Dialogs WindowPreview::DefaultDialogs() {
    return {GetOpenFileNameW, GetSaveFileNameW, ChooseFontW};
}

// Returns the table that was in force, so that the caller can put it back afterwards.
WindowPreview::Dialogs WindowPreview::ReplaceDialogs(const Dialogs& dialogs) {
    Dialogs before = g_dialogs;
    g_dialogs = dialogs;
    return before;
}

// The low word of wParam is the command and the high word its argument; some commands also use
// lParam. An engine may be absent, so each pointer is tested before use. Once the parent window
// has been looked up the result is S_OK, even for an unknown command or one whose handler failed.
HRESULT WindowPreview::OnCommand(WPARAM wParam, LPARAM lParam) {
    ComPointer<IWindow> window;
    HRESULT hr = GetWindow(window.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    HWND mainWindow = nullptr;
    window->GetParentWindowHandle(&mainWindow);

    const WORD code = LOWORD(wParam);
    const WORD argument = HIWORD(wParam);
    PreviewEngine* active = Active();
    PreviewEngine* playback = Playback();
    switch (code) {
    case ToolbarCommand::FullView:
        // Goes to all three engines, not just the active one, so that they agree whichever is
        // shown next.
        for (PreviewEngine* engine : {Live(), Playback(), Drawing()})
            if (engine)
                engine->SetFullScreen(argument);
        // 0 hides the bars and 1 shows them; another argument leaves the flag alone. The FullView
        // notification below applies the same rule to lParam.
        if (argument == 0 || argument == 1)
            m_barsHidden = argument == 0;
        break;
    case ToolbarCommand::Undo:
        if (active)
            active->Undo();
        break;
    case ToolbarCommand::Redo:
        if (active)
            active->Redo();
        break;
    case ToolbarCommand::Snapshot:
        TakeSnapshot();
        break;
    case ToolbarCommand::ImportImage:
        ImportPictureDialog(mainWindow);
        break;
    case ToolbarCommand::ExportImage:
        ExportPictureDialog(mainWindow);
        break;
    case ToolbarCommand::IntervalTimer:
        OpenIntervalTimerDialog(lParam);
        break;
    case ToolbarCommand::FlipHorizontal:
        if (active)
            active->FlipHorizontal(argument != 0);
        break;
    case ToolbarCommand::FlipVertical:
        if (active)
            active->FlipVertical(argument != 0);
        break;
    case ToolbarCommand::WhiteBalance:
        if (active)
            active->ShowWhiteBalancePanel(argument != 0);
        break;
    case ToolbarCommand::ToolPencil:
        SelectTool(AnnotationKind::Pencil, true);
        break;
    case ToolbarCommand::ToolArrow:
        SelectTool(AnnotationKind::Arrow, true);
        break;
    case ToolbarCommand::ToolEraser:
        SelectTool(AnnotationKind::Eraser, true);
        break;
    case ToolbarCommand::EraseAll:
        if (active)
            active->EraseAll();
        break;
    case ToolbarCommand::ToolLine:
        SelectTool(AnnotationKind::Line, true);
        break;
    case ToolbarCommand::ToolRectangle:
        SelectTool(AnnotationKind::Rectangle, true);
        break;
    case ToolbarCommand::ToolEllipse:
        SelectTool(AnnotationKind::Ellipse, true);
        break;
    case ToolbarCommand::ToolText:
        SelectTool(AnnotationKind::TextBox, true);
        break;
    case ToolbarCommand::ToolSelection:
        SelectTool(AnnotationKind::Selection, true);
        break;
    case ToolbarCommand::CutSelection:
        // Cut and copy pass false, so m_currentTool still names the tool the user had chosen
        // before.
        SelectTool(AnnotationKind::Cut, false);
        if (active)
            active->CutSelection();
        break;
    case ToolbarCommand::CreateFromSelection:
        SelectTool(AnnotationKind::SelectionPicture, false);
        if (active)
            active->CopySelection();
        break;
    case ToolbarCommand::ToolNone:
        SelectTool(AnnotationKind::None, true);
        break;
    case ToolbarCommand::TextFont:
        ChooseTextFont();
        break;
    case ToolbarCommand::PageWhite:
        if (active)
            active->SetHoverBorderColor(D2D1::ColorF(0xFFFFFF, 1.0f));
        break;
    case ToolbarCommand::PageBlack:
        if (active)
            active->SetHoverBorderColor(D2D1::ColorF(0x000000, 1.0f));
        break;
    case ToolbarCommand::OpenMedia:
        OpenMediaDialog(mainWindow);
        break;
    case ToolbarCommand::CanvasSize:
        // The argument indexes m_canvasSizes directly, so this bound must stay within the array.
        if (active && argument < 2)
            active->SetVideoSize(m_canvasSizes[argument].width, m_canvasSizes[argument].height);
        break;
    case ToolbarCommand::Play:
        if (playback)
            playback->Play();
        break;
    case ToolbarCommand::Pause:
        if (playback)
            playback->Pause();
        break;
    case ToolbarCommand::AutoFocus:
        if (active)
            active->SetAutoFocus(true);
        break;
    case ToolbarCommand::Brightness:
        if (active)
            active->SetBrightness(argument);
        break;
    case ToolbarCommand::ZoomOut:
    case ToolbarCommand::ZoomIn:
        // 3 means the button went down and 2 that it was released; other arguments are ignored.
        if (active && (argument == 2 || argument == 3)) {
            const bool pressed = argument == 3;
            if (code == ToolbarCommand::ZoomIn)
                active->ZoomIn(pressed);
            else
                active->ZoomOut(pressed);
        }
        break;
    case ToolbarCommand::Seek:
        if (playback)
            playback->Seek(argument, lParam);
        break;
    case ToolbarCommand::Volume:
        if (playback)
            playback->SetVolume(lParam);
        break;
    case ToolbarCommand::EngineNotification:
        // A recording that ended by itself (its file did not grow, its writer was lost, its
        // camera went) is over for this window too.
        if (argument == EngineNotification::RecordStopped)
            m_recording = 0;
        else if (argument == EngineNotification::FullView && (lParam == 0 || lParam == 1))
            m_barsHidden = lParam == 0;
        // Sent only after the window's own state is updated, so a main window that asks for it
        // while handling the message gets the new state. SendMessageW returns only when the main
        // window has finished.
        if (mainWindow)
            SendMessageW(mainWindow, WM_COMMAND, wParam, lParam);
        break;
    case ToolbarCommand::ReopenAudio:
        // OnAudioDeviceChange posts this command with the kind of change in lParam. The index is
        // read when the message arrives, so a change made in between is taken into account.
        if (PreviewEngine* live = Live())
            live->OpenAudioDevice(m_audioDeviceIndex, static_cast<int>(lParam));
        break;
    case ToolbarCommand::TextCopy:
    case ToolbarCommand::TextPaste:
    case ToolbarCommand::TextCut:
        if (active)
            active->OnTextMenuCommand(code);
        break;
    default:
        break;
    }
    return S_OK;
}

// With remember false only the engine changes tool; m_currentTool is left as it was. With true the
// choice is remembered even if no engine is active.
HRESULT WindowPreview::SelectTool(int kind, bool remember) {
    if (PreviewEngine* active = Active())
        active->SetTool(kind);
    if (remember)
        m_currentTool = kind;
    return S_OK;
}

HRESULT WindowPreview::OpenIntervalTimerDialog(LPARAM position) {
    // A second click while the dialog is open does nothing.
    if (m_intervalDialog && IsWindow(m_intervalDialog))
        return S_OK;
    // lParam carries the address of a POINT, which is copied at once. The command must therefore
    // be sent, not posted, unless the point outlives the message. Zero keeps the previous
    // position.
    if (position)
        m_intervalDialogPos = *reinterpret_cast<const POINT*>(position);
    HWND hwnd = nullptr;
    HRESULT hr = WindowHandle(&hwnd);
    if (FAILED(hr))
        return hr;
    return IntervalTimerDialog::Open(this, hwnd);
}

// Returns S_FALSE when no engine is active. On failure the message goes either to the caller, if
// failure is given, or to the user as a tip, but not to both.
HRESULT WindowPreview::TakeSnapshot(std::wstring* failure) {
    PreviewEngine* active = Active();
    if (!active)
        return S_FALSE;
    HRESULT hr = S_OK;
    const wchar_t* why = nullptr;
    if (!EnsureDirectory(m_recordPath)) {
        hr = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        why = L"Snapshot not saved: the folder cannot be made";
    } else {
        // A snapshot that could not be made or written leaves no file.
        hr = active->Snapshot(m_recordPath, m_mode);
        // Assigned on success too, but only read after the success check below has been passed.
        why = hr == kSnapshotNoPicture ? L"Snapshot not saved: there is no picture yet"
                                       : L"Snapshot not saved: the file cannot be written";
    }
    if (SUCCEEDED(hr))
        return hr;
    std::string folder;
    // The log line formats the folder with a narrow %s, so the wide path is converted first.
    WStringToAnsi(m_recordPath, &folder);
    LOG_AT_HERE("The snapshot could not be saved hr = 0x%X: %s", static_cast<unsigned>(hr), folder.c_str());
    const std::wstring text = GetLocalizedString(why) + L"\n" + m_recordPath;
    if (failure)
        *failure = text;
    else
        TellUser(&m_snapshotTip, text, L"Resources\\button_snapshoot.png", kSnapshotTipNumber);
    return hr;
}

// Import and export share this folder, so each one's dialog starts where the other was last used.
void WindowPreview::RememberImportExportFolder(const std::wstring& path) {
    m_importExportPath = FolderOf(path);
    WriteSettingString(L"ImportAndExportPath", m_importExportPath);
}

HRESULT WindowPreview::ImportPictureDialog(HWND owner) {
    const std::wstring filter =
        FilterList({L"PNG File(*.png)", L"*.png", L"JPG File(*.jpg)", L"*.jpg", L"BMP File(*.bmp)", L"*.bmp",
                    L"All File(*.png;*.jpg;*.bmp)", L"*.png;*.jpg;*.bmp"});
    std::vector<wchar_t> buffer = FileBuffer();
    OPENFILENAMEW dialog = FileDialog(owner, filter, buffer, m_importExportPath);
    // The dialog function returns zero both when the user cancels and when the dialog fails;
    // either way nothing is changed.
    if (!g_dialogs.getOpenFileName(&dialog))
        return S_FALSE;
    const std::wstring path(buffer.data());
    RememberImportExportFolder(path);
    // Asked for only now, because the modal dialog runs its own message loop and the active engine
    // may have changed while it was open.
    if (PreviewEngine* active = Active()) {
        // Set on the engine directly rather than through SelectTool, so m_currentTool is not
        // replaced.
        active->SetTool(AnnotationKind::FilePicture);
        return active->ImportPictures(path);
    }
    return S_OK;
}

HRESULT WindowPreview::ExportPictureDialog(HWND owner) {
    const std::wstring filter = FilterList({L"PNG File(*.png)", L"*.png"});
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t name[64] = {};
    // The leading backslash joins the name to the folder. 7 March 2024, 09:05:02 gives
    // "\2024-03-07-090502.png"; the zero padding keeps names from one folder in time order.
    StringCchPrintfW(name, 64, L"\\%d-%02d-%02d-%02d%02d%02d.png", now.wYear, now.wMonth, now.wDay, now.wHour,
                     now.wMinute, now.wSecond);
    std::vector<wchar_t> buffer = FileBuffer(m_importExportPath + name);
    OPENFILENAMEW dialog = FileDialog(owner, filter, buffer, m_importExportPath);
    // Added by the dialog, with the dot, when the user types a name without an extension.
    dialog.lpstrDefExt = L"png";
    // The user is asked before an existing picture is replaced.
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    if (!g_dialogs.getSaveFileName(&dialog))
        return S_FALSE;
    const std::wstring path(buffer.data());
    RememberImportExportFolder(path);
    PreviewEngine* active = Active();
    return active ? active->ExportCanvas(path) : S_OK;
}

// Sends pictures and recordings different ways. A picture stops playback and becomes the active
// engine's background, while a recording is opened in the playback engine. The dialog starts in
// the recording folder, and the folder chosen here is not remembered.
HRESULT WindowPreview::OpenMediaDialog(HWND owner) {
    const std::wstring filter = FilterList(
        {L"All File(*.png;*.jpg;*.bmp;*.avi;*.wmv;*.mpg;*.mp4)", L"*.png;*.jpg;*.bmp;*.avi;*.wmv;*.mpg;*.mp4"});
    std::vector<wchar_t> buffer = FileBuffer();
    OPENFILENAMEW dialog = FileDialog(owner, filter, buffer, m_recordPath);
    dialog.nFilterIndex = 1;
    if (!g_dialogs.getOpenFileName(&dialog))
        return S_FALSE;
    const std::wstring path(buffer.data());

    std::wstring extension;
    size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos)
        extension = path.substr(dot);
    // Lower-cased so that "CLIP.MP4" is taken for a recording too. Whatever does not match one of
    // the four recording extensions is handled as a picture.
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(towlower(c));
    const bool recording = extension == L".avi" || extension == L".wmv" || extension == L".mpg" || extension == L".mp4";

    PreviewEngine* playback = Playback();
    PreviewEngine* active = Active();
    HRESULT hr = S_OK;
    if (!recording) {
        if (playback)
            playback->Stop();
        if (active) {
            active->Notify(EngineNotification::PlaybackClosed, 0);
            hr = active->ImportBackground(path);
            active->SetCameraOpen(false);
        }
    } else if (playback) {
        hr = playback->Open(path);
        playback->SetCameraOpen(true);
    }

    // A recording that cannot be played keeps the playback engine's tip that says so.
    if (active && !(recording && FAILED(hr))) {
        size_t slash = path.rfind(L'\\');
        // The notification carries the address of the tip, which is why it is a member and not a
        // local. Its text shows the file name without the folder.
        m_openFileTip.Set(
            {GetLocalizedString(L"Open file") + L"\n" + (slash == std::wstring::npos ? path : path.substr(slash + 1)),
             GetModuleDirectory() + L"Resources\\button_openfile.png", 203});
        active->Notify(EngineNotification::ShowTip,
                       EngineNotification::Pack<EngineNotification::ShowTip>(&m_openFileTip));
    }
    return hr;
}

// Fills a LOGFONTW from the current format, shows the dialog, has DirectWrite translate the chosen
// font, and then updates the format, the engines and the stored setting. Cancelling returns
// S_FALSE and changes nothing.
HRESULT WindowPreview::ChooseTextFont() {
    HWND hwnd = nullptr;
    HRESULT hr = WindowHandle(&hwnd);
    if (FAILED(hr))
        return hr;

    // The lambda limits the device context to this one query, so it is not held while the dialog
    // is open. Without a context the usual 96 dpi is assumed.
    const int dpiY = [hwnd] {
        WindowDC dc(hwnd);
        return dc.Get() ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 96;
    }();
    // A point is 1/72 inch: size 12 gives 16 pixels at 96 dpi and 24 at 144.
    const int height = static_cast<int>(dpiY * m_textFormat.fontSize / 72.0f);

    LOGFONTW font = {};
    // A negative height asks GDI for the character height, which is what a point size measures; a
    // positive one would mean the whole cell.
    font.lfHeight = -height;
    font.lfWeight = m_textFormat.fontWeight;
    // DirectWrite numbers oblique 1 and italic 2, and a LOGFONTW has one flag for both.
    font.lfItalic = m_textFormat.fontStyle > 0 ? 1 : 0;
    font.lfUnderline = m_textFormat.hasUnderline ? 1 : 0;
    font.lfStrikeOut = m_textFormat.hasStrikethrough ? 1 : 0;
    font.lfCharSet = DEFAULT_CHARSET;
    // Copies at most 31 characters; the zeroed structure supplies the terminator that wcsncpy
    // omits for a longer name.
    wcsncpy(font.lfFaceName, m_fontFace.c_str(), LF_FACESIZE - 1);

    CHOOSEFONTW dialog = {};
    dialog.lStructSize = sizeof(CHOOSEFONTW);
    dialog.hwndOwner = hwnd;
    dialog.lpLogFont = &font;
    dialog.iPointSize = height * 10;
    dialog.rgbColors = ToColorRef(m_textFormat.color);
    // CF_INITTOLOGFONTSTRUCT makes the dialog start from the values set above. Bitmap fonts are
    // kept out by CF_SCALABLEONLY; DirectWrite does not support them.
    dialog.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_SCALABLEONLY | CF_NOVERTFONTS;
    if (!g_dialogs.chooseFont(&dialog))
        return S_FALSE;
    // The dialog can be accepted with no face selected; the old font is then kept.
    if (font.lfFaceName[0] == L'\0')
        return S_FALSE;

    if (!m_dwriteFactory)
        hr = GetDWriteFactory(m_dwriteFactory.ReleaseAndGetAddressOf());
    ComPointer<IDWriteGdiInterop> interop;
    ComPointer<IDWriteFont> dwriteFont;
    if (m_dwriteFactory) {
        hr = m_dwriteFactory->GetGdiInterop(interop.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr))
            hr = interop->CreateFontFromLOGFONT(&font, dwriteFont.ReleaseAndGetAddressOf());
    }
    // Changes are collected in a copy, so m_textFormat is untouched if DirectWrite finds no
    // matching font.
    TextFormatInfo chosen = m_textFormat;
    if (SUCCEEDED(hr) && dwriteFont) {
        ComPointer<IDWriteFontFamily> family;
        ComPointer<IDWriteLocalizedStrings> names;
        hr = dwriteFont->GetFontFamily(family.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr))
            hr = family->GetFamilyNames(names.ReleaseAndGetAddressOf());
        // Takes the first name in the list, whatever its language. 1024 counts characters with the
        // terminator and must not exceed the size of fontFamilyName.
        if (SUCCEEDED(hr))
            hr = names->GetString(0, chosen.fontFamilyName, 1024);
    }
    m_fontFace = font.lfFaceName;
    if (!dwriteFont)
        return FAILED(hr) ? hr : E_FAIL;

    chosen.hasUnderline = font.lfUnderline ? TRUE : FALSE;
    chosen.hasStrikethrough = font.lfStrikeOut ? TRUE : FALSE;
    // Weight, stretch and style come from the font DirectWrite matched, not from the LOGFONTW, so
    // they describe the face it will really use.
    chosen.fontWeight = dwriteFont->GetWeight();
    chosen.fontStretch = dwriteFont->GetStretch();
    chosen.fontStyle = dwriteFont->GetStyle();
    // The dialog reports tenths of a point: 120 becomes 12, and the integer division turns 105
    // into 10.
    chosen.fontSize = static_cast<float>(dialog.iPointSize / 10);
    // The alpha is forced to opaque: pure red, 0x000000FF as a COLORREF, becomes 0xFFFF0000.
    chosen.color = 0xFF000000 | FromColorRef(dialog.rgbColors);
    m_textFormat = chosen;
    m_fontSize = chosen.fontSize;
    for (PreviewEngine* engine : {Drawing(), Playback(), Live()})
        if (engine)
            hr = engine->SetTextFont(m_textFormat);

    // Room for 31 characters of face name, a comma, an int of up to 11 characters and the
    // terminator, 44 of the 48 available. The stored form is, for example, "Arial,12".
    wchar_t setting[LF_FACESIZE + 16] = {};
    StringCchPrintfW(setting, LF_FACESIZE + 16, L"%ls,%d", m_fontFace.c_str(), static_cast<int>(m_textFormat.fontSize));
    hr = HRESULT_FROM_WIN32(WriteSettingString(L"TextFont", setting));
    return hr;
}
