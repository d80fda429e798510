/*
 * Brings up an application's main window and pumps its messages. Initialize starts COM on the
 * calling thread, fetches the shared window factory and has it create a centred window with this
 * object as message handler. RunMessageLoop then dispatches messages until OnDestroy posts the
 * quit message. Destruction belongs on the thread that called Initialize, since it balances that
 * thread's COM start.
 */
#include "foundation/WindowApplication.h"

#include <algorithm>

#include "foundation/DisplayScaling.h"

namespace Vesko {
namespace WindowApiHelpers {

WindowApplication::~WindowApplication() {
    // Whatever the application holds goes while COM still runs on this thread.
    m_mainWindow = nullptr;
    m_windowFactory = nullptr;
    if (m_comInitialized)
        CoUninitialize();
}

HRESULT WindowApplication::GetMainWindow(IWindow** window) {
    if (!window)
        return E_POINTER;
    return CopyToOut(window, m_mainWindow);
}

HRESULT WindowApplication::SetMainWindow(IWindow* window) {
    m_mainWindow = window;
    return S_OK;
}

HRESULT WindowApplication::GetWindowFactory(IWindowFactory** factory) {
    if (!factory)
        return E_POINTER;
    return CopyToOut(factory, m_windowFactory);
}

HRESULT WindowApplication::SetWindowFactory(IWindowFactory* factory) {
    m_windowFactory = factory;
    return S_OK;
}

RECT WindowApplication::MainWindowRect() {
    DisplayMetrics metrics = ReadDisplayMetrics();
    const int areaWidth = metrics.workArea.right - metrics.workArea.left;
    const int areaHeight = metrics.workArea.bottom - metrics.workArea.top;

    float shrink = 1.0f;
    // The positive checks keep the divisions below from meeting a zero side; an empty work area
    // leaves shrink at 1.
    if ((areaWidth < 1000 || areaHeight < 630) && areaWidth > 0 && areaHeight > 0) {
        // The tighter side decides, so both sides shrink by one factor: an 800 by 600 area gives
        // max(1.25, 1.05) = 1.25, and a size.x of 1000 becomes 800.
        shrink = std::max(1000.0f / static_cast<float>(areaWidth), 630.0f / static_cast<float>(areaHeight));
    }
    POINT size = DipsToPixels(1000, metrics.captionHeight + 630);
    const int width = static_cast<int>(static_cast<float>(size.x) / shrink);
    const int height = static_cast<int>(static_cast<float>(size.y) / shrink);
    // Centred in the work area, wherever the taskbar puts its corner.
    const int x = metrics.workArea.left + (areaWidth - width) / 2;
    const int y = metrics.workArea.top + (areaHeight - height) / 2;
    return {x, y, x + width, y + height};
}

HRESULT WindowApplication::Initialize() {
    HRESULT hr = CoInitialize(nullptr);
    if (FAILED(hr))
        return hr;
    // Set before the later steps, so the destructor still uninitialises COM when one of them
    // fails. S_FALSE counts too, as it also needs its CoUninitialize.
    m_comInitialized = true;

    hr = GetSharedWindowFactory(m_windowFactory.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;

    RECT rect = MainWindowRect();
    hr = m_windowFactory->Create(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                 static_cast<IWindowMessageHandler*>(this), nullptr,
                                 m_mainWindow.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    return m_mainWindow->Show(true);
}

HRESULT WindowApplication::RunMessageLoop() {
    MSG msg;
    for (;;) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // 0 means WM_QUIT, -1 an error that left no valid message to dispatch.
        if (got == 0 || got == -1)
            break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return S_OK;
}

HRESULT WindowApplication::OnDestroy() {
    PostQuitMessage(0);
    return S_OK;
}

} // namespace WindowApiHelpers
} // namespace Vesko
