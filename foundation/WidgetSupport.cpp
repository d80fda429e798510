#include "foundation/WidgetSupport.h"

#include <commctrl.h>
#include <objbase.h>

#include <new>

#include "foundation/ComPointer.h"
#include "foundation/DisplayScaling.h"
#include "foundation/Log.h"
#include "foundation/UniqueHandle.h"

namespace WidgetSupport {

namespace {

struct ResourceThreadStart {
    ComPointer<IUnknown> owner; // keeps the widget alive until the procedure has returned
    ResourceProcedure procedure;
    void* widget;
    unsigned long long turn = 0;
};

// The resource threads take turns, in the order they were started: each runs its procedure
// once every thread started before it has finished its own. Direct2D targets made on several
// threads at once in one factory share that factory's device, and the widgets' targets are
// made one after the other. Only resource threads ever wait here; the window's thread never
// does, so a target whose making waits for the window's thread is always made.
class ResourceTurns {
public:
    unsigned long long Take() {
        AcquireSRWLockExclusive(&m_lock);
        const unsigned long long turn = m_next++;
        ResetEvent(m_done);
        ReleaseSRWLockExclusive(&m_lock);
        return turn;
    }
    void WaitFor(unsigned long long turn) {
        AcquireSRWLockExclusive(&m_lock);
        while (m_serving != turn || m_holds > 0)
            SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
        ReleaseSRWLockExclusive(&m_lock);
    }
    void Hold() {
        AcquireSRWLockExclusive(&m_lock);
        ++m_holds;
        ReleaseSRWLockExclusive(&m_lock);
    }
    void Release() {
        AcquireSRWLockExclusive(&m_lock);
        if (m_holds > 0)
            --m_holds;
        ReleaseSRWLockExclusive(&m_lock);
        WakeAllConditionVariable(&m_changed);
    }
    void Finish() {
        AcquireSRWLockExclusive(&m_lock);
        if (++m_serving == m_next)
            SetEvent(m_done);
        ReleaseSRWLockExclusive(&m_lock);
        WakeAllConditionVariable(&m_changed);
    }

    HANDLE DoneEvent() const { return m_done; }

private:
    // Never closed: threads may still finish turns as the process ends.
    HANDLE m_done = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
    unsigned long long m_next = 0;    // guarded by m_lock
    unsigned long long m_serving = 0; // guarded by m_lock
    unsigned m_holds = 0;             // guarded by m_lock
};

ResourceTurns& Turns() {
    static ResourceTurns turns;
    return turns;
}

DWORD WINAPI ResourceThreadMain(void* parameter) {
    ResourceThreadStart* start = static_cast<ResourceThreadStart*>(parameter);
    // Image decoding goes through WIC, which needs COM on this thread too.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Turns().WaitFor(start->turn);
    start->procedure(start->widget);
    Turns().Finish();
    delete start; // drops the reference to the widget last
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

} // namespace

void StartResourceThread(IUnknown* owner, ResourceProcedure procedure, void* widget, HANDLE readyEvent) {
    ResourceThreadStart* start = new (std::nothrow) ResourceThreadStart{ComPointer<IUnknown>(owner), procedure, widget};
    if (start) {
        // Started suspended: a turn is taken only by a thread that will run, and hence end it.
        UniqueKernelHandle thread(CreateThread(nullptr, 0, ResourceThreadMain, start, CREATE_SUSPENDED, nullptr));
        if (thread) {
            start->turn = Turns().Take();
            ResumeThread(thread.Get());
            return;
        }
        delete start;
    }
    SetEvent(readyEvent);
    procedure(widget);
}

void HoldResourceTurns() {
    Turns().Hold();
}

void ReleaseResourceTurns() {
    Turns().Release();
}

HANDLE ResourceTurnsDoneEvent() {
    return Turns().DoneEvent();
}

namespace {
std::atomic<EndDrawHook> g_endDrawHook{nullptr};
} // namespace

EndDrawHook SetEndDrawHook(EndDrawHook hook) {
    return g_endDrawHook.exchange(hook);
}

HRESULT AfterEndDraw(HRESULT result) {
    const EndDrawHook hook = g_endDrawHook.load();
    return hook ? hook(result) : result;
}

HRESULT CreateWindowRenderTarget(ID2D1Factory* factory, HWND hwnd, const RECT& client, D2D1_RENDER_TARGET_TYPE type,
                                 D2D1_PRESENT_OPTIONS options, ID2D1HwndRenderTarget** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!factory || !hwnd)
        return E_POINTER;
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    factory->GetDesktopDpi(&dpiX, &dpiY);
    FitDpiToWorkArea(&dpiX, &dpiY);
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        type, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpiX, dpiY);
    const D2D1_SIZE_U size = D2D1::SizeU(static_cast<UINT32>(client.right > 0 ? client.right : 0),
                                         static_cast<UINT32>(client.bottom > 0 ? client.bottom : 0));
    return factory->CreateHwndRenderTarget(properties, D2D1::HwndRenderTargetProperties(hwnd, size, options), out);
}

HRESULT CreateWidgetRenderTarget(ID2D1Factory* factory, Vesko::WindowApiHelpers::IWindowMessageHandler* widget,
                                 D2D1_RENDER_TARGET_TYPE type, D2D1_PRESENT_OPTIONS options,
                                 ID2D1HwndRenderTarget** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ComPointer<Vesko::WindowApiHelpers::IWindow> window;
    if (widget)
        widget->GetWindow(window.ReleaseAndGetAddressOf());
    if (!window)
        return E_POINTER;
    RECT client = {};
    window->GetClientRect(&client);
    HWND hwnd = nullptr;
    window->GetWindowHandle(&hwnd);
    return CreateWindowRenderTarget(factory, hwnd, client, type, options, out);
}

void InvalidateWidget(Vesko::WindowApiHelpers::IWindowMessageHandler* widget) {
    ComPointer<Vesko::WindowApiHelpers::IWindow> window;
    if (widget && SUCCEEDED(widget->GetWindow(window.ReleaseAndGetAddressOf())) && window)
        window->Invalidate(false);
}

void RepaintBudget::RequestRepaint(Vesko::WindowApiHelpers::IWindowMessageHandler* widget) {
    if (TakeRetry())
        InvalidateWidget(widget);
}

HRESULT RepaintBudget::FinishDraw(HRESULT hr, bool haveTarget, bool occluded,
                                  Vesko::WindowApiHelpers::IWindowMessageHandler* widget) {
    if (FAILED(hr) || !haveTarget) {
        if (!haveTarget)
            LOG_AT_HERE("m_renderTarget==NULL");
        RequestRepaint(widget);
        return E_FAIL;
    }
    Reset();
    if (occluded)
        LOG_AT_HERE("EndDraw D2D1_WINDOW_STATE_OCCLUDED");
    return S_OK;
}

SIZE IconSize(ID2D1Bitmap* icon) {
    const D2D1_SIZE_U pixels = icon->GetPixelSize();
    const D2D1_POINT_2F dips = PixelsToDipsPoint(static_cast<float>(pixels.width), static_cast<float>(pixels.height));
    const float scale = GetUiScale();
    return SIZE{static_cast<LONG>(static_cast<int>(dips.x) / scale),
                static_cast<LONG>(static_cast<int>(dips.y) / scale)};
}

bool IsSignalled(HANDLE event) {
    return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

void PlaceToolTipOnMonitor(HMONITOR monitor, HWND toolTip) {
    MONITORINFOEXW info = {};
    info.cbSize = sizeof(info);
    POINT cursor = {};
    if (!toolTip || !GetMonitorInfoW(monitor, &info) || !GetCursorPos(&cursor))
        return;
    // Only the monitor under the cursor places the tooltip; with monitors stacked above each
    // other the x range alone would match several of them.
    if (!PtInRect(&info.rcMonitor, cursor))
        return;
    if (cursor.x < info.rcWork.left || cursor.x > info.rcWork.right)
        return;

    RECT client = {};
    GetClientRect(toolTip, &client);
    const float width = static_cast<float>(client.right - client.left);
    const float height = static_cast<float>(client.bottom - client.top);
    float x = static_cast<float>(cursor.x);
    float y = static_cast<float>(cursor.y);
    if (x + width > info.rcWork.right)
        x = info.rcWork.right - width;
    if (y + height > info.rcWork.bottom - ScaleToDesktopDpi(20.0f))
        y = y - ScaleToDesktopDpi(22.0f);
    else
        y = y + ScaleToDesktopDpi(20.0f);
    SetWindowPos(toolTip, nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

BOOL CALLBACK PlaceWidgetToolTip(HMONITOR monitor, HDC, LPRECT, LPARAM context) {
    auto* widget = reinterpret_cast<Vesko::WindowApiHelpers::IWindowMessageHandler*>(context);
    ComPointer<Vesko::WindowApiHelpers::IWindow> window;
    if (SUCCEEDED(widget->GetWindow(window.ReleaseAndGetAddressOf())) && window)
        PlaceToolTipOnMonitor(monitor, window->GetToolTipHandle());
    return TRUE;
}

} // namespace

bool PlaceToolTip(Vesko::WindowApiHelpers::IWindowMessageHandler* widget, UINT message, LPARAM lParam) {
    if (message != WM_NOTIFY || !lParam || reinterpret_cast<const NMHDR*>(lParam)->code != TTN_SHOW)
        return false;
    EnumDisplayMonitors(nullptr, nullptr, &PlaceWidgetToolTip, reinterpret_cast<LPARAM>(widget));
    return true;
}

} // namespace WidgetSupport
