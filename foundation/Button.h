#pragma once
// Button: a push button of the bars, drawn with Direct2D in its own child window. A click is
// reported to the parent with WM_COMMAND (wParam 0, lParam = the button's IWindow).

#include <d2d1.h>
#include <dwrite.h>

#include <string>

#include "foundation/ComPointer.h"
#include "foundation/DrawnWidget.h"
#include "foundation/IButton.h"
#include "foundation/Initializable.h"
#include "foundation/SharedObject.h"

class Button : public IButton, public IInitializable, public DrawnWidget {
public:
    using Interfaces = InterfaceList<IButton, Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    // IButton (the icon, colour and resource steps are DrawnWidget's)
    HRESULT STDMETHODCALLTYPE SetIconResourceId(UINT id) override { return KeepIconResource(id); }
    HRESULT STDMETHODCALLTYPE GetIconResourceId(UINT* id) override;
    HRESULT STDMETHODCALLTYPE SetIconFile(std::wstring path) override { return KeepIconFile(std::move(path)); }
    HRESULT STDMETHODCALLTYPE GetIconFile(std::wstring* path) override;
    HRESULT STDMETHODCALLTYPE SetText(std::wstring text, float x, float y) override;
    HRESULT STDMETHODCALLTYPE SetState(int state) override;
    HRESULT STDMETHODCALLTYPE GetState(int* state) override;
    HRESULT STDMETHODCALLTYPE SetBorderColor(float r, float g, float b, float a) override {
        return SetBorderBrushColor(D2D1::ColorF(r, g, b, a));
    }
    HRESULT STDMETHODCALLTYPE SetTextColor(float r, float g, float b, float a) override {
        return SetTextBrushColor(D2D1::ColorF(r, g, b, a));
    }
    HRESULT STDMETHODCALLTYPE SetSwatchColor(float r, float g, float b, float a) override;
    HRESULT STDMETHODCALLTYPE SetHover(bool hover) override;
    HRESULT STDMETHODCALLTYPE DrawClientArea() override { return DrawFrame(); }
    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override { return MakeTargetIfMissing(); }
    HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() override { return MakeIndependentResources(); }
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override {
        DiscardTarget();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LoadIconFromResource() override { return LoadIconResource(); }
    HRESULT STDMETHODCALLTYPE LoadIconFromFile() override { return LoadIconFile(); }
    HRESULT STDMETHODCALLTYPE CreateTextLayout() override;

    // IInitializable: reads the hover and push-in colours from the settings.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // IWindowMessageHandler
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;

protected:
    Button();
    ~Button() override;

    // DrawnWidget: the face with its hover frame and icon.
    HRESULT MakeIndependentResources() override;
    void PaintFace(D2D1_SIZE_F size) override;
    void PlaceIcon() override { UpdateIconRectangle(); }

    // Mouse input is taken in every state but disabled and inert.
    bool AcceptsInput() const { return m_state != ButtonStateDisabled && m_state != ButtonStateInert; }

    // Sends WM_COMMAND with `wParam` and this button's window to the parent window.
    void NotifyParent(WPARAM wParam);

    // A press: captures the mouse and draws the pushed-in face.
    void PressIn();

    // Recomputes the icon rectangle from the render target's size in DIPs (lock held).
    void UpdateIconRectangle();

    D2D1_RECT_F m_iconRect = {}; // guarded by m_lock
    std::wstring m_text;
    float m_textOffsetX;
    float m_textOffsetY;
    float m_iconMargin; // guarded by m_lock
    D2D1_COLOR_F m_normalColor;
    D2D1_COLOR_F m_pushInColor;
    D2D1_COLOR_F m_selectedColor;
    D2D1_COLOR_F m_swatchColor;
    int m_state = ButtonStateNormal;
    ComPointer<IDWriteFactory> m_dwriteFactory;
    ComPointer<IDWriteTextFormat> m_textFormat;
    ComPointer<IDWriteTextLayout> m_textLayout;
    float m_iconOpacity = 1.0f;
    bool m_hover = false;
};
