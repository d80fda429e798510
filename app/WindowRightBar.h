#pragma once
// WindowRightBar: the palette of drawing tools at the right edge of the main window. Eight tool
// buttons form a radio group that can also be emptied (clicking the selected tool deselects
// it); cut and duplicate act on the current selection and are enabled only while the drawing
// engine reports something to act on. The bar is the same in every mode.
// User-interface thread only.

#include "app/BarCommandRow.h"
#include "foundation/IButton.h"
#include "foundation/Initializable.h"
#include "foundation/SharedObject.h"
#include "foundation/WidgetSupport.h"
#include "foundation/WindowMessageHandler.h"

class WindowRightBar : public WidgetSupport::LayoutChild,
                       public IInitializable,
                       public Vesko::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE Initialize() override { return S_OK; }

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowRightBar() = default;
    ~WindowRightBar() override = default;

private:
    // The bar's table: each button's row, command and window, from top to bottom.
    static const BarSupport::CommandRow<WindowRightBar> kControls[];

    void OnTool(Vesko::WindowApiHelpers::IWindow* sender, WORD code, HWND main, LPARAM lParam);

    ComPointer<IButton> m_selectedToolButton; // the tool last chosen; empty at start
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_pencilButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_arrowButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_eraserButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_lineButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_rectangleButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_ellipseButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_textButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_selectionButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_cutButton;
    ComPointer<Vesko::WindowApiHelpers::IWindow> m_createButton;
    WORD m_currentTool = 0; // the command of the selected tool button
};
