#pragma once
// Window: the object behind one window handle. It does not own the handle; it carries the
// window's message handler, its tooltip, icons and title.

#include "foundation/IWindowMessageHandler.h"
#include "foundation/SharedObject.h"

namespace Vesko {
namespace WindowApiHelpers {

class Window : public IWindow {
public:
    using Interfaces = InterfaceList<IWindow>;

    HRESULT STDMETHODCALLTYPE Show(bool show) override;
    HRESULT STDMETHODCALLTYPE Invalidate(bool erase) override;
    HRESULT STDMETHODCALLTYPE Redraw() override;
    HRESULT STDMETHODCALLTYPE Update() override;
    HRESULT STDMETHODCALLTYPE Minimize() override;
    HRESULT STDMETHODCALLTYPE CreateToolTip(const wchar_t* text) override;
    HRESULT STDMETHODCALLTYPE HideToolTip() override;
    HRESULT STDMETHODCALLTYPE UpdateToolTip(const wchar_t* text) override;
    HRESULT STDMETHODCALLTYPE GetTitle(std::wstring* title) override;
    HRESULT STDMETHODCALLTYPE SetTitle(const std::wstring& title) override;
    HRESULT STDMETHODCALLTYPE GetLargeIcon(HICON* icon) override;
    HRESULT STDMETHODCALLTYPE SetLargeIcon(HICON icon) override;
    HRESULT STDMETHODCALLTYPE GetSmallIcon(HICON* icon) override;
    HRESULT STDMETHODCALLTYPE SetSmallIcon(HICON icon) override;
    HRESULT STDMETHODCALLTYPE GetSize(int* width, int* height) override;
    HRESULT STDMETHODCALLTYPE SetSize(int width, int height) override;
    HRESULT STDMETHODCALLTYPE SetPosition(int x, int y) override;
    HRESULT STDMETHODCALLTYPE GetRect(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE GetParentRect(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE SetRect(int left, int top, int right, int bottom) override;
    HRESULT STDMETHODCALLTYPE SetZOrder(HWND after) override;
    HRESULT STDMETHODCALLTYPE SetZOrderWindow(IWindow* after) override;
    HRESULT STDMETHODCALLTYPE GetWindowHandle(HWND* handle) override;
    HRESULT STDMETHODCALLTYPE GetParentWindowHandle(HWND* handle) override;
    HRESULT STDMETHODCALLTYPE SetWindowHandle(HWND handle) override;
    HRESULT STDMETHODCALLTYPE GetMessageHandler(IWindowMessageHandler** handler) override;
    HRESULT STDMETHODCALLTYPE SetMessageHandler(IWindowMessageHandler* handler) override;
    HRESULT STDMETHODCALLTYPE GetClientRect(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE SetCapture() override;
    HRESULT STDMETHODCALLTYPE ReleaseCapture() override;
    HRESULT STDMETHODCALLTYPE SetFocus() override;
    HRESULT STDMETHODCALLTYPE HasCapture(bool* capture) override;
    BOOL STDMETHODCALLTYPE InvalidateRect(const RECT* rect, bool erase) override;
    HWND STDMETHODCALLTYPE GetToolTipHandle() override;

protected:
    Window() = default;
    virtual ~Window();

private:
    // Everything here belongs to the user-interface thread that owns the window.
    HWND m_hwnd = nullptr;
    HWND m_toolTip = nullptr; // owned: destroyed with this object
    HICON m_smallIcon = nullptr;
    HICON m_largeIcon = nullptr;
    ComPointer<IWindowMessageHandler> m_handler;
    std::wstring m_title;
};

// The window procedure of the class "VeskoWindowClass" and the dialog procedure of every
// dialog the factory makes: they find the Window of a handle and hand it each message.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The calling thread's last Win32 error as an HRESULT; E_FAIL when no error was set.
HRESULT LastError();

} // namespace WindowApiHelpers
} // namespace Vesko
