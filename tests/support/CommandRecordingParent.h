#pragma once
// A top-level test window that stands in for a bar: it records every WM_COMMAND its child
// widgets send and paints its own background in a colour no widget uses, so that pixel checks
// can tell a widget's face from the parent around it.

#include <algorithm>
#include <functional>
#include <vector>

#include "foundation/ComPointer.h"
#include "foundation/IWindowFactory.h"
#include "foundation/SharedObject.h"
#include "foundation/WindowMessageHandler.h"

namespace TestSupport {

class CommandRecordingParent : public Vesko::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowMessageHandler>;

    // The background colour of the parent's client area.
    static constexpr COLORREF kBackground = RGB(255, 0, 255);

    struct Command {
        WPARAM wParam;
        LPARAM lParam;
    };

    // Creates the handler and its shown top-level window (a popup, no frame) of the given size.
    static HRESULT Make(int clientWidth, int clientHeight, ComPointer<CommandRecordingParent>* out);

    // Destroys every window made by AddChild that still exists.
    void DestroyChildren();

    Vesko::WindowApiHelpers::IWindow* Window() const { return m_window.Get(); }
    const std::vector<Command>& Commands() const { return m_commands; }
    void Clear() { m_commands.clear(); }

    // Creates a widget's child window at client point (x, y) with the given size and `handler`
    // bound to it.
    HRESULT AddChild(int x, int y, int width, int height, Vesko::WindowApiHelpers::IWindowMessageHandler* handler,
                     ComPointer<Vesko::WindowApiHelpers::IWindow>* child);

    // A widget made through its create function, with its child window.
    template <class T> struct Widget {
        ComPointer<Vesko::WindowApiHelpers::IWindowMessageHandler> handler;
        ComPointer<Vesko::WindowApiHelpers::IWindow> window;
        T* object = nullptr; // alive while `handler` is held
    };
    // `configure` runs on the widget before its window exists (as a bar sets it up).
    template <class T>
    HRESULT AddWidget(int x, int y, int width, int height, Widget<T>* out,
                      const std::function<void(T*)>& configure = nullptr) {
        HRESULT hr = SharedObject<T>::Create(out->handler.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
        out->object = static_cast<T*>(static_cast<Vesko::WindowApiHelpers::WindowMessageHandler*>(out->handler.Get()));
        if (configure)
            configure(out->object);
        return AddChild(x, y, width, height, out->handler, &out->window);
    }

    HRESULT STDMETHODCALLTYPE OnMessageReceived(Vesko::WindowApiHelpers::IWindow* window, UINT message, WPARAM wParam,
                                                LPARAM lParam, LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    CommandRecordingParent() = default;
    ~CommandRecordingParent() override;

private:
    std::vector<Command> m_commands;
    std::vector<HWND> m_children;
};

// Dispatches the thread's messages until `done` holds or `timeoutMs` has passed; returns
// whether `done` held.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);

// Dispatches the thread's messages for `ms` milliseconds.
void PumpMessagesFor(DWORD ms);

// Sets a thread timer of `periodMs` and dispatches the thread's messages until it ticks, the
// marker that "nothing more happened" checks wait for: the system hands out a timer's tick only
// when no posted message or paint is waiting, and timers in the order they fell due, so what
// was pending when the marker was set (a timer of the same period or shorter included) has
// been dispatched by then. False when it did not tick within a minute.
bool PumpUntilMarkerTimerTicks(UINT periodMs);
// The same through another pump that runs until its condition holds or its time is up.
using PumpUntilFunction = std::function<bool(const std::function<bool()>& done, DWORD timeoutMs)>;
bool PumpUntilMarkerTimerTicks(UINT periodMs, const PumpUntilFunction& pumpUntil);

// The widget's window handle.
HWND HandleOf(Vesko::WindowApiHelpers::IWindow* window);

// Sends a mouse message with a client point in pixels to the window, as the system would.
void SendMouse(Vesko::WindowApiHelpers::IWindow* window, UINT message, int x, int y);

} // namespace TestSupport
