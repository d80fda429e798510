/*
 * Stands in for the main window's children: fake bars and a fake preview that write the calls they
 * receive as text lines into one shared journal. ChildFakes swaps its creators in for the
 * program's own, and those creators note each child they make in g_made, where Window later finds
 * its handle. A ChildFakes object therefore has to exist before the application creates its
 * windows, and its destructor puts the previous creators back.
 */
#include "tests/app/application/FakeChildren.h"

#include <cstdarg>
#include <cstdio>

using namespace Vesko::WindowApiHelpers;

namespace AppTest {

namespace {

std::string Format(const char* format, ...) {
    char buffer[256];
    // vsnprintf stops at the buffer's size and still terminates the text, so a line longer than
    // 255 characters is cut, not overrun.
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Splits wParam into its low and high words: for "top" with wParam 0x00010005 and lParam 0 the
// line is "top<-5:1:0".
std::string CommandLine(const std::string& name, WPARAM wParam, LPARAM lParam) {
    return Format("%s<-%u:%u:%lld", name.c_str(), LOWORD(wParam), HIWORD(wParam), static_cast<long long>(lParam));
}

// A null colour is a distinct argument and is logged as "null"; red 1, green 0.5, blue 0, alpha 1
// gives "1.00,0.50,0.00,1.00".
std::string ColorText(const D2D1_COLOR_F* color) {
    if (!color)
        return "null";
    return Format("%.2f,%.2f,%.2f,%.2f", color->r, color->g, color->b, color->a);
}

// The child last made for each area, as a plain pointer that takes no reference. An entry is null
// until its creator has succeeded.
Vesko::WindowApiHelpers::WindowMessageHandler* g_made[AreaCount] = {};

// Indexed by area number, so the order must match the bars' area constants. The preview has no
// entry; its creator does not read this table.
const char* const kBarNames[] = {"top", "bottom", "bottomright", "left", "right", "fullview"};

// A creator receives nothing but the out pointer, so the area is a template argument and each bar
// gets its own function. The cast goes down in two steps, from the interface to the common handler
// class and then to the fake.
template <int Area> HRESULT MakeBar(IWindowMessageHandler** out) {
    HRESULT hr = SharedObject<FakeBar>::Create(out);
    if (SUCCEEDED(hr)) {
        auto* bar = static_cast<FakeBar*>(static_cast<WindowMessageHandler*>(*out));
        bar->SetName(kBarNames[Area]);
        g_made[Area] = bar;
    }
    return hr;
}

HRESULT MakePreview(IWindowMessageHandler** out) {
    HRESULT hr = SharedObject<FakePreview>::Create(out);
    if (SUCCEEDED(hr))
        g_made[AreaPreview] = static_cast<FakePreview*>(static_cast<WindowMessageHandler*>(*out));
    return hr;
}

} // namespace

std::vector<std::string>& Journal() {
    // Built on first use and shared by the whole process; callers get a reference and can clear it
    // in place.
    static std::vector<std::string> journal;
    return journal;
}

HRESULT FakeBar::SetMode(int mode) {
    Journal().push_back(Format("%s.SetMode(%d)", m_name.c_str(), mode));
    return S_OK;
}

HRESULT FakeBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    Journal().push_back(CommandLine(m_name, wParam, lParam));
    return S_OK;
}

// What ConfirmLeaveMode returns; a test sets it to choose the answer. It is static, so the
// ChildFakes constructor resets it to 0, which equals S_OK, to keep one test's choice out of the
// next.
int FakePreview::confirmAnswer = 0;

HRESULT FakePreview::ShowSettingsDialog() {
    Journal().push_back("preview.ShowSettingsDialog()");
    return S_OK;
}
HRESULT FakePreview::StartRecording() {
    Journal().push_back("preview.StartRecording()");
    return S_OK;
}
HRESULT FakePreview::StopRecording() {
    Journal().push_back("preview.StopRecording()");
    return S_OK;
}
HRESULT FakePreview::SetRotation(int angle) {
    Journal().push_back(Format("preview.SetRotation(%d)", angle));
    return S_OK;
}
HRESULT FakePreview::SetZoom(float factor) {
    Journal().push_back(Format("preview.SetZoom(%.2f)", factor));
    return S_OK;
}
HRESULT FakePreview::SetFillColor(const D2D1_COLOR_F* color) {
    Journal().push_back("preview.SetFillColor(" + ColorText(color) + ")");
    return S_OK;
}
HRESULT FakePreview::SetLineColor(const D2D1_COLOR_F* color) {
    Journal().push_back("preview.SetLineColor(" + ColorText(color) + ")");
    return S_OK;
}
HRESULT FakePreview::SetStrokeWidth(float width) {
    Journal().push_back(Format("preview.SetStrokeWidth(%.2f)", width));
    return S_OK;
}
HRESULT FakePreview::ConfirmLeaveMode(int mode) {
    Journal().push_back(Format("preview.ConfirmLeaveMode(%d)", mode));
    return confirmAnswer;
}
HRESULT FakePreview::SwitchMode(int mode) {
    Journal().push_back(Format("preview.SwitchMode(%d)", mode));
    return S_OK;
}
HRESULT FakePreview::SetFreeze(BOOL freeze) {
    Journal().push_back(Format("preview.SetFreeze(%d)", freeze));
    return S_OK;
}
HRESULT FakePreview::OnMainWindowMoved() {
    return S_OK; // every move of the main window: not journalled
}
HRESULT FakePreview::ReopenCamera() {
    Journal().push_back("preview.ReopenCamera()");
    return S_OK;
}
HRESULT FakePreview::OnCommand(WPARAM wParam, LPARAM lParam) {
    Journal().push_back(CommandLine("preview", wParam, lParam));
    return S_OK;
}

ChildFakes::ChildFakes() {
    ChildWindowCreators fakes = {};
    fakes.create[AreaTopBar] = &MakeBar<AreaTopBar>;
    fakes.create[AreaBottomBar] = &MakeBar<AreaBottomBar>;
    fakes.create[AreaBottomRightBar] = &MakeBar<AreaBottomRightBar>;
    fakes.create[AreaLeftBar] = &MakeBar<AreaLeftBar>;
    fakes.create[AreaRightBar] = &MakeBar<AreaRightBar>;
    fakes.create[AreaFullScreen] = &MakeBar<AreaFullScreen>;
    fakes.create[AreaPreview] = &MakePreview;
    // Children noted under an earlier ChildFakes must not be found through Window.
    for (auto& made : g_made)
        made = nullptr;
    // The replaced set is kept for the destructor to restore.
    m_previous = ReplaceChildWindowCreators(fakes);
    Journal().clear();
    FakePreview::confirmAnswer = 0;
}

// Returns null for an area out of range, a child not yet made, or one that yields no window.
HWND ChildFakes::Window(int area) {
    if (area < 0 || area >= AreaCount || !g_made[area])
        return nullptr;
    ComPointer<IWindow> window;
    HWND handle = nullptr;
    if (SUCCEEDED(g_made[area]->GetWindow(window.ReleaseAndGetAddressOf())) && window)
        window->GetWindowHandle(&handle);
    return handle;
}

ChildFakes::~ChildFakes() {
    // Forgets the children without releasing them, as no reference was taken here.
    for (auto& made : g_made)
        made = nullptr;
    ReplaceChildWindowCreators(m_previous);
}

} // namespace AppTest
