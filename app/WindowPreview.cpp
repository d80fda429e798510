#include "app/WindowPreview.h"

#include <shlobj.h>

#include <cstdlib>

#include "app/CommandCodes.h"
#include "app/IntervalTimerDialog.h"
#include "app/SettingsDialog.h"
#include "foundation/FileHelpers.h"
#include "foundation/GraphicsFactories.h"
#include "foundation/Log.h"
#include "foundation/MessageBoxDialog.h"
#include "foundation/Settings.h"
#include "foundation/WidgetSupport.h"
#include "media/AudioEnumerator.h"

#include <initguid.h>
#include <ks.h>
#include <ksmedia.h>

using namespace Vesko::WindowApiHelpers;

namespace {

const D2D1_COLOR_F kBlack = {0.0f, 0.0f, 0.0f, 1.0f};
const D2D1_COLOR_F kCanvasGrey = {0x88 / 255.0f, 0x88 / 255.0f, 0x88 / 255.0f, 1.0f};

// How long teardown waits for the start-up thread and the camera worker.
constexpr DWORD kThreadEndTimeoutMs = 15000;
// How long the start-up thread waits for an opened camera's first picture before it makes the
// other engines anyway.
constexpr DWORD kFirstPictureWaitMs = 5000;
// How long it then waits for the bars' widgets to make their drawing resources.
constexpr DWORD kBarsWaitMs = 10000;

std::atomic<DWORD> g_firstPictureWaitMs{kFirstPictureWaitMs};
std::atomic<DWORD> g_widgetsWaitMs{kBarsWaitMs};

// Runs `action(context)` once on a pool thread should `ms` pass before the object goes. Its end
// waits for an action under way. Without a pool timer nothing runs.
class Deadline {
public:
    Deadline(DWORD ms, void (*action)(void*), void* context) : m_action(action), m_context(context) {
        m_timer = CreateThreadpoolTimer(Fire, this, nullptr);
        if (!m_timer)
            return;
        ULARGE_INTEGER due;
        due.QuadPart = static_cast<ULONGLONG>(-static_cast<LONGLONG>(ms) * 10000); // relative, 100 ns units
        FILETIME dueTime = {due.LowPart, due.HighPart};
        SetThreadpoolTimer(m_timer, &dueTime, 0, 0);
    }
    ~Deadline() {
        if (!m_timer)
            return;
        SetThreadpoolTimer(m_timer, nullptr, 0, 0);
        WaitForThreadpoolTimerCallbacks(m_timer, TRUE);
        CloseThreadpoolTimer(m_timer);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    static VOID CALLBACK Fire(PTP_CALLBACK_INSTANCE, PVOID self, PTP_TIMER) {
        auto* deadline = static_cast<Deadline*>(self);
        deadline->m_action(deadline->m_context);
    }
    PTP_TIMER m_timer = nullptr;
    void (*const m_action)(void*);
    void* const m_context;
};

HRESULT RegisterInterfaceNotification(HWND hwnd, const GUID& interfaceClass, HDEVNOTIFY* out) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_reserved = 0;
    filter.dbcc_classguid = interfaceClass;
    *out = RegisterDeviceNotificationW(hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    return *out ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

} // namespace

WindowPreview::WindowPreview() {
    m_flickerTexts[0] = L"Disable";
    m_flickerTexts[1] = L"50Hz";
    m_flickerTexts[2] = L"60Hz";
    m_qualityTexts[0] = GetLocalizedString(L"CUd-dd-bVb.title");
    m_qualityTexts[1] = GetLocalizedString(L"PCv-Vg-Nw7.title");
    m_qualityTexts[2] = GetLocalizedString(L"sJO-CK-I5M.title");
    m_languages = GetLanguageList();
    // The text colour before the first font choice: opaque black, as the font dialog hands it.
    m_textFormat.color = 0xFF000000;
    m_workerEvent.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

WindowPreview::~WindowPreview() {
    // Normally done by ReleaseOwner when the main window goes; again here for a window that
    // was never placed in a layout.
    SetEvent(m_startUpGoOn.Get());
    if (!WaitAnsweringSentMessages(m_initThread.Get(), kThreadEndTimeoutMs))
        m_workerLost = true;
    StopCameraWorker();
    if (m_workerLost)
        return;
    if (m_stylusPlugin) {
        m_stylusPlugin->SetListener(nullptr);
        m_stylusPlugin->Release();
        m_stylusPlugin = nullptr;
    }
    for (std::atomic<PreviewEngine*>* slot : {&m_liveEngine, &m_playbackEngine, &m_drawingEngine}) {
        PreviewEngine* engine = slot->exchange(nullptr);
        if (engine) {
            engine->Close();
            engine->CloseAudioDevice();
            engine->ReleaseReaderCallbacks();
            delete engine;
        }
    }
    m_activeEngine = nullptr;
}

HRESULT WindowPreview::SetOwner(IUnknown* owner) {
    m_owner = owner;
    return S_OK;
}

HRESULT WindowPreview::ReleaseOwner() {
    m_owner = nullptr;
    m_released = true;
    SetEvent(m_startUpGoOn.Get());
    // Nothing may open the camera again once the engines are closed: the start-up thread and
    // the camera worker end first.
    if (m_initThread && !WaitAnsweringSentMessages(m_initThread.Get(), kThreadEndTimeoutMs)) {
        LOG_AT_HERE("The start-up thread did not end in time.");
        m_workerLost = true;
        return S_OK;
    }
    // The camera model holds this window as a listener; a window that is gone hears no more.
    if (m_deviceEnumerator)
        m_deviceEnumerator->RemoveListener(this);
    StopCameraWorker();
    if (m_workerLost)
        return S_OK;
    // Once the listener is gone no stroke is running in an engine, nor will one start.
    if (m_stylusPlugin) {
        m_stylusPlugin->SetListener(nullptr);
        m_stylusPlugin->Release();
        m_stylusPlugin = nullptr;
    }
    if (PreviewEngine* live = Live()) {
        CameraLockFromUiThread lock(this);
        live->Close();
        // The microphone reads on without the camera, and its reader holds the engine through
        // the reader callback: it is closed before the callback goes, or neither is ever freed.
        live->CloseAudioDevice();
        live->ReleaseReaderCallbacks();
    }
    if (PreviewEngine* playback = Playback()) {
        playback->Stop();
        playback->Close();
    }
    if (PreviewEngine* drawing = Drawing())
        drawing->Close();
    // The microphone model keeps this object as a listener until the process ends; the engines
    // go now, with the window they draw into, rather than during the process's own ending.
    m_activeEngine = nullptr;
    for (std::atomic<PreviewEngine*>* slot : {&m_liveEngine, &m_playbackEngine, &m_drawingEngine})
        delete slot->exchange(nullptr);
    return S_OK;
}

HRESULT WindowPreview::Initialize() {
    DWORD value = 0;
    if (ReadSettingDword(L"VideoQuality", &value) == ERROR_SUCCESS)
        m_videoQuality = static_cast<int>(value);
    if (ReadSettingDword(L"VideoFlicker", &value) == ERROR_SUCCESS)
        m_videoFlicker = static_cast<int>(value);

    if (ReadSettingDword(L"LanguageID", &value) == ERROR_SUCCESS) {
        int position = 0;
        for (const LanguageEntry& entry : m_languages) {
            if (entry.nameKey.empty())
                continue;
            if (entry.id == static_cast<LANGID>(value)) {
                m_languageIndex = position;
                LOG_AT_HERE("Read LanguageID is OK!");
                break;
            }
            ++position;
        }
    }

    AudioEnumerator::GetInstance()->AddListener(this);

    ReadFolderSetting(L"RecordPath", &m_recordPath, "Successfully create the image storage path.",
                      "Successfully read the image storage path from the registry.");
    ReadFolderSetting(L"ImportAndExportPath", &m_importExportPath,
                      "Successfully creat the import and export storage path.",
                      "Successfully read the import and export storage path from the registry.");
    ReadTextFontSetting();

    wcsncpy(m_textFormat.fontFamilyName, m_fontFace.c_str(), 1023);
    m_textFormat.fontFamilyName[1023] = L'\0';
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    GetSystemDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    wcsncpy(m_textFormat.localeName, locale, 84);
    m_textFormat.localeName[84] = L'\0';
    m_textFormat.fontSize = m_fontSize;
    m_textFormat.fontWeight = 400;
    m_textFormat.fontStretch = 5;
    m_textFormat.fontStyle = 0;
    m_textFormat.hasUnderline = FALSE;
    m_textFormat.hasStrikethrough = FALSE;
    LOG_AT_HERE("Successfully initialize the text font.");
    return S_OK;
}

void WindowPreview::ReadFolderSetting(const wchar_t* name, std::wstring* folder, const char* createdLog,
                                      const char* readLog) {
    std::wstring stored;
    LONG status = ReadSettingString(name, &stored);
    if (status == ERROR_SUCCESS && !stored.empty()) {
        *folder = stored;
        WriteLog("<%s:%d>******%s", LOG_HERE, readLog);
        return;
    }
    wchar_t documents[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, TRUE);
    *folder = std::wstring(documents) + L"\\" + GetLocalizedString(L"1Xt-HY-uBw.title");
    // A stored folder too long to be read is the user's choice all the same: it is used
    // for nothing this time, but it is not overwritten with the default either.
    if (EnsureDirectory(*folder) && status != ERROR_MORE_DATA) {
        WriteSettingString(name, *folder);
        WriteLog("<%s:%d>******%s", LOG_HERE, createdLog);
    }
}

void WindowPreview::ReadTextFontSetting() {
    std::wstring stored;
    if (ReadSettingString(L"TextFont", &stored) != ERROR_SUCCESS || stored.empty())
        return;
    size_t comma = stored.rfind(L',');
    int size = 0;
    if (comma == std::wstring::npos) {
        m_fontFace = stored;
    } else {
        m_fontFace = stored.substr(0, comma);
        std::string digits = WStringToMultiByte(stored.substr(comma + 1), CP_ACP);
        size = atoi(digits.c_str());
    }
    // A size that cannot be used (missing, zero, negative or absurd) keeps the default, so
    // text boxes never become invisible or unmanageable.
    if (size > 0 && size <= 1638)
        m_fontSize = static_cast<float>(size);
    else
        m_fontSize = 48.0f;
    if (m_fontFace.empty())
        m_fontFace = L"Calibri";
    LOG_AT_HERE("Successfully read the text font from registry.");
}

HRESULT WindowPreview::WindowHandle(HWND* hwnd) {
    *hwnd = nullptr;
    if (!m_window)
        return E_UNEXPECTED;
    HRESULT hr = m_window->GetWindowHandle(hwnd);
    if (SUCCEEDED(hr) && !*hwnd)
        hr = E_UNEXPECTED;
    return hr;
}

HRESULT WindowPreview::ParentHandle(HWND* hwnd) {
    HWND own = nullptr;
    HRESULT hr = WindowHandle(&own);
    *hwnd = SUCCEEDED(hr) ? GetParent(own) : nullptr;
    return hr;
}

bool WindowPreview::IsStarted() const {
    return m_started.load();
}

// ---- Start-up ----

HRESULT WindowPreview::OnCreate() {
    HWND hwnd = nullptr;
    WindowHandle(&hwnd);
    m_hwnd = hwnd;
    // The bars' widgets wait with their drawing targets until the live engine has shown its
    // first picture, or the start-up gives up waiting for it or for the camera's open (RunStartUp
    // lets them go on): the live picture comes first.
    WidgetSupport::HoldResourceTurns();
    m_initThread.Reset(CreateThread(nullptr, 0, InitThreadProc, this, 0, &m_initThreadId));
    if (!m_initThread)
        return RunStartUp(false);
    LOG_AT_HERE("Create a thread to initialize the working window. Result: hr = %x", 0);
    return S_OK;
}

DWORD WINAPI WindowPreview::InitThreadProc(void* parameter) {
    auto* self = static_cast<WindowPreview*>(parameter);
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HRESULT hr = self->RunStartUp(true);
    if (SUCCEEDED(com))
        CoUninitialize();
    return static_cast<DWORD>(hr);
}

HRESULT WindowPreview::RunStartUp(bool ownThread) {
    struct StartedFlag {
        std::atomic<bool>& flag;
        ~StartedFlag() { flag = true; }
    } started{m_started};
    // Lets the widgets' resource threads go on after the first live picture, or on any early
    // return; or, from a pool thread, when the camera's open takes too long.
    struct WidgetTurnsHeld {
        std::atomic<bool> held{true};
        void Release() {
            if (held.exchange(false))
                WidgetSupport::ReleaseResourceTurns();
        }
        static void ReleaseLate(void* self) {
            auto* turns = static_cast<WidgetTurnsHeld*>(self);
            if (turns->held.load())
                LOG_AT_HERE("The camera's open has not returned within %lu ms; the bars go on.",
                            g_firstPictureWaitMs.load());
            turns->Release();
        }
        ~WidgetTurnsHeld() { Release(); }
    } widgetTurns;

    m_deviceEnumerator = GetDeviceEnumerator();
    if (m_deviceEnumerator)
        m_deviceEnumerator->AddListener(this);
    SelectCamera();

    HRESULT hr = GetD2DFactory(m_d2dFactory.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        hr = GetDWriteFactory(m_dwriteFactory.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr))
            LOG_AT_HERE("Create direct2D device resource. Result: hr = %x", static_cast<unsigned>(hr));
    }

    ComPointer<IWindow> window;
    hr = GetWindow(window.ReleaseAndGetAddressOf());
    LOG_AT_HERE("Get the current workspace window. Result: hr = %x", static_cast<unsigned>(hr));
    HWND hwnd = nullptr;
    if (window) {
        hr = window->GetWindowHandle(&hwnd);
        LOG_AT_HERE("Get a handle to the current workspace window. Result: hr = %x", static_cast<unsigned>(hr));
    }
    if (!hwnd)
        return FAILED(hr) ? hr : E_UNEXPECTED;

    CSyncEventHandlerRTS* plugin = nullptr;
    CreateRealTimeStylus(hwnd, &plugin);
    if (plugin) {
        plugin->SetListener(static_cast<ISyncEventHandlerRTS*>(this));
        m_stylusPlugin = plugin;
        LOG_AT_HERE("Successfully creat the RTS object.");
    }

    // The live engine first, shown and its camera opened, then the drawing board's and
    // playback's: the live mode is the one the user sees at start.
    const PreviewEngineFactory factory = CurrentPreviewEngineFactory();
    std::unique_ptr<PreviewEngine> engine;
    hr = factory.createLive ? factory.createLive(hwnd, hwnd, &engine) : E_NOTIMPL;
    if (engine)
        m_liveEngine = engine.release();
    LOG_AT_HERE("Initialize preview mode window. Result: hr = %x", static_cast<unsigned>(hr));
    // The window's thread shows the engine of the mode: the live one, unless the user has
    // chosen another mode meanwhile. So after each engine made.
    SendMessageW(hwnd, kStartModeMessage, 0, 0);

    HRESULT result = RegisterInterfaceNotification(hwnd, KSCATEGORY_VIDEO, &m_videoNotification);
    if (SUCCEEDED(result))
        result = RegisterInterfaceNotification(hwnd, KSCATEGORY_AUDIO, &m_audioNotification);
    if (FAILED(result)) {
        LOG_AT_HERE("Register device notification. Result: hr = %x", static_cast<unsigned>(result));
        result = 1; // and the camera is not opened
    } else {
        // Opened under the camera lock like every other open and close, unless a mode
        // switch has already asked the worker to close it.
        bool opened = false;
        {
            CritSecGuard lock(m_cameraLock);
            if (m_requestsMade == 0 || m_cameraWanted) {
                // A camera whose open does not return holds the bars no longer than one that
                // opens and shows no picture.
                Deadline openTakesTooLong(g_firstPictureWaitMs.load(), WidgetTurnsHeld::ReleaseLate, &widgetTurns);
                result = OpenCurrentCamera();
                opened = SUCCEEDED(result) && m_deviceEnumerator && Live();
            } else {
                result = S_OK;
            }
            LOG_AT_HERE("Open camera and start previewing. Result: hr = %x", static_cast<unsigned>(result));
        }
        // Made alongside the first picture, the other engines and the bars' drawing targets
        // would hold it up: they wait for it. Not on the window's thread, which must go on.
        if (opened && ownThread)
            WaitForFirstLivePicture();
    }
    widgetTurns.Release();
    if (ownThread)
        WaitForWidgetTargets();

    hr = factory.createDrawing ? factory.createDrawing(hwnd, hwnd, &engine) : E_NOTIMPL;
    if (engine) {
        engine->SetActive(false, nullptr, false);
        hr = engine->SetCanvasBackground(kCanvasGrey);
        m_drawingEngine = engine.release();
    }
    LOG_AT_HERE("Initialize drawing mode window. Result: hr = %x", static_cast<unsigned>(hr));
    SendMessageW(hwnd, kStartModeMessage, 0, 0);

    hr = factory.createPlayback ? factory.createPlayback(hwnd, hwnd, &engine) : E_NOTIMPL;
    if (engine) {
        hr = engine->SetActive(false, nullptr, false);
        m_playbackEngine = engine.release();
    }
    LOG_AT_HERE("Initialize playback mode window. Result: hr = %x", static_cast<unsigned>(hr));
    SendMessageW(hwnd, kStartModeMessage, 0, 0);
    return result;
}

void WindowPreview::WaitForFirstLivePicture() {
    PreviewEngine* live = Live();
    const HANDLE events[] = {live ? live->FrameShownEvent() : nullptr, m_startUpGoOn.Get()};
    if (!events[0])
        return;
    const DWORD limit = g_firstPictureWaitMs.load();
    if (WaitForAnyAnsweringSentMessages(2, events, limit) == WAIT_TIMEOUT)
        LOG_AT_HERE("The camera showed no picture within %lu ms of its opening.", limit);
}

void WindowPreview::WaitForWidgetTargets() {
    const HANDLE events[] = {WidgetSupport::ResourceTurnsDoneEvent(), m_startUpGoOn.Get()};
    const DWORD limit = g_widgetsWaitMs.load();
    if (WaitForAnyAnsweringSentMessages(2, events, limit) == WAIT_TIMEOUT)
        LOG_AT_HERE("The bars' widgets were not ready within %lu ms.", limit);
}

WindowPreview::StartUpWaits WindowPreview::ReplaceStartUpWaits(const StartUpWaits& waits) {
    return {g_firstPictureWaitMs.exchange(waits.firstPictureMs), g_widgetsWaitMs.exchange(waits.widgetsMs)};
}

HRESULT WindowPreview::OpenCurrentCamera() {
    PreviewEngine* live = Live();
    if (!m_deviceEnumerator || !live)
        return S_OK;
    HRESULT hr = live->OpenCamera(m_videoDeviceIndex, m_audioDeviceIndex);
    if (FAILED(hr))
        return hr;
    return live->SetPowerLineFrequency(m_videoFlicker);
}

HRESULT WindowPreview::ReopenCamera() {
    // Handed to the camera worker, which opens the camera under the camera lock.
    RequestCamera(false, true);
    return S_OK;
}

// ---- Modes ----

void WindowPreview::ShowStartMode() {
    // A mode switch that found its engine made has shown it already; a window that is going
    // shows none.
    if (Active() || m_released)
        return;
    if (PreviewEngine* engine = ActivateEngineOf(m_mode, false)) {
        const HRESULT hr = engine->Redraw();
        LOG_AT_HERE("Start direct2D render. Result: hr = %x", static_cast<unsigned>(hr));
    }
}

PreviewEngine* WindowPreview::ActivateEngineOf(int mode, bool enteringLive) {
    PreviewEngine* engine = nullptr;
    D2D1_COLOR_F page = kBlack;
    switch (mode) {
    case ModeLive:
        engine = Live();
        break;
    case ModePlayback:
        engine = Playback();
        break;
    case ModeDrawing: {
        DWORD packed = 0;
        if (ReadSettingDword(L"HorverBorderColor", &packed) == ERROR_SUCCESS)
            page = UnpackSettingColor(packed);
        engine = Drawing();
        break;
    }
    default:
        break;
    }
    if (!engine)
        return nullptr;
    engine->SetActive(true, &page, mode == ModeLive && enteringLive);
    m_activeEngine = engine;
    return engine;
}

HRESULT WindowPreview::SwitchMode(int mode) {
    DrawingState carried;
    bool haveState = false;
    if (PreviewEngine* active = Active())
        haveState = SUCCEEDED(active->ExportDrawingState(&carried));

    StartCameraWorker();
    // A start-up still waiting for the live picture makes the other engines now.
    SetEvent(m_startUpGoOn.Get());
    if (PreviewEngine* active = Active())
        active->SetActive(false, nullptr, false);

    if (mode == ModeLive || mode == ModePlayback || mode == ModeDrawing) {
        RequestCamera(false, mode == ModeLive);
        // Until the start-up thread has made the mode's engine no engine is active; it is
        // shown once made.
        m_activeEngine = nullptr;
    }
    if (PreviewEngine* next = ActivateEngineOf(mode, true)) {
        next->Redraw();
        if (haveState)
            next->ImportDrawingState(carried, m_currentTool);
    }
    m_mode = mode;
    return S_OK;
}

HRESULT WindowPreview::ConfirmLeaveMode(int) {
    HWND hwnd = nullptr;
    WindowHandle(&hwnd);
    const wchar_t* question = nullptr;
    if (m_recording == 1)
        question = L"Will you stop recording ?";
    else if (m_intervalState == IntervalRunning)
        question = L"Will Stop Self Timer ?";
    if (question) {
        std::wstring text = GetLocalizedString(question);
        if (ShowMessageBox(hwnd, text.c_str(), 0) != IDOK)
            return 1;
    }
    IntervalTimerDialog::Close(this);
    m_recording = 0;
    m_intervalState = IntervalIdle;
    return 0;
}

// ---- Recording ----

HRESULT WindowPreview::StartRecording() {
    PreviewEngine* live = Live();
    if (!CanWriteInFolder(m_recordPath)) {
        // A removed stick, a deleted folder or one without write access. The record button
        // had locked the settings: they come back, so that another folder can be chosen.
        std::string folder;
        WStringToAnsi(m_recordPath, &folder);
        LOG_AT_HERE("The record folder cannot be made or written to; no recording: %s", folder.c_str());
        m_recording = 0;
        if (live)
            live->Notify(EngineNotification::RecordStopped, 1);
        HWND hwnd = nullptr;
        WindowHandle(&hwnd);
        const std::wstring text =
            GetLocalizedString(L"Cannot record into this folder. Please choose another folder in Settings.") + L"\n" +
            m_recordPath;
        ShowMessageBox(hwnd, text.c_str(), 1);
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }
    if (!live)
        return E_FAIL;
    HRESULT hr = live->StartRecord(m_recordPath, m_videoQuality);
    // Only a start that really began a recording counts: the engine answers S_FALSE when it
    // refused (too little disk space) and a failure when the writer could not be made.
    if (hr == S_OK) {
        m_recording = 1;
    } else {
        m_recording = 0;
        // The record button had asked for a start and the bar locked the settings with it:
        // tell the bars that no recording runs, so the settings stay reachable.
        live->Notify(EngineNotification::RecordStopped, 1);
    }
    return hr;
}

HRESULT WindowPreview::StopRecording() {
    if (PreviewEngine* live = Live())
        live->StopRecord();
    m_recording = 0;
    return S_OK;
}

// ---- Telling the user ----

void WindowPreview::TellUser(EngineNotification::PostedTip* tip, const std::wstring& text, const wchar_t* icon,
                             int iconNumber) {
    PreviewEngine* active = Active();
    if (active && !m_barsHidden) {
        tip->Set({text, GetModuleDirectory() + icon, iconNumber});
        active->Notify(EngineNotification::ShowTip, EngineNotification::Pack<EngineNotification::ShowTip>(tip));
        return;
    }
    HWND hwnd = nullptr;
    WindowHandle(&hwnd);
    ShowMessageBox(hwnd, text.c_str(), 1);
}

void WindowPreview::TellCameraFailure(HRESULT hr) {
    // Only a failure of the mode the user is in: a later request may have closed the camera.
    if (m_mode != ModeLive || m_released)
        return;
    // The reason when it is known (no camera at all), else the camera's name.
    std::wstring reason;
    if (m_deviceEnumerator) {
        CameraLockFromUiThread lock(this);
        ComPointer<IDeviceInfo> device;
        if (m_deviceEnumerator->GetDeviceCount(true) <= 0)
            reason = GetLocalizedString(L"No camera is connected");
        else if (SUCCEEDED(m_deviceEnumerator->GetDevice(m_videoDeviceIndex, true, device.ReleaseAndGetAddressOf())) &&
                 device)
            reason = device->GetFriendlyName();
    }
    LOG_AT_HERE("The camera could not be opened. Result: hr = %x", static_cast<unsigned>(hr));
    TellUser(&m_cameraTip, GetLocalizedString(L"The camera could not be opened") + L"\n" + reason,
             L"Resources\\button_livemode.png", kCameraTipNumber);
}

// ---- Forwarding to the engines ----

HRESULT WindowPreview::SetRotation(int angle) {
    PreviewEngine* live = Live();
    return live ? live->Rotate(angle) : S_OK;
}

HRESULT WindowPreview::SetZoom(float factor) {
    PreviewEngine* live = Live();
    return live ? live->SetZoom(factor) : S_OK;
}

HRESULT WindowPreview::SetFillColor(const D2D1_COLOR_F* color) {
    HRESULT hr = S_OK;
    for (PreviewEngine* engine : {Live(), Playback(), Drawing()})
        if (engine)
            hr = engine->SetFillColor(color);
    return hr;
}

HRESULT WindowPreview::SetLineColor(const D2D1_COLOR_F* color) {
    HRESULT hr = S_OK;
    for (PreviewEngine* engine : {Live(), Playback(), Drawing()})
        if (engine)
            hr = engine->SetLineColor(color);
    return hr;
}

HRESULT WindowPreview::SetStrokeWidth(float width) {
    HRESULT hr = S_OK;
    for (PreviewEngine* engine : {Live(), Playback(), Drawing()})
        if (engine)
            hr = engine->SetStrokeWidth(width);
    return hr;
}

HRESULT WindowPreview::SetFreeze(BOOL freeze) {
    PreviewEngine* active = Active();
    return active ? active->Freeze((freeze & 0xFF) != 0) : S_OK;
}

HRESULT WindowPreview::OnMainWindowMoved() {
    if (PreviewEngine* active = Active())
        active->EmptyRequest();
    return S_OK;
}

HRESULT WindowPreview::ShowSettingsDialog() {
    HWND hwnd = nullptr;
    HRESULT hr = WindowHandle(&hwnd);
    if (FAILED(hr))
        return hr;
    if (SettingsDialog::Show(this, hwnd) != IDOK)
        return S_OK;
    // The chosen camera, format and microphone; a freeze ends with it.
    ReopenCamera();
    if (PreviewEngine* active = Active()) {
        active->ClearFreeze();
        active->Notify(EngineNotification::FreezeState,
                       EngineNotification::Pack<EngineNotification::FreezeState>(true));
    }
    return S_OK;
}

// ---- Window handlers that belong to no other concern ----

HRESULT WindowPreview::OnEraseBackground() {
    return S_OK;
}

HRESULT WindowPreview::OnSize(UINT, UINT) {
    return S_OK;
}

HRESULT WindowPreview::OnClose() {
    HRESULT hr = S_OK;
    for (HDEVNOTIFY* notification : {&m_videoNotification, &m_audioNotification}) {
        if (*notification && !UnregisterDeviceNotification(*notification))
            hr = S_FALSE;
        *notification = nullptr;
    }
    return hr;
}

HRESULT WindowPreview::Reserved(int, int, int) {
    return S_OK;
}
