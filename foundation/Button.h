#pragma once
// Button: a push button of the bars, drawn with Direct2D in its own child window. A click is
// reported to the parent with WM_COMMAND (wParam 0, lParam = the button's IWindow).

#include <d2d1.h>
#include <dwrite.h>

#include <string>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "foundation/IButton.h"
#include "foundation/Initializable.h"
#include "foundation/SharedObject.h"
#include "foundation/UniqueHandle.h"
#include "foundation/WidgetSupport.h"
#include "foundation/WindowMessageHandler.h"

class Button : public IButton,
               public WidgetSupport::LayoutChild,
               public IInitializable,
               public Vesko::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IButton, Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    // IButton
    HRESULT STDMETHODCALLTYPE SetIconResourceId(UINT id) override;
    HRESULT STDMETHODCALLTYPE GetIconResourceId(UINT* id) override;
    HRESULT STDMETHODCALLTYPE SetIconFile(std::wstring path) override;
    HRESULT STDMETHODCALLTYPE GetIconFile(std::wstring* path) override;
    HRESULT STDMETHODCALLTYPE SetText(std::wstring text, float x, float y) override;
    HRESULT STDMETHODCALLTYPE SetState(int state) override;
    HRESULT STDMETHODCALLTYPE GetState(int* state) override;
    HRESULT STDMETHODCALLTYPE SetBorderColor(float r, float g, float b, float a) override;
    HRESULT STDMETHODCALLTYPE SetTextColor(float r, float g, float b, float a) override;
    HRESULT STDMETHODCALLTYPE SetSwatchColor(float r, float g, float b, float a) override;
    HRESULT STDMETHODCALLTYPE SetHover(bool hover) override;
    HRESULT STDMETHODCALLTYPE DrawClientArea() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() override;
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override;
    HRESULT STDMETHODCALLTYPE LoadIconFromResource() override;
    HRESULT STDMETHODCALLTYPE LoadIconFromFile() override;
    HRESULT STDMETHODCALLTYPE CreateTextLayout() override;

    // IInitializable: reads the hover and push-in colours from the settings.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // IWindowMessageHandler
    HRESULT STDMETHODCALLTYPE OnMessageReceived(Vesko::WindowApiHelpers::IWindow* window, UINT message, WPARAM wParam,
                                                LPARAM lParam, LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnRender() override;
    HRESULT STDMETHODCALLTYPE OnSize(UINT width, UINT height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;

    // True once the resource thread has created the drawing resources (or given up trying).
    bool IsReady() const { return WidgetSupport::IsSignalled(m_readyEvent.Get()); }

protected:
    Button();
    ~Button() override;

    // Mouse input is taken in every state but disabled and inert.
    bool AcceptsInput() const { return m_state != ButtonStateDisabled && m_state != ButtonStateInert; }

    // Sends WM_COMMAND with `wParam` and this button's window to the parent window.
    void NotifyParent(WPARAM wParam);

    // A press: captures the mouse and draws the pushed-in face.
    void PressIn();

    // Recomputes the icon rectangle from the render target's size in DIPs (lock held).
    void UpdateIconRectangle();

    D2D1_RECT_F m_iconRect = {}; // guarded by m_lock
    UINT m_iconResourceId = 0;   // guarded by m_lock
    std::wstring m_iconFile;     // guarded by m_lock
    std::wstring m_text;
    float m_textOffsetX;
    float m_textOffsetY;
    float m_iconMargin; // guarded by m_lock
    D2D1_COLOR_F m_normalColor;
    D2D1_COLOR_F m_pushInColor;
    D2D1_COLOR_F m_selectedColor;
    D2D1_COLOR_F m_backgroundColor;
    D2D1_COLOR_F m_swatchColor;
    D2D1_COLOR_F m_borderColor;
    int m_state = ButtonStateNormal;
    ComPointer<ID2D1HwndRenderTarget> m_renderTarget; // guarded by m_lock
    ComPointer<ID2D1Factory> m_d2dFactory;
    ComPointer<IDWriteFactory> m_dwriteFactory;
    ComPointer<IDWriteTextFormat> m_textFormat;
    ComPointer<IDWriteTextLayout> m_textLayout;
    ComPointer<ID2D1SolidColorBrush> m_borderBrush; // guarded by m_lock
    ComPointer<ID2D1Bitmap> m_iconBitmap;           // guarded by m_lock
    float m_iconOpacity = 1.0f;
    ComPointer<ID2D1SolidColorBrush> m_textBrush; // guarded by m_lock
    bool m_hover = false;
    UniqueKernelHandle m_readyEvent;
    CCritSec m_lock;
    WidgetSupport::RepaintBudget m_repaint;

private:
    void RunResourceProcedure();
};
