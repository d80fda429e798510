#pragma once
// Stand-ins for the main window's children: five bars and a preview window that write what
// reaches them into one shared journal, so a test reads the order in which the router talked
// to them. Installed as the application's child window creators for the life of a ChildFakes.
//
// Journal lines:
//   "left<-97:1:0"           WM_COMMAND to a bar or the preview (code:high word:lParam)
//   "left.SetMode(1)"        IWindowBar
//   "preview.SetRotation(-90)" and the like for IWindowPreview

#include <string>
#include <vector>

#include "app/ChildWindows.h"
#include "app/IWindowBar.h"
#include "app/IWindowPreview.h"
#include "foundation/SharedObject.h"
#include "foundation/WindowMessageHandler.h"

namespace AppTest {

std::vector<std::string>& Journal();

class FakeBar : public Vesko::WindowApiHelpers::WindowMessageHandler, public IWindowBar {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowMessageHandler, IWindowBar>;

    void SetName(const char* name) { m_name = name; }
    HRESULT STDMETHODCALLTYPE SetMode(int mode) override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    FakeBar() = default;
    ~FakeBar() override = default;

private:
    std::string m_name;
};

class FakePreview : public Vesko::WindowApiHelpers::WindowMessageHandler, public IWindowPreview {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowMessageHandler, IWindowPreview>;

    // What ConfirmLeaveMode answers: 0 go on, 1 stay.
    static int confirmAnswer;

    HRESULT STDMETHODCALLTYPE ShowSettingsDialog() override;
    HRESULT STDMETHODCALLTYPE StartRecording() override;
    HRESULT STDMETHODCALLTYPE StopRecording() override;
    HRESULT STDMETHODCALLTYPE SetRotation(int angle) override;
    HRESULT STDMETHODCALLTYPE SetZoom(float factor) override;
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) override;
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) override;
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override;
    HRESULT STDMETHODCALLTYPE ConfirmLeaveMode(int mode) override;
    HRESULT STDMETHODCALLTYPE SwitchMode(int mode) override;
    HRESULT STDMETHODCALLTYPE SetFreeze(BOOL freeze) override;
    HRESULT STDMETHODCALLTYPE OnMainWindowMoved() override;
    HRESULT STDMETHODCALLTYPE ReopenCamera() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    FakePreview() = default;
    ~FakePreview() override = default;
};

// Installs the fakes as the child window creators and restores the program's own afterwards.
class ChildFakes {
public:
    ChildFakes();
    // The window of the fake made for a row of the window area table, once it exists.
    static HWND Window(int area);
    ~ChildFakes();
    ChildFakes(const ChildFakes&) = delete;
    ChildFakes& operator=(const ChildFakes&) = delete;

private:
    ChildWindowCreators m_previous;
};

} // namespace AppTest
