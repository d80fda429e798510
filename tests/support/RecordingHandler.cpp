/*
 * Turns each typed call into a line of text and a preset answer. The typed overrides all funnel
 * into Record, which logs the call and looks up its result, while OnMessageReceived logs the raw
 * message number and leaves the handling to the base class.
 */
#include "tests/support/RecordingHandler.h"

#include <cstdio>

namespace TestSupport {

namespace {
// %g drops trailing zeros, so (10, 20.5) becomes "10,20.5"; it keeps six significant digits.
std::string Point(D2D1_POINT_2F p) {
    char text[64];
    std::snprintf(text, sizeof(text), "%g,%g", p.x, p.y);
    return text;
}
} // namespace

HRESULT RecordingHandler::Make(RecordingHandler** out) {
    Vesko::WindowApiHelpers::IWindowMessageHandler* handler = nullptr;
    // Create hands back the interface, so the pointer is cast down to the class afterwards, with
    // no reference added.
    HRESULT hr = SharedObject<RecordingHandler>::Create(&handler);
    *out = static_cast<RecordingHandler*>(handler);
    return hr;
}

// The flag belongs to the test and must outlive the handler.
RecordingHandler::~RecordingHandler() {
    if (destroyedFlag)
        *destroyedFlag = true;
}

// Answers are looked up by the bare operation name, so one set for "OnSize" serves both
// "OnSize(640,480)" and "OnSize(0,0)". The call is logged whatever the answer.
HRESULT RecordingHandler::Record(const std::string& operation, const std::string& args) {
    m_calls.push_back(operation + "(" + args + ")");
    // Uses find because operator[] would insert a zero for an unknown name, which is S_OK rather
    // than E_NOTIMPL.
    auto answer = m_answers.find(operation);
    return answer == m_answers.end() ? E_NOTIMPL : answer->second;
}

HRESULT RecordingHandler::OnMessageReceived(Vesko::WindowApiHelpers::IWindow* window, UINT message, WPARAM wParam,
                                            LPARAM lParam, LRESULT* result) {
    // Logged before the base class runs, so a message arriving during the handling of another is
    // listed after it.
    m_messages.push_back(message);
    HRESULT hr = DialogMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
    if (afterMessage)
        afterMessage(message, hr);
    return hr;
}

HRESULT RecordingHandler::OnLeftButtonDown(D2D1_POINT_2F p) {
    return Record("OnLeftButtonDown", Point(p));
}
HRESULT RecordingHandler::OnLeftButtonUp(D2D1_POINT_2F p) {
    return Record("OnLeftButtonUp", Point(p));
}
HRESULT RecordingHandler::OnRightButtonDown(D2D1_POINT_2F p) {
    return Record("OnRightButtonDown", Point(p));
}
HRESULT RecordingHandler::OnRightButtonUp(D2D1_POINT_2F p) {
    return Record("OnRightButtonUp", Point(p));
}
HRESULT RecordingHandler::OnPointerDown(D2D1_POINT_2F p) {
    return Record("OnPointerDown", Point(p));
}
HRESULT RecordingHandler::OnPointerUp(D2D1_POINT_2F p) {
    return Record("OnPointerUp", Point(p));
}
HRESULT RecordingHandler::OnLeftButtonDoubleClick(D2D1_POINT_2F p) {
    return Record("OnLeftButtonDoubleClick", Point(p));
}
HRESULT RecordingHandler::OnMouseMove(D2D1_POINT_2F p) {
    return Record("OnMouseMove", Point(p));
}
HRESULT RecordingHandler::OnMouseWheel(D2D1_POINT_2F p, short delta, UINT keys) {
    // A wheel step back at (10,20) with no keys reads "OnMouseWheel(10,20,-120,0)".
    return Record("OnMouseWheel", Point(p) + "," + std::to_string(delta) + "," + std::to_string(keys));
}
HRESULT RecordingHandler::OnMouseEnter(D2D1_POINT_2F p) {
    return Record("OnMouseEnter", Point(p));
}
HRESULT RecordingHandler::OnMouseLeave() {
    // Calls without arguments still get their parentheses: "OnMouseLeave()".
    return Record("OnMouseLeave", "");
}
HRESULT RecordingHandler::OnWindowPositionChanged() {
    return Record("OnWindowPositionChanged", "");
}
HRESULT RecordingHandler::OnEraseBackground() {
    return Record("OnEraseBackground", "");
}
HRESULT RecordingHandler::OnRender() {
    return Record("OnRender", "");
}
HRESULT RecordingHandler::OnSize(UINT w, UINT h) {
    return Record("OnSize", std::to_string(w) + "," + std::to_string(h));
}
HRESULT RecordingHandler::OnCreate() {
    return Record("OnCreate", "");
}
HRESULT RecordingHandler::OnDestroy() {
    return Record("OnDestroy", "");
}
HRESULT RecordingHandler::OnClose() {
    return Record("OnClose", "");
}
HRESULT RecordingHandler::OnSetCursor() {
    return Record("OnSetCursor", "");
}
HRESULT RecordingHandler::OnKeyDown(UINT key) {
    return Record("OnKeyDown", std::to_string(key));
}
HRESULT RecordingHandler::OnAppCommandBrowserBackward() {
    return Record("OnAppCommandBrowserBackward", "");
}
HRESULT RecordingHandler::OnAppCommandBrowserForward() {
    return Record("OnAppCommandBrowserForward", "");
}
HRESULT RecordingHandler::OnPan(D2D1_POINT_2F p, DWORD flags) {
    return Record("OnPan", Point(p) + "," + std::to_string(flags));
}
HRESULT RecordingHandler::OnZoom(float factor) {
    char text[32];
    // Fixed at three decimals so that float noise stays out of the text: 1.25 gives "1.250".
    std::snprintf(text, sizeof(text), "%.3f", factor);
    return Record("OnZoom", text);
}
HRESULT RecordingHandler::OnGetMinMaxInfo(MINMAXINFO* info) {
    // Records only whether a structure came; its contents are neither read nor changed.
    return Record("OnGetMinMaxInfo", info ? "info" : "null");
}
HRESULT RecordingHandler::OnCommand(WPARAM w, LPARAM l) {
    // The casts give to_string one exact type in 32-bit and 64-bit builds alike, and keep lParam
    // signed: -1 is recorded as "-1".
    return Record("OnCommand",
                  std::to_string(static_cast<unsigned long long>(w)) + "," + std::to_string(static_cast<long long>(l)));
}
// The parameter is not recorded, so the text is "OnInitDialog()".
HRESULT RecordingHandler::OnInitDialog(WPARAM) {
    return Record("OnInitDialog", "");
}

} // namespace TestSupport
