// The preview window's camera: which camera and format are chosen, and the worker thread that
// opens and closes the camera so that the user-interface thread never waits for the camera
// graph.

#include "app/WindowPreview.h"

#include "foundation/Log.h"
#include "foundation/Settings.h"

namespace {

// Opens and closes the live camera on one worker thread. A request is left as flags and a raised
// counter, and an event wakes the worker. The worker takes the camera lock, reads the flags, opens
// or closes the live engine and then publishes the count it has served. Code that waits here for
// the worker or for the lock keeps answering sent messages, because a thread blocked in
// SendMessage to the waiting thread would otherwise hang along with it.
constexpr DWORD kWorkerEndTimeoutMs = 15000;

// Answers the messages that other threads send to this thread, without taking posted ones.
void AnswerSentMessages() {
    // PeekMessageW delivers pending sent messages to their window procedures inside the call, so
    // msg is never read.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

} // namespace

// Falls back to the current m_videoDeviceIndex when no camera has the stored name. Hold the camera
// lock if the worker may be running.
void WindowPreview::SelectCamera() {
    IDeviceEnumerator* model = m_deviceEnumerator.Get();
    if (!model)
        return;
    ComPointer<IDeviceInfo> device;
    bool matched = false;
    std::wstring storedName;
    if (ReadSettingString(L"PreviewDeviceName", &storedName) == ERROR_SUCCESS) {
        const int count = model->GetDeviceCount(true);
        for (int i = 0; i < count; ++i) {
            if (FAILED(model->GetDevice(i, true, device.ReleaseAndGetAddressOf())) || !device)
                continue;
            // The first match ends the search, so of two cameras with the same name the lower
            // index wins.
            if (device->GetFriendlyName() == storedName) {
                m_videoDeviceIndex = i;
                matched = true;
                break;
            }
        }
    }
    if (!matched) {
        // The format fallback goes to the camera that will be opened.
        device = nullptr;
        model->GetDevice(m_videoDeviceIndex, true, device.ReleaseAndGetAddressOf());
    }
    if (!device)
        return;

    std::wstring storedResolution;
    // The stored resolution is trusted only for the camera it was stored with; any other camera is
    // searched for 1920 x 1080.
    const bool byText = matched && ReadSettingString(L"PreviewResolution", &storedResolution) == ERROR_SUCCESS;
    const int formats = device->GetFormatCount();
    for (int i = 0; i < formats; ++i) {
        ComPointer<IFormatInfo> format;
        if (FAILED(device->GetFormat(i, format.ReleaseAndGetAddressOf())) || !format)
            continue;
        const std::wstring& description = format->GetDescription();
        // Every hit is selected; the last one stays.
        if (byText ? description == storedResolution : description.find(L"1920 x 1080") != std::wstring::npos)
            device->SelectFormat(i);
    }
}

void WindowPreview::StartCameraWorker() {
    if (m_workerThread)
        return;
    // Cleared before the thread exists; a leftover true would end the new worker at its first
    // wake-up.
    m_workerStop = false;
    m_workerThread.Reset(CreateThread(nullptr, 0, CameraWorkerProc, this, 0, &m_workerThreadId));
    if (!m_workerThread)
        LOG_AT_HERE("The camera worker could not be started: %u", static_cast<unsigned>(GetLastError()));
}

// A request can set m_closeFirst but not clear it, so a later request cannot cancel a close that
// is still pending. The flags are written before the counter rises, and the event comes last.
void WindowPreview::RequestCamera(bool closeFirst, bool wanted) {
    if (closeFirst)
        m_closeFirst = true;
    m_cameraWanted = wanted;
    ++m_requestsMade;
    StartCameraWorker();
    SetEvent(m_workerEvent.Get());
}

DWORD WINAPI WindowPreview::CameraWorkerProc(void* parameter) {
    auto* self = static_cast<WindowPreview*>(parameter);
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (;;) {
        WaitForSingleObject(self->m_workerEvent.Get(), INFINITE);
        // Stop is tested before serving, so a request still pending at shutdown is dropped.
        if (self->m_workerStop)
            break;
        self->ServeCameraRequests();
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

void WindowPreview::ServeCameraRequests() {
    // Read before the flags, so a request arriving during this pass stays unserved. If 5 is read
    // here and a sixth request comes while the camera opens, 5 is published and
    // WaitForCameraWorker goes on waiting.
    const LONG made = m_requestsMade.load();
    HRESULT opened = S_OK;
    {
        CritSecGuard lock(m_cameraLock);
        PreviewEngine* live = Live();
        const bool closeFirst = m_closeFirst.exchange(false);
        if (m_cameraWanted) {
            if (closeFirst && live)
                live->Close();
            opened = OpenCurrentCamera();
        } else if (live) {
            live->Close();
        }
    }
    // The user is told on the user-interface thread; the work area alone would stay black.
    if (FAILED(opened)) {
        LOG_AT_HERE("Reopen the camera. Result: hr = %x", static_cast<unsigned>(opened));
        if (HWND hwnd = m_hwnd.load())
            PostMessageW(hwnd, kCameraOpenFailed, static_cast<WPARAM>(opened), 0);
    }
    m_requestsServed = made;
}

void WindowPreview::StopCameraWorker() {
    if (!m_workerThread)
        return;
    m_workerStop = true;
    SetEvent(m_workerEvent.Get());
    if (!WaitAnsweringSentMessages(m_workerThread.Get(), kWorkerEndTimeoutMs)) {
        // Still inside a camera call: it keeps its engines, which are then never freed.
        LOG_AT_HERE("The camera worker did not end in time.");
        m_workerThread.Detach();
        m_workerLost = true;
        return;
    }
    m_workerThread.Reset();
}

bool WindowPreview::WaitForCameraWorker(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (m_requestsServed.load() < m_requestsMade.load()) {
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps to zero.
        if (GetTickCount() - start > timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        AnswerSentMessages();
    }
    return true;
}

bool WindowPreview::WaitAnsweringSentMessages(HANDLE thread, DWORD timeoutMs) {
    return !thread || WaitForAnyAnsweringSentMessages(1, &thread, timeoutMs) == WAIT_OBJECT_0;
}

// Returns what WaitForMultipleObjects would. Sent messages do not extend the limit: with 15000 ms
// allowed and a message at 4000, the next wait gets 11000.
DWORD WindowPreview::WaitForAnyAnsweringSentMessages(DWORD count, const HANDLE* handles, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        // Once time is up, a last poll still reports a handle that was signalled at the final
        // moment.
        if (elapsed >= timeoutMs)
            return WaitForMultipleObjects(count, handles, FALSE, 0);
        const DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, timeoutMs - elapsed, QS_SENDMESSAGE);
        // An index equal to count, one past the last handle, means a sent message is waiting.
        if (result == WAIT_OBJECT_0 + count)
            AnswerSentMessages();
        else if (result != WAIT_TIMEOUT)
            return result;
    }
}

WindowPreview::CameraLockFromUiThread::CameraLockFromUiThread(WindowPreview* preview) : m_preview(preview) {
    // Polls instead of blocking, since the worker holds this lock for as long as a camera takes to
    // open.
    while (!m_preview->m_cameraLock.TryLock()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
        AnswerSentMessages();
    }
}

WindowPreview::CameraLockFromUiThread::~CameraLockFromUiThread() {
    m_preview->m_cameraLock.Unlock();
}
