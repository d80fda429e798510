/*
 * Shows the live camera picture and drives the recorder. OpenCamera ends a running graph and opens
 * the capture device with this object as its callback. OnStartPreview then stores the video format
 * and sizes the renderer, and OnSample checks each video frame against that format, draws it and
 * wakes the recorder. The stored formats are shared between these calls under m_formatLock, which
 * is released before the renderer is called. CloseCamera stops a recording before it closes the
 * graph whose frames feed it.
 */
#include "media/DShowPreview.h"

#include <cstdlib>
#include <cwchar>

#include "drawing/EngineNotification.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "foundation/Log.h"
#include "media/CameraGraph.h"
#include "media/IDeviceEnumerator.h"
#include "media/VideoFormatBlock.h"

namespace {

bool IsBottomUpRgb(const GUID& subtype) {
    return IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) ||
           IsEqualGUID(subtype, MEDIASUBTYPE_RGB555) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB565);
}

} // namespace

// The recorder is given the handle of m_recordEvent, so the event must be declared before the
// recorder in the class: members are built in the order of declaration. The event resets itself,
// so several frames that arrive before the waiter runs count as one wake.
DShowPreview::DShowPreview(HWND videoWindow, HWND notifyWindow)
    : CPreview(videoWindow, notifyWindow), m_recordEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_recorder(m_drawDevice, notifyWindow, m_recordEvent.Get()),
      m_flushDone(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // The white-balance panel reads and sets the open camera's amplifier.
    m_drawDevice.SetVideoProcAmpSource(GetVideoProcAmp);
}

DShowPreview::~DShowPreview() {
    {
        // The callbacks read the formats under this lock, so they are freed under it too.
        CritSecGuard guard(m_formatLock);
        m_videoFormat.reset();
        m_audioFormat.reset();
    }
    // The recorder ends a running recording quietly as it goes: nothing is posted that would
    // point into an engine that is gone.
    m_recording = false;
    CloseAudioDevice();
}

HRESULT DShowPreview::Create(HWND videoWindow, HWND notifyWindow, DShowPreview** out) {
    return CreateEngine(videoWindow, notifyWindow, out);
}

HRESULT DShowPreview::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    // Answered here because it is this class's own callback interface; a request for IUnknown goes
    // to CPreview, which keeps one identity for the object.
    if (IsEqualIID(iid, __uuidof(ICoravelCamCallback))) {
        *out = static_cast<ICoravelCamCallback*>(this);
        AddRef();
        return S_OK;
    }
    return CPreview::QueryInterface(iid, out);
}

ULONG DShowPreview::AddRef() {
    return CPreview::AddRef();
}

ULONG DShowPreview::Release() {
    return CPreview::Release();
}

HRESULT DShowPreview::OpenCamera(int videoIndex, int audioIndex) {
    ComPointer<IDeviceInfo> device;
    // The index is looked up before the running camera is touched: a bad one returns here and the
    // current preview goes on.
    HRESULT hr = GetDeviceEnumerator()->GetDevice(videoIndex, true, device.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    IsZoomCameraModel(this, device->GetDevicePath().c_str());

    // Another camera or format while one runs: the running graph ends first, with its
    // recording, so that no frame of the old stream meets the new stream's format.
    if (m_cameraOpen)
        CloseCamera();

    hr = OpenCaptureDevice(videoIndex, audioIndex, static_cast<ICoravelCamCallback*>(this));
    WriteLog("OpenCamera: video index = %d, audio index = %d, hr = %x", videoIndex, audioIndex,
             static_cast<unsigned>(hr));
    if (FAILED(hr)) {
        // Whatever the failed open left behind goes too.
        CloseCaptureDevice();
        m_cameraOpen = false;
        // OnStartPreview marks the renderer's camera as open and may have run before the open
        // failed, so the mark is taken back.
        m_drawDevice.SetCameraOpen(FALSE);
        Notify<EngineNotification::CameraOpened>(false);
        // The caller gets one general code; the exact error is in the log line above.
        return E_FAIL;
    }
    m_cameraOpen = true;
    Notify<EngineNotification::CameraOpened>(true);
    bool running = false;
    {
        // The flag is copied so that m_critsec is released before OpenAudioDevice is called. The
        // result of that call is not passed on: hr speaks for the camera alone.
        CritSecGuard guard(m_critsec);
        running = m_audioRunning != FALSE;
    }
    if (!running)
        OpenAudioDevice(audioIndex, 1);
    return hr;
}

HRESULT DShowPreview::CloseCamera() {
    m_drawDevice.SetCameraOpen(FALSE);
    // The recording is stopped while the graph still exists, since its samples step the recording
    // clock and wake the recorder.
    if (m_recording)
        StopRecord();
    const int closed = CloseCaptureDevice();
    m_cameraOpen = false;
    Notify<EngineNotification::CameraOpened>(false);
    WriteLog("CloseCamera:ret = %d", closed);
    // The result of closing the graph goes to the log only; the caller gets S_OK in either case.
    return S_OK;
}

HRESULT DShowPreview::OnStartPreview(GUID subtype, const VIDEOINFOHEADER* format) {
    LONG width = 0, height = 0;
    LONGLONG interval = 0;
    bool known = false;
    {
        CritSecGuard guard(m_formatLock);
        // A null format leaves the one stored before in use. With none stored, or no memory for
        // it, the size counts as unknown, and the resizing and the tip are skipped.
        if (format) {
            if (!m_videoFormat)
                m_videoFormat.reset(new (std::nothrow) VIDEOINFOHEADER());
            // Copies the fixed structure alone; colour masks or a palette that may follow it in
            // the source block are not kept.
            if (m_videoFormat)
                *m_videoFormat = *format;
        }
        if (m_videoFormat) {
            known = true;
            width = m_videoFormat->bmiHeader.biWidth;
            // A top-down frame says so with a negative height; its size is the same.
            height = std::labs(m_videoFormat->bmiHeader.biHeight);
            interval = m_videoFormat->AvgTimePerFrame;
        }
    }

    HRESULT hr = S_OK;
    if (IsBottomUpRgb(subtype))
        hr = m_drawDevice.SetOutputFlip(FALSE, TRUE);
    m_drawDevice.SetCameraOpen(TRUE);
    if (SUCCEEDED(hr) && known) {
        hr = SetVideoSize(width, height);
        WriteLog("Preview Resolution:%d X %d", static_cast<int>(width), static_cast<int>(height));
    }

    if (known) {
        wchar_t detail[64];
        if (interval > 0) {
            // The interval is in units of 100 ns and the division rounds down: 333333 gives 30 and
            // 400000 gives 25, but 333667 (29.97 frames a second) gives 29.
            const int fps = static_cast<int>(10000000LL / interval);
            swprintf(detail, 64, L"%dx%d @ %dfps", static_cast<int>(width), static_cast<int>(height), fps);
        } else {
            // No frame interval: the rate is unknown, so the tip gives the size alone.
            swprintf(detail, 64, L"%dx%d", static_cast<int>(width), static_cast<int>(height));
        }
        PostTip(GetLocalizedString(L"Start Preview") + L"\n" + detail, L"Resources\\tip_preview.png", 211);
    }

    ReadCameraRanges();
    return hr;
}

// Keeps a copy of the fixed structure, replacing the one before. The extra bytes that cbSize may
// announce are not copied, so a reader of m_audioFormat must not look past the structure.
HRESULT DShowPreview::OnAudioFormat(const WAVEFORMATEX* format) {
    if (!format)
        return E_POINTER;
    CritSecGuard guard(m_formatLock);
    if (!m_audioFormat)
        m_audioFormat.reset(new (std::nothrow) WAVEFORMATEX());
    if (!m_audioFormat)
        return E_OUTOFMEMORY;
    *m_audioFormat = *format;
    return S_OK;
}

HRESULT DShowPreview::OnSample(BYTE* buffer, long length, GUID majorType, GUID, double) {
    // The recorder keeps its own time: with a microphone, video waits for the first sound.
    if (m_recording)
        RecordClockStep();
    // Samples of other types, such as sound, have only stepped the recording clock above.
    if (IsEqualGUID(majorType, MEDIATYPE_Video)) {
        // The size is copied out so that the lock is not held while drawing; before a format is
        // stored it stays 0 x 0.
        LONG width = 0, height = 0;
        {
            CritSecGuard guard(m_formatLock);
            if (m_videoFormat) {
                width = m_videoFormat->bmiHeader.biWidth;
                height = std::labs(m_videoFormat->bmiHeader.biHeight);
            }
        }
        // The buffer must hold the whole picture, because the renderer is told only where it
        // starts and how long a row is: 1920 pixels make a row of 7680 bytes.
        if (m_active && MediaTypes::HoldsRgb32Frame(buffer, length, width, height)) {
            m_drawDevice.DrawFrame(buffer, width * 4, 0, 0);
        }
        // Signalled after the drawing, and also for a frame that was not drawn, so a recording
        // goes on being woken while m_active is false.
        if (m_recording)
            SetEvent(m_recordEvent.Get());
    }
    return S_OK;
}
