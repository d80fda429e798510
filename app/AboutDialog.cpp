/*
 * Runs the about box from creation to teardown and picks the best icon out of a group icon
 * resource. AboutDialogProc receives the messages: initialisation builds the whole layout in one
 * pass, and destruction frees what that pass made. Both share a heap-allocated DialogState, whose
 * pointer sits in the dialog's DWLP_USER slot. The layout works from the outside in: the outer
 * size is settled first, then the client area is measured, then icon, label and browser host are
 * stacked by their measured heights.
 */
#include "app/AboutDialog.h"

#include <cmath>
#include <memory>
#include <string>

#include "app/WebBrowser.h"
#include "foundation/DisplayScaling.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "foundation/SystemInfo.h"

namespace AboutDialog {

namespace {

#pragma pack(push, 2)
// Laid over the raw resource bytes, so field order and the 2-byte packing matter: an entry must be
// 14 bytes and the entries must start at offset 6. Default alignment would pad the entry to 16
// bytes and move the array to offset 8.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
    GroupIconEntry entries[1];
};
#pragma pack(pop)

// What one opening of the dialog owns: the browser host and the icon shown.
struct DialogState {
    std::unique_ptr<WebBrowser> browser;
    HICON icon = nullptr;
};

// The default text 500 applies when the file or key is missing. atoi reads the leading digits, so
// "640px" gives 640 and a text without a number gives 0.
int ReadProfileNumber(const std::wstring& path, const wchar_t* name) {
    wchar_t text[512] = {};
    GetPrivateProfileStringW(L"AboutLayoutData", name, L"500", text, 512, path.c_str());
    std::string ansi = WStringToMultiByte(text, CP_ACP);
    return atoi(ansi.c_str());
}

SIZE ClientSizeOf(HWND window) {
    RECT rect = {};
    GetClientRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

SIZE WindowSizeOf(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// GetParent returns the owner of an owned popup. The offset is worked out in the owner's client
// coordinates and then turned into screen coordinates: a 400-wide dialog over a 1000-wide client
// area gets x = 300 before ClientToScreen.
void CentreOverOwner(HWND dialog) {
    const HWND parent = GetParent(dialog);
    RECT parentClient = {};
    GetClientRect(parent, &parentClient);
    const SIZE own = WindowSizeOf(dialog);
    POINT point = {((parentClient.right - parentClient.left) - own.cx) / 2,
                   ((parentClient.bottom - parentClient.top) - own.cy) / 2};
    ClientToScreen(parent, &point);
    SetWindowPos(dialog, nullptr, point.x, point.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS);
}

void InitDialog(HWND dialog) {
    CentreOverOwner(dialog);

    SetWindowTextW(dialog, GetLocalizedString(L"5kV-Vb-QxS.title").c_str());
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring version = GetLocalizedString(L"1Xt-HY-uBw.title") + L" Ver:" + GetFileProductVersion(program);
    SetDlgItemTextW(dialog, kVersionLabelId, version.c_str());

    // The size from the profile, keeping the dialog's centre where it is.
    const std::wstring profile = GetModuleDirectory() + L"Resources\\AboutProfile.ini";
    RECT workArea = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const SIZE size = FitDialogSize(ReadProfileNumber(profile, L"AboutDialogWidth"),
                                    ReadProfileNumber(profile, L"AboutDialogHeight"), workArea);
    // Read after CentreOverOwner has moved the window, so the resize keeps that centre: edges at
    // 400 and 800 give 600, and a new width of 500 puts the left edge at 350.
    RECT outer = {};
    GetWindowRect(dialog, &outer);
    const POINT centre = {(outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2};
    MoveWindow(dialog, centre.x - size.cx / 2, centre.y - size.cy / 2, size.cx, size.cy, TRUE);
    // Measured after the resize. The difference to the outer size is the frame with the caption:
    // 500 x 500 outside and 484 x 461 inside give 16 x 39.
    const SIZE client = ClientSizeOf(dialog);
    const SIZE frame = {size.cx - client.cx, size.cy - client.cy};

    // Stored in the window before the icon and browser are made, so that DestroyState can find and
    // free them.
    auto* state = new DialogState;
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));

    const HWND icon = GetDlgItem(dialog, kIconId);
    state->icon = LoadGroupIconResource(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResourceId));
    if (state->icon)
        SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(state->icon), 0);
    // Taken after STM_SETICON, because an icon control can resize itself to its picture.
    const SIZE iconSize = WindowSizeOf(icon);
    SetWindowPos(icon, nullptr, (client.cx - iconSize.cx) / 2, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    const HWND label = GetDlgItem(dialog, kVersionLabelId);
    const SIZE labelSize = WindowSizeOf(label);
    // The icon's top is at 10, so this leaves 10 pixels below it. With a 128-high icon and a
    // 20-high label, the label runs from 148 to 168 and the browser host starts at 178.
    SetWindowPos(label, nullptr, (client.cx - labelSize.cx) / 2, iconSize.cy + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    const HWND host = GetDlgItem(dialog, kBrowserHostId);
    SetWindowTextW(host, L"");
    const int hostWidth = size.cx - frame.cx - static_cast<int>(ScaleLengthToDpi(40.0f));
    const int hostHeight = size.cy - frame.cy - iconSize.cy - labelSize.cy - static_cast<int>(ScaleLengthToDpi(30.0f));
    MoveWindow(host, (client.cx - hostWidth) / 2, iconSize.cy + labelSize.cy + 30, hostWidth, hostHeight, TRUE);
    state->browser.reset(new WebBrowser(host));
    if (state->browser->HasControl()) {
        state->browser->SetRect(RECT{0, 0, hostWidth, hostHeight});
        state->browser->Navigate(GetModuleDirectory() + L"Resources\\About.html");
    }
}

void DestroyState(HWND dialog) {
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!state)
        return;
    // Cleared before the teardown, so a message or second call that comes in meanwhile finds null
    // and does nothing.
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    // The control goes before its host window; the icon after the control that shows it.
    if (state->browser)
        state->browser->Close();
    if (state->icon)
        DestroyIcon(state->icon);
    delete state;
}

} // namespace

// Width and height are clamped separately, so the proportions can change: a scaled 900 x 1100 in a
// 1920 x 1040 work area becomes 900 x 1040.
SIZE FitDialogSize(int width96, int height96, const RECT& workArea) {
    LONG width = static_cast<LONG>(std::lround(ScaleToDesktopDpi(static_cast<float>(width96))));
    LONG height = static_cast<LONG>(std::lround(ScaleToDesktopDpi(static_cast<float>(height96))));
    const LONG areaWidth = workArea.right - workArea.left;
    const LONG areaHeight = workArea.bottom - workArea.top;
    if (width > areaWidth)
        width = areaWidth;
    if (height > areaHeight)
        height = areaHeight;
    return {width, height};
}

HICON LoadGroupIconResource(HMODULE module, LPCWSTR name) {
    HRSRC group = FindResourceW(module, name, RT_GROUP_ICON);
    HGLOBAL groupData = group ? LoadResource(module, group) : nullptr;
    const auto* header = groupData ? static_cast<const GroupIconHeader*>(LockResource(groupData)) : nullptr;
    if (!header || SizeofResource(module, group) < sizeof(WORD) * 3)
        return nullptr;
    // The stored count is capped by what the resource's size can hold: 90 bytes leave 84 after the
    // 6-byte header, room for 6 entries of 14 bytes.
    const DWORD available = (SizeofResource(module, group) - sizeof(WORD) * 3) / sizeof(GroupIconEntry);
    const WORD count = static_cast<WORD>(header->count < available ? header->count : available);
    HICON chosen = nullptr;
    for (WORD i = 0; i < count; ++i) {
        const GroupIconEntry& entry = header->entries[i];
        HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entry.id), RT_ICON);
        HGLOBAL imageData = image ? LoadResource(module, image) : nullptr;
        BYTE* bits = imageData ? static_cast<BYTE*>(LockResource(imageData)) : nullptr;
        if (!bits)
            continue;
        // A byte cannot hold 256, so the icon format stores 0 for it.
        const int width = entry.width ? entry.width : 256;
        const int height = entry.height ? entry.height : 256;
        HICON icon = CreateIconFromResourceEx(bits, SizeofResource(module, image), TRUE, 0x00030000, width, height,
                                              LR_DEFAULTCOLOR);
        if (!icon)
            continue;
        // Only the icon handed out is kept.
        if (chosen)
            DestroyIcon(chosen);
        chosen = icon;
        if (width == 128)
            break;
    }
    return chosen;
}

} // namespace AboutDialog

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        AboutDialog::InitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // EndDialog only asks the modal loop to finish; the window is destroyed afterwards, so
            // both ways out reach WM_DESTROY, where the state is freed.
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        AboutDialog::DestroyState(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}
