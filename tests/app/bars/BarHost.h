#pragma once
// A stand-in for the main window that the bars are children of: a frameless popup that records
// every WM_COMMAND it gets (copying the colour or point that lParam points to while the call
// lasts) and answers the mode codes as the test says. A fixture places the program on a 96 DPI
// display (one DIP is one pixel), with COM and a settings key of its own.

#include <gtest/gtest.h>

#include <d2d1.h>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/ComPointer.h"
#include "foundation/IWindowFactory.h"
#include "foundation/SharedObject.h"
#include "foundation/WindowMessageHandler.h"
#include "tests/support/FakeDisplay.h"

namespace BarTesting {

struct Command {
    WORD code = 0;
    WORD high = 0;
    LPARAM lParam = 0;
    D2D1_COLOR_F color = {}; // LineColor, FillColor
    POINT point = {};        // IntervalTimer
    bool operator==(const Command& other) const { return code == other.code && high == other.high; }
};

class BarHost : public Vesko::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowMessageHandler>;

    static HRESULT Make(int width, int height, ComPointer<BarHost>* out);

    HWND Handle() const;
    Vesko::WindowApiHelpers::IWindow* Window() const { return m_window.Get(); }
    std::vector<Command>& Commands() { return m_commands; }
    // Only the codes and high words, for comparing with a table.
    std::vector<std::pair<WORD, WORD>> Codes() const;
    void Clear() { m_commands.clear(); }
    // What the host answers to the mode codes: 0 accepts, 1 declines.
    void SetModeAnswer(HRESULT answer) { m_modeAnswer = answer; }
    // Called with each command while the sender waits, as the program answers some commands
    // before the sender goes on (a message box, events sent back to the bar).
    void SetAnswer(std::function<void(WORD code, WORD high)> answer) { m_answer = std::move(answer); }

    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    BarHost() = default;
    ~BarHost() override = default;

private:
    std::vector<Command> m_commands;
    HRESULT m_modeAnswer = S_OK;
    std::function<void(WORD code, WORD high)> m_answer;
};

// A bar made through its create function with its window in the host.
struct Bar {
    ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
    ComPointer<Vesko::WindowApiHelpers::IWindow> window;
    HWND Handle() const;
    // The shown widget window whose rectangle holds the bar's client point (x, y); null when none.
    Vesko::WindowApiHelpers::IWindow* WidgetAt(int x, int y) const;
    HWND WidgetHandleAt(int x, int y) const;
    template <class I> ComPointer<I> As() const {
        ComPointer<I> out;
        handler->QueryInterface(__uuidof(I), reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
        return out;
    }
};

class BarFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates bar T at (x, y) of the host with the given size and, unless told not to, lets its
    // widgets settle (waits until each has made its drawing resources).
    template <class T> Bar AddBar(int x, int y, int width, int height, bool settle = true) {
        Bar bar;
        HRESULT hr = SharedObject<T>::Create(bar.handler.ReleaseAndGetAddressOf());
        EXPECT_TRUE(SUCCEEDED(hr)) << "bar creation: 0x" << std::hex << hr;
        if (SUCCEEDED(hr))
            hr = PlaceBar(x, y, width, height, settle, &bar);
        EXPECT_TRUE(SUCCEEDED(hr)) << "bar window: 0x" << std::hex << hr;
        return bar;
    }

    // A click (press and release) at the middle of the widget at the bar's client point.
    void Click(const Bar& bar, int x, int y);
    // What a slider or the drop-down sends its bar.
    void Report(const Bar& bar, int x, int y, WPARAM wParam);
    // An engine event as the application's router hands it to a bar.
    void Event(const Bar& bar, WORD event, LPARAM value);
    // An engine event whose payload is a text, the text kept as its sender keeps it.
    void TextEvent(const Bar& bar, WORD event, const wchar_t* text);
    // Dispatches the thread's messages for a while (posted commands arrive).
    void Pump(DWORD ms = 30);
    // Writes a DWORD into the test's settings key.
    void StoreSetting(const wchar_t* name, DWORD value);

    ComPointer<BarHost> m_host;

private:
    HRESULT PlaceBar(int x, int y, int width, int height, bool settle, Bar* bar);

    std::unique_ptr<TestSupport::FakeDisplay> m_display;
    std::vector<HWND> m_bars;
    bool m_comInitialized = false;
    std::wstring m_productName;
    std::wstring m_oldProductName;
};

// Visibility of a window by handle, shown as the test reads it.
bool Visible(Vesko::WindowApiHelpers::IWindow* window);

} // namespace BarTesting
