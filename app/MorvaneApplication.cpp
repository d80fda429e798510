#include "app/MorvaneApplication.h"

#include <windows.h>

#include <mfapi.h>
#include <shobjidl.h>
#include <wtsapi32.h>

#include "app/ChildWindows.h"
#include "app/MorvaneLayout.h"
#include "foundation/DisplayScaling.h"
#include "foundation/FileHelpers.h"
#include "foundation/GraphicsFactories.h"
#include "foundation/Localization.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "media/AudioEnumerator.h"

using namespace Vesko::WindowApiHelpers;

MorvaneApplication::~MorvaneApplication() {
    // The imaging factory and the microphone model's hold on Core Audio go before the base
    // shuts COM down; then the members, last first.
    ReleaseWicFactory();
    AudioEnumerator::ShutdownInstance();
    m_fullScreenWindow = nullptr;
    m_previewWindow = nullptr;
    m_rightBarWindow = nullptr;
    m_leftBarWindow = nullptr;
    m_bottomRBarWindow = nullptr;
    m_bottomBarWindow = nullptr;
    m_topBarWindow = nullptr;
    m_previewHandler = nullptr;
    m_layout = nullptr;
}

HRESULT MorvaneApplication::Initialize() {
    SetCurrentProcessExplicitAppUserModelID(kAppUserModelId);

    HRESULT hr = MFStartup(MF_VERSION, MFSTARTUP_FULL);
    if (FAILED(hr)) {
        LOG_AT_HERE("MFStartup failed hr = 0x%X", static_cast<unsigned>(hr));
        return hr;
    }

    hr = WindowApplication::Initialize();

    // The texts are needed even when the window could not be made: the settings key is named
    // after the localised product name.
    InitModuleDirectory();
    LoadBundleName();
    LoadLanguageList();
    SelectStoredLanguage();
    if (FAILED(hr)) {
        LOG_AT_HERE("The main window could not be made hr = 0x%X", static_cast<unsigned>(hr));
        return hr;
    }

    ComPointer<IWindow> mainWindow;
    hr = GetMainWindow(mainWindow.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && mainWindow)
        hr = mainWindow->SetTitle(GetLocalizedString(L"1Xt-HY-uBw.title"));
    if (SUCCEEDED(hr))
        SetWindowIcon();
    if (SUCCEEDED(hr))
        hr = CreateChildren();
    if (SUCCEEDED(hr))
        hr = CreateLayout();
    if (FAILED(hr)) {
        LOG_AT_HERE("The main window's children could not be made hr = 0x%X", static_cast<unsigned>(hr));
        return hr;
    }

    HWND handle = nullptr;
    if (mainWindow && SUCCEEDED(mainWindow->GetWindowHandle(&handle)) && handle) {
        RegisterPowerSettingNotification(handle, &GUID_CONSOLE_DISPLAY_STATE, DEVICE_NOTIFY_WINDOW_HANDLE);
        WTSRegisterSessionNotification(handle, NOTIFY_FOR_ALL_SESSIONS);
    }
    return hr;
}

void MorvaneApplication::SelectStoredLanguage() {
    DWORD stored = 0;
    LANGID language = ReadSettingDword(L"LanguageID", &stored) == ERROR_SUCCESS ? static_cast<LANGID>(stored & 0xFFFF)
                                                                                  : GetSystemDefaultLangID();
    SelectLanguage(language);
}

void MorvaneApplication::SetWindowIcon() {
    ComPointer<IWindow> mainWindow;
    if (FAILED(GetMainWindow(mainWindow.ReleaseAndGetAddressOf())) || !mainWindow)
        return;
    // Beside the executable, wherever the program was started from. A missing file leaves the
    // window without an icon.
    std::wstring path = GetModuleDirectory() + L"Resources\\AppIcon.ico";
    HICON icon = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
    if (!icon) {
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        LOG_AT_HERE("The icon file could not be loaded hr = 0x%X", static_cast<unsigned>(hr));
        return;
    }
    mainWindow->SetLargeIcon(icon);
    mainWindow->SetSmallIcon(icon);
}

HRESULT MorvaneApplication::CreateChildWindow(IWindow** out, IWindowMessageHandler* handler, int x, int y, int width,
                                              int height) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const float scale = GetUiScale();
    const POINT position = DipsToPixels(x, y);
    const POINT size = DipsToPixels(width, height);

    ComPointer<IWindow> mainWindow;
    HRESULT hr = GetMainWindow(mainWindow.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPointer<IWindowFactory> factory;
    hr = GetWindowFactory(factory.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    if (!mainWindow || !factory)
        return E_UNEXPECTED;

    ComPointer<IWindow> child;
    hr = factory->Create(static_cast<int>(static_cast<float>(position.x) / scale),
                         static_cast<int>(static_cast<float>(position.y) / scale),
                         static_cast<int>(static_cast<float>(size.x) / scale),
                         static_cast<int>(static_cast<float>(size.y) / scale), handler, mainWindow,
                         child.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    hr = child->SetMessageHandler(handler);
    if (FAILED(hr))
        return hr;
    return CopyToOut(out, child);
}

HRESULT MorvaneApplication::CreateChildren() {
    const ChildWindowCreators& creators = CurrentChildWindowCreators();
    ComPointer<IWindow>* windows[AreaCount] = {
        &m_topBarWindow,   &m_bottomBarWindow,    &m_bottomRBarWindow, &m_leftBarWindow,
        &m_rightBarWindow, &m_fullScreenWindow, &m_previewWindow,
    };
    // The work area first: its start-up (the live engine and the camera) runs on a thread of its
    // own while this thread makes the bars and their widgets. It is put back under the bars,
    // where it would have been made last, once they are made.
    const int order[AreaCount] = {AreaPreview, AreaTopBar,   AreaBottomBar, AreaBottomRightBar,
                                  AreaLeftBar, AreaRightBar, AreaFullScreen};
    for (int area : order) {
        ComPointer<IWindowMessageHandler> handler;
        HRESULT hr = creators.create[area] ? creators.create[area](handler.ReleaseAndGetAddressOf()) : E_UNEXPECTED;
        if (FAILED(hr))
            return hr;
        const LayoutRow& row = kWindowAreaTable[area];
        hr = CreateChildWindow(windows[area]->ReleaseAndGetAddressOf(), handler, row.x, row.y, row.width, row.height);
        if (FAILED(hr))
            return hr;
        // The full-view bar stays shown, also while the other bars are moved away: its button
        // is the user's way into the full view and back out of it.
        if (area == AreaPreview) {
            m_previewHandler = handler;
            // Its text comes with the canvas tip events.
            m_previewWindow->CreateToolTip(L"");
        }
    }
    HWND preview = nullptr;
    if (SUCCEEDED(m_previewWindow->GetWindowHandle(&preview)) && preview)
        SetWindowPos(preview, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return S_OK;
}

HRESULT MorvaneApplication::CreateLayout() {
    HRESULT hr = SharedObject<MorvaneLayout>::Create(m_layout.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPointer<IWindow> mainWindow;
    hr = GetMainWindow(mainWindow.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    hr = m_layout->SetMainWindow(mainWindow);
    IWindow* children[AreaCount] = {m_topBarWindow,   m_bottomBarWindow,  m_bottomRBarWindow, m_leftBarWindow,
                                    m_rightBarWindow, m_fullScreenWindow, m_previewWindow};
    for (IWindow* child : children) {
        if (FAILED(hr))
            return hr;
        hr = m_layout->InsertChildWindow(child, nullptr);
    }
    if (FAILED(hr))
        return hr;
    return m_layout->UpdateLayout();
}

// ---- Display and session ----

HRESULT MorvaneApplication::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                              LRESULT* result) {
    if (message == WM_POWERBROADCAST && OnPowerBroadcast(wParam, lParam)) {
        if (result)
            *result = 0;
        return S_OK;
    }
    if (message == WM_WTSSESSION_CHANGE)
        OnSessionChange(wParam);
    return WindowMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
}

bool MorvaneApplication::OnPowerBroadcast(WPARAM wParam, LPARAM lParam) {
    LOG_AT_HERE("DISPLAY_STATE:%d", static_cast<int>(wParam));
    // Only a power setting change carries a setting record; every other event's lParam is not
    // one. The record must hold at least the state it announces.
    if (wParam != PBT_POWERSETTINGCHANGE || !lParam)
        return true;
    const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
    if (!IsEqualGUID(setting->PowerSetting, GUID_CONSOLE_DISPLAY_STATE) || setting->DataLength < sizeof(DWORD))
        return true;
    DWORD state = 0;
    memcpy(&state, setting->Data, sizeof(state));
    static const char* const kStateNames[] = {"Off", "On", "Dimmed"};
    LOG_AT_HERE("DISPLAY_STATE:%s", state <= 2 ? kStateNames[state] : "UNKNOW STATE");
    // Coming back from off, the windows are placed and drawn again.
    if (m_lastDisplayState == 0)
        RelayoutAndRedraw();
    m_lastDisplayState = static_cast<int>(state);
    return false;
}

void MorvaneApplication::OnSessionChange(WPARAM wParam) {
    LOG_AT_HERE("DISPLAY_STATE:%d", static_cast<int>(wParam));
    if (wParam == WTS_SESSION_UNLOCK)
        RelayoutAndRedraw();
}

void MorvaneApplication::RelayoutAndRedraw() {
    ComPointer<IWindow> mainWindow;
    if (FAILED(GetMainWindow(mainWindow.ReleaseAndGetAddressOf())) || !mainWindow)
        return;
    // The full view stays in force: only the bars-shown state is laid out by the layout.
    if (m_barsShown) {
        if (m_layout)
            m_layout->UpdateLayout();
    } else {
        PlaceFullView();
    }
    mainWindow->Redraw();
}

// ---- Other main-window messages ----

HRESULT MorvaneApplication::OnLeftButtonUp(D2D1_POINT_2F) {
    return S_OK;
}

HRESULT MorvaneApplication::OnMouseEnter(D2D1_POINT_2F) {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return S_OK;
}

HRESULT MorvaneApplication::OnWindowPositionChanged() {
    if (m_previewHandler) {
        ComPointer<IWindowPreview> preview;
        if (SUCCEEDED(m_previewHandler->QueryInterface(__uuidof(IWindowPreview),
                                                       reinterpret_cast<void**>(preview.ReleaseAndGetAddressOf()))))
            preview->OnMainWindowMoved();
    }
    // The default processing still sends the size and move messages.
    return E_NOTIMPL;
}

HRESULT MorvaneApplication::OnGetMinMaxInfo(MINMAXINFO* info) {
    if (!info)
        return E_POINTER;
    const float scale = GetUiScale();
    const POINT size = DipsToPixels(1000, ReadDisplayMetrics().captionHeight + 640);
    info->ptMinTrackSize.x = static_cast<LONG>(static_cast<float>(size.x) / scale);
    info->ptMinTrackSize.y = static_cast<LONG>(static_cast<float>(size.y) / scale);
    return S_OK;
}

HRESULT MorvaneApplication::OnDestroy() {
    // The pictures made from selections live only as long as the program.
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length > 0 && length <= MAX_PATH) {
        std::wstring folder = std::wstring(temp, length) + kPictureFolderName;
        DeleteDirectoryTree(folder.c_str());
    }
    if (m_layout)
        m_layout->Finalize();
    return WindowApplication::OnDestroy();
}
