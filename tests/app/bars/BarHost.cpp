/*
 * Builds the surroundings in which a toolbar is tested and drives that bar with window messages.
 * SetUp prepares COM, a product name, a display and the host window. PlaceBar then hangs a bar in
 * the host and waits for its widgets. Click, Report and Event send synchronous messages to the
 * bar, and the commands it sends up collect in the host through OnCommand. The host is kept from
 * test to test, so SetUp empties its command list and resets its mode answer.
 */
#include "BarHost.h"

#include <objbase.h>

#include "app/CommandCodes.h"
#include "foundation/Button.h"
#include "foundation/Localization.h"
#include "foundation/Slider.h"
#include "foundation/Text.h"
#include "foundation/Settings.h"
#include "tests/support/CommandRecordingParent.h"

using Vesko::WindowApiHelpers::IWindow;
using Vesko::WindowApiHelpers::IWindowFactory;
using Vesko::WindowApiHelpers::IWindowMessageHandler;

namespace BarTesting {

HRESULT BarHost::Make(int width, int height, ComPointer<BarHost>* out) {
    ComPointer<IWindowMessageHandler> handler;
    HRESULT hr = SharedObject<BarHost>::Create(handler.ReleaseAndGetAddressOf());
    ComPointer<IWindowFactory> factory;
    // Each step runs only while hr is still a success, so the first failure falls through to the
    // return below and leaves *out untouched.
    if (SUCCEEDED(hr))
        hr = Vesko::WindowApiHelpers::GetSharedWindowFactory(factory.ReleaseAndGetAddressOf());
    ComPointer<IWindow> window;
    // A popup without frame maps quickly on a display without window manager.
    if (SUCCEEDED(hr))
        hr = factory->CreateStyledWindow(20, 20, width, height, handler, nullptr,
                                         WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, window.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    window->Show(true);
    *out = static_cast<BarHost*>(static_cast<WindowMessageHandler*>(handler.Get()));
    return S_OK;
}

HWND BarHost::Handle() const {
    return TestSupport::HandleOf(m_window);
}

std::vector<std::pair<WORD, WORD>> BarHost::Codes() const {
    std::vector<std::pair<WORD, WORD>> codes;
    for (const Command& c : m_commands)
        codes.emplace_back(c.code, c.high);
    return codes;
}

HRESULT BarHost::OnCommand(WPARAM wParam, LPARAM lParam) {
    Command c;
    c.code = LOWORD(wParam);
    c.high = HIWORD(wParam);
    c.lParam = lParam;
    if ((c.code == ToolbarCommand::LineColor || c.code == ToolbarCommand::FillColor) && lParam)
        c.color = *reinterpret_cast<const D2D1_COLOR_F*>(lParam);
    if (c.code == ToolbarCommand::IntervalTimer && lParam)
        c.point = *reinterpret_cast<const POINT*>(lParam);
    // Recorded before the answer runs, so commands that the answer provokes land behind this one.
    // The code below uses the local c, which a nested command that grows the list cannot move.
    m_commands.push_back(c);
    if (m_answer)
        m_answer(c.code, c.high);
    const bool mode = c.code == ToolbarCommand::ModeLive || c.code == ToolbarCommand::ModePlayback ||
                      c.code == ToolbarCommand::ModeDrawing;
    return mode ? m_modeAnswer : S_OK;
}

HWND Bar::Handle() const {
    return TestSupport::HandleOf(window);
}

HWND Bar::WidgetHandleAt(int x, int y) const {
    // For a point on the bar but on no child the call returns the bar itself, hence the comparison
    // below. Disabled widgets are still found; hidden ones are skipped.
    HWND child = ChildWindowFromPointEx(Handle(), POINT{x, y}, CWP_SKIPINVISIBLE);
    return child == Handle() ? nullptr : child;
}

IWindow* Bar::WidgetAt(int x, int y) const {
    HWND child = WidgetHandleAt(x, y);
    return child ? reinterpret_cast<IWindow*>(GetWindowLongPtrW(child, GWLP_USERDATA)) : nullptr;
}

bool Visible(IWindow* window) {
    HWND hwnd = TestSupport::HandleOf(window);
    // Reads the window's own style bit. IsWindowVisible would also demand that every parent is
    // visible.
    return hwnd && (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void BarFixture::SetUp() {
    // S_FALSE, COM already initialized on this thread, counts as success too and needs its
    // CoUninitialize just the same.
    m_comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    m_oldProductName = GetLocalizedString(L"CFBundleName");
    // The process id keeps test processes that run side by side out of each other's settings key.
    m_productName = L"Pellatix Bar Test " + std::to_wstring(GetCurrentProcessId());
    Localization::Instance().SetString(L"CFBundleName", m_productName);
    m_display = std::make_unique<TestSupport::FakeDisplay>(96.0f, 1920, 1040, 23);
    // One host for the whole process: destroying a top-level window costs seconds here.
    static ComPointer<BarHost> shared;
    // A host whose window has been destroyed is replaced by a new one.
    if (!shared || !IsWindow(shared->Handle())) {
        shared = nullptr;
        ASSERT_HRESULT_SUCCEEDED(BarHost::Make(1000, 640, &shared));
    }
    m_host = shared;
    m_host->SetModeAnswer(S_OK);
    m_host->Clear();
}

void BarFixture::TearDown() {
    for (HWND bar : m_bars)
        if (IsWindow(bar))
            DestroyWindow(bar);
    m_bars.clear();
    // Runs while the host and the display still exist, so messages left over from the bars are
    // handled before either is let go.
    Pump(20);
    m_host = nullptr;
    m_display.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + m_productName).c_str());
    Localization::Instance().SetString(L"CFBundleName", m_oldProductName);
    if (m_comInitialized)
        CoUninitialize();
}

HRESULT BarFixture::PlaceBar(int x, int y, int width, int height, bool settle, Bar* bar) {
    ComPointer<IWindowFactory> factory;
    HRESULT hr = Vesko::WindowApiHelpers::GetSharedWindowFactory(factory.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = factory->Create(x, y, width, height, bar->handler, m_host->Window(), bar->window.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        bar->window->SetMessageHandler(bar->handler);
        m_bars.push_back(bar->Handle());
    }
    // Every widget's drawing resources are made on a thread of its own: wait for them all, so
    // that no test runs (or opens a modal dialog) while they are still being made.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    for (HWND child = GetWindow(bar->Handle(), GW_CHILD); settle && SUCCEEDED(hr) && child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        auto* widget = reinterpret_cast<IWindow*>(GetWindowLongPtrW(child, GWLP_USERDATA));
        ComPointer<IWindowMessageHandler> handler;
        if (!widget || FAILED(widget->GetMessageHandler(handler.ReleaseAndGetAddressOf())) || !handler)
            continue;
        auto* base = static_cast<Vesko::WindowApiHelpers::WindowMessageHandler*>(handler.Get());
        // The probe only finds out the widget's class; the readiness question then goes to the
        // concrete object. A child that is none of the three is not waited for.
        ComPointer<IUnknown> probe;
        std::function<bool()> ready;
        if (SUCCEEDED(
                handler->QueryInterface(__uuidof(IButton), reinterpret_cast<void**>(probe.ReleaseAndGetAddressOf()))))
            ready = [base] { return static_cast<Button*>(base)->IsReady(); };
        else if (SUCCEEDED(handler->QueryInterface(__uuidof(ISlider),
                                                   reinterpret_cast<void**>(probe.ReleaseAndGetAddressOf()))))
            ready = [base] { return static_cast<Slider*>(base)->IsReady(); };
        else if (SUCCEEDED(handler->QueryInterface(__uuidof(IText),
                                                   reinterpret_cast<void**>(probe.ReleaseAndGetAddressOf()))))
            ready = [base] { return static_cast<Text*>(base)->IsReady(); };
        if (ready) {
            // The first Direct2D target of a fresh display can take many seconds to make.
            const ULONGLONG now = GetTickCount64();
            // Past the deadline the unsigned subtraction would wrap to a huge wait, so it becomes
            // 0.
            const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
            EXPECT_TRUE(TestSupport::PumpMessagesUntil(ready, left)) << "a widget never got ready";
        }
    }
    Pump(30);
    // Drops what the bar sent while it was being made, so a test starts from an empty list.
    m_host->Clear();
    return hr;
}

void BarFixture::Click(const Bar& bar, int x, int y) {
    HWND widget = bar.WidgetHandleAt(x, y);
    ASSERT_NE(nullptr, widget) << "no widget at " << x << ", " << y;
    RECT rect = {};
    GetClientRect(widget, &rect);
    // The point (x, y) only picks the widget. The click itself is in the widget's own coordinates:
    // a 40 by 30 widget gets it at (20, 15).
    const LPARAM at = MAKELPARAM(rect.right / 2, rect.bottom / 2);
    SendMessageW(widget, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(widget, WM_LBUTTONUP, 0, at);
    Pump();
}

void BarFixture::Report(const Bar& bar, int x, int y, WPARAM wParam) {
    IWindow* widget = bar.WidgetAt(x, y);
    ASSERT_NE(nullptr, widget) << "no widget at " << x << ", " << y;
    // lParam carries the widget's IWindow pointer, not the HWND that a standard control would put
    // there.
    SendMessageW(bar.Handle(), WM_COMMAND, wParam, reinterpret_cast<LPARAM>(widget));
    Pump();
}

void BarFixture::TextEvent(const Bar& bar, WORD event, const wchar_t* text) {
    // The payload refers to this local, which is enough because Event sends and returns only after
    // the bar has handled it; posting would leave the bar a dead address.
    EngineNotification::PostedText posted;
    posted.Set(text);
    Event(bar, event, EngineNotification::TextPayload::Pack(posted));
}

void BarFixture::Event(const Bar& bar, WORD event, LPARAM value) {
    SendMessageW(bar.Handle(), WM_COMMAND, MAKEWPARAM(ToolbarCommand::EngineNotification, event), value);
}

void BarFixture::Pump(DWORD ms) {
    TestSupport::PumpMessagesFor(ms);
}

void BarFixture::StoreSetting(const wchar_t* name, DWORD value) {
    ASSERT_EQ(ERROR_SUCCESS, WriteSettingDword(name, value));
}

} // namespace BarTesting
