/*
 * Carries an engine from construction to its last release, reports to the notify window and picks
 * who zooms. Initialize makes the reader callback before the Direct2D device; that callback refers
 * back to the engine, so ReleaseReaderCallbacks has to run before the reference count can reach
 * zero. Close may run more than once, the last time from the destructor, and clears the flag by
 * which ZoomIn and ZoomOut choose the camera over the renderer.
 */
#include "media/CPreview.h"

#include <mfapi.h>
#include <shlwapi.h>

#include "drawing/EngineNotification.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "foundation/Log.h"
#include "media/SourceReaderCallback.h"

namespace {

// The extension unit's zoom controls: a command word, then whether the button is held.
// {63610682-5070-49AB-B8CC-B3855E8D221D}
const GUID kZoomPropertySet = {0x63610682, 0x5070, 0x49AB, {0xB8, 0xCC, 0xB3, 0x85, 0x5E, 0x8D, 0x22, 0x1D}};
constexpr ULONG kZoomCommandSelector = 19;
constexpr ULONG kZoomPressSelector = 20;
constexpr ULONG kZoomNode = 2;
constexpr DWORD kZoomInCommand = 0x010000A1;
constexpr DWORD kZoomOutCommand = 0x010000A2;

// Returned by reference so that ReplaceSourceReaderFactory can assign to it; one pointer serves
// the whole process.
CPreview::SourceReaderFactory& ReaderFactory() {
    static CPreview::SourceReaderFactory factory = MFCreateSourceReaderFromMediaSource;
    return factory;
}

} // namespace

CPreview::CPreview(HWND videoWindow, HWND notifyWindow) : m_hwndVideo(videoWindow), m_hwndNotify(notifyWindow) {}

// Derived parts are already gone here, so the base Close is named outright; it still posts
// RecordStopped.
CPreview::~CPreview() {
    CPreview::Close();
    m_drawDevice.ReleaseBitmaps();
}

HRESULT CPreview::Create(HWND videoWindow, HWND notifyWindow, CPreview** out) {
    return CreateEngine(videoWindow, notifyWindow, out);
}

HRESULT CPreview::Initialize() {
    HRESULT hr = SourceReaderCallback::Create(this, nullptr, m_readerCallback.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    return m_drawDevice.CreateDevice(m_hwndVideo);
}

HRESULT CPreview::QueryInterface(REFIID iid, void** out) {
    static const QITAB table[] = {
        QITABENT(CPreview, IReaderCallBack),
        {nullptr, 0},
    };
    return QISearch(this, table, iid, out);
}

ULONG CPreview::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

ULONG CPreview::Release() {
    const LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT CPreview::OnReadSample(HRESULT, DWORD, DWORD, LONGLONG, IMFSample*, void*) {
    return S_OK;
}

HRESULT CPreview::OnFlush(DWORD, void*) {
    return S_OK;
}

HRESULT CPreview::OnEvent(DWORD, IMFMediaEvent*, void*) {
    return S_OK;
}

HRESULT CPreview::Close() {
    // Declared outside the inner block, it lives to the end of the function, so the reader goes
    // after RecordStopped has been posted.
    ComPointer<IMFSourceReader> reader; // released after the lock is left
    {
        CritSecGuard guard(m_critsec);
        reader = m_pAudioReader;
        m_pAudioReader = nullptr;
        m_drawDevice.SetCameraOpen(FALSE);
        m_hardwareZoom = false;
    }
    Notify(EngineNotification::RecordStopped, 1);
    return S_OK;
}

HRESULT CPreview::SetBrightness(int) {
    return S_OK;
}

HRESULT CPreview::SetAutoFocus(bool) {
    return S_OK;
}

HRESULT CPreview::ExtensionUnit(GUID, ULONG, ULONG, void*, ULONG, bool) {
    return S_OK;
}

HRESULT CPreview::Notify(int code, LPARAM lParam) {
    if (m_hwndNotify) {
        // Posting does not wait for the window. Code 5, for example, gives wParam 0x00050090: 5 in
        // the high word, 144 (0x90) in the low.
        PostMessageW(m_hwndNotify, WM_COMMAND, MAKEWPARAM(EngineNotification::kCommand, code), lParam);
    }
    return S_OK;
}

HRESULT CPreview::SetVideoSize(int width, int height) {
    return m_drawDevice.SetFrameSize(static_cast<UINT32>(width), static_cast<UINT32>(height));
}

HRESULT CPreview::Redraw() {
    m_drawDevice.OnResize(0, 0);
    return m_drawDevice.Redraw();
}

HRESULT CPreview::SetActive(bool active, const D2D1_COLOR_F* pageColour, bool dropPictures) {
    m_active = active;
    return m_drawDevice.Activate(active, pageColour, dropPictures);
}

HRESULT CPreview::ZoomIn(bool pressed) {
    if (m_hardwareZoom)
        return CameraZoom(0, pressed);
    return m_drawDevice.ZoomIn(pressed);
}

HRESULT CPreview::ZoomOut(bool pressed) {
    if (m_hardwareZoom)
        return CameraZoom(1, pressed);
    return m_drawDevice.ZoomOut(pressed);
}

// Any direction other than 0 means out. With hardware zoom, ZoomOut(false) arrives as direction 1:
// kZoomOutCommand is sent, then a held value of 0. If the command fails, the held value is not
// sent and that error is returned. The tip is posted first, on press and release alike.
HRESULT CPreview::CameraZoom(int direction, bool pressed) {
    const bool zoomIn = direction == 0;
    PostTip(GetLocalizedString(L"Zoom") + L"\n" + GetLocalizedString(zoomIn ? L"Zoom In" : L"Zoom Out"),
            zoomIn ? L"Resources\\button_zoom_in.png" : L"Resources\\button_zoom_out.png", zoomIn ? 239 : 240);

    DWORD command = zoomIn ? kZoomInCommand : kZoomOutCommand;
    HRESULT hr = ExtensionUnit(kZoomPropertySet, kZoomCommandSelector, kZoomNode, &command, sizeof(command), false);
    if (SUCCEEDED(hr)) {
        DWORD held = pressed ? 1 : 0;
        hr = ExtensionUnit(kZoomPropertySet, kZoomPressSelector, kZoomNode, &held, sizeof(held), false);
    }
    return hr;
}

void CPreview::PostTip(std::wstring text, const wchar_t* icon, int iconNumber) {
    // Only the address of m_tip is posted, so it must be filled before Notify. The icon has no
    // leading backslash, so the directory has to end with one.
    m_tip.Set({std::move(text), GetModuleDirectory() + icon, iconNumber});
    Notify<EngineNotification::ShowTip>(&m_tip);
}

// The caller must hold a reference of its own, since dropping the callback can release the one it
// has on the engine. CreateEngine calls Release only afterwards.
HRESULT CPreview::ReleaseReaderCallbacks() {
    m_readerCallback = nullptr;
    return S_OK;
}

CPreview::SourceReaderFactory CPreview::ReplaceSourceReaderFactory(SourceReaderFactory factory) {
    SourceReaderFactory previous = ReaderFactory();
    // Null brings back the Media Foundation function, so OpenAudioSource can call the pointer
    // unchecked.
    ReaderFactory() = factory ? factory : MFCreateSourceReaderFromMediaSource;
    return previous;
}

HRESULT CPreview::OpenAudioSource(IMFMediaSource* source, IMFSourceReader** reader,
                                  IMFSourceReaderCallback* callback) {
    ComPointer<IMFAttributes> attributes;
    HRESULT hr = MFCreateAttributes(attributes.ReleaseAndGetAddressOf(), 2);
    // With converters off the reader does not decode or convert, so samples come in a format the
    // source itself offers.
    if (SUCCEEDED(hr))
        hr = attributes->SetUINT32(MF_READWRITE_DISABLE_CONVERTERS, 1);
    if (SUCCEEDED(hr))
        hr = attributes->SetUnknown(MF_SOURCE_READER_ASYNC_CALLBACK, callback);
    if (SUCCEEDED(hr)) {
        // A local takes the new reader first, so *reader keeps its old value if the factory fails.
        // On entry *reader must be null or a valid reader, since it is released below.
        ComPointer<IMFSourceReader> created;
        hr = ReaderFactory()(source, attributes, created.ReleaseAndGetAddressOf());
        if (reader) {
            // Replaces (and releases) the reader held before.
            SafeRelease(reader);
            *reader = SafeAddRef(created.Get());
        }
    }
    return hr;
}
