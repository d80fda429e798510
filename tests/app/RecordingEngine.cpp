/*
 * Stands in for the preview's engines by turning calls into lines of text, without drawing or
 * opening anything. A RecordingEngine method formats its arguments, Log puts the engine's name in
 * front, and EngineCallLog stores the line under a lock, so engines and threads that share a log
 * leave their lines in one order. Some methods also return a result held in a field, wait for an
 * event or send a message, which lets a test play a failure, a hang or a call back into the
 * window. Tests compare these lines as text, so a changed format here breaks their expectations.
 */
#include "tests/app/RecordingEngine.h"

#include <algorithm>
#include <cstdio>

#include "app/CommandCodes.h"

namespace {

// Declared apart from its definition to carry the attribute, which has the compiler check the
// arguments after the first against the format string.
std::string Format(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
std::string Format(const char* format, ...) {
    // A longer text is cut to 511 characters and the terminating null, so a very long path loses
    // its end in the log.
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// %g leaves out trailing zeros: 96.0 and 48.0 give "96,48", while 10.5 stays "10.5".
std::string PointText(float x, float y) {
    return Format("%g,%g", x, y);
}

} // namespace

// Keeps ASCII and puts one question mark for each other wchar_t, so two different names outside
// ASCII can look alike in the log.
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// Two decimals hide rounding noise in the colour's parts: opaque white is always
// "1.00,1.00,1.00,1.00", in the order red, green, blue, alpha.
std::string ColorText(const D2D1_COLOR_F& color) {
    return Format("%.2f,%.2f,%.2f,%.2f", color.r, color.g, color.b, color.a);
}

// Lines come from more than one thread, for instance a widget's resource thread and the test's
// own, hence the lock here and in the methods below.
void EngineCallLog::Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.push_back(line);
}

// Emptying the log and fetching its lines happen under one lock, so a line added meanwhile is
// neither lost nor returned twice.
std::vector<std::string> EngineCallLog::Take() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> lines;
    lines.swap(m_lines);
    return lines;
}

// Returns the lines that `keep` refuses and leaves the others in the log, both in their old order.
// `keep` runs with the lock held and must not use this log, since the mutex cannot be locked twice
// by one thread.
std::vector<std::string> EngineCallLog::TakeUnless(bool (*keep)(const std::string& line)) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> taken, kept;
    for (std::string& line : m_lines)
        (keep(line) ? kept : taken).push_back(std::move(line));
    m_lines.swap(kept);
    return taken;
}

// Returns a copy and leaves the log as it is, so a test can poll it and still take all the lines
// afterwards.
std::vector<std::string> EngineCallLog::Lines() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines;
}

// Compares whole lines: "live.OpenCamera(0,0)" is found, its beginning "live.OpenCamera(" is not.
bool EngineCallLog::Contains(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_lock);
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

// An engine named "live" turns "Undo()" into "live.Undo()".
void RecordingEngine::Log(const std::string& call) {
    m_log->Add(m_name + "." + call);
}

// A missing page colour is written as null, as in "SetActive(0,null,0)". The temporary string
// behind c_str() lives until the whole statement ends, so Format can still read it.
HRESULT RecordingEngine::SetActive(bool active, const D2D1_COLOR_F* pageColor, bool dropPictures) {
    Log(Format("SetActive(%d,%s,%d)", active, pageColor ? ColorText(*pageColor).c_str() : "null", dropPictures));
    return S_OK;
}
HRESULT RecordingEngine::SetCanvasBackground(D2D1_COLOR_F color) {
    Log("SetCanvasBackground(" + ColorText(color) + ")");
    return S_OK;
}
HRESULT RecordingEngine::Redraw() {
    Log("Redraw()");
    return S_OK;
}
HRESULT RecordingEngine::Close() {
    Log("Close()");
    // Signalled before the message below is sent, so a waiting thread learns that the close has
    // begun even while the message is still being handled.
    if (closeStarted)
        SetEvent(closeStarted);
    // SendMessageW returns only when the window has handled the message, so the window gets a
    // command in the middle of this close.
    if (closeSendsTo)
        SendMessageW(closeSendsTo, WM_COMMAND, MAKEWPARAM(144, 15), 1);
    return S_OK;
}
// Copies out the `exported` field, so a test that fills it can recognise the same state in an
// ImportDrawingState line.
HRESULT RecordingEngine::ExportDrawingState(DrawingState* state) {
    Log("ExportDrawingState()");
    *state = exported;
    return S_OK;
}
// Writes the number of points and not the points. Three points of kind 2 with picture a.png, tool
// 1 and a 640 by 480 source give "ImportDrawingState(3,2,a.png,1,640x480)".
HRESULT RecordingEngine::ImportDrawingState(const DrawingState& state, int tool) {
    Log(Format("ImportDrawingState(%d,%d,%s,%d,%dx%d)", static_cast<int>(state.points.size()), state.kind,
               Narrow(state.imagePath).c_str(), tool, state.sourceWidth, state.sourceHeight));
    return S_OK;
}
HRESULT RecordingEngine::OnLButtonDown(float x, float y) {
    Log("OnLButtonDown(" + PointText(x, y) + ")");
    return S_OK;
}
HRESULT RecordingEngine::OnLButtonUp(float x, float y) {
    Log("OnLButtonUp(" + PointText(x, y) + ")");
    return S_OK;
}
HRESULT RecordingEngine::OnMouseMove(float x, float y) {
    Log("OnMouseMove(" + PointText(x, y) + ")");
    return S_OK;
}
HRESULT RecordingEngine::OnMouseEnter(float x, float y) {
    Log("OnMouseEnter(" + PointText(x, y) + ")");
    return S_OK;
}
HRESULT RecordingEngine::OnMouseLeave() {
    Log("OnMouseLeave()");
    return S_OK;
}
HRESULT RecordingEngine::OnChar(WPARAM character, LPARAM flags) {
    Log(Format("OnChar(%u,%ld)", static_cast<unsigned>(character), static_cast<long>(flags)));
    return S_OK;
}
// The key is logged as a decimal number, so VK_DELETE appears as 46. The cast fits the wider
// WPARAM to %u.
HRESULT RecordingEngine::OnKeyDown(WPARAM key) {
    Log(Format("OnKeyDown(%u)", static_cast<unsigned>(key)));
    return S_OK;
}
HRESULT RecordingEngine::OnContextMenu(int screenX, int screenY) {
    Log(Format("OnContextMenu(%d,%d)", screenX, screenY));
    return S_OK;
}
HRESULT RecordingEngine::OnStylusDown(float x, float y, const std::wstring& cursorName) {
    Log("OnStylusDown(" + PointText(x, y) + "," + Narrow(cursorName) + ")");
    return S_OK;
}
HRESULT RecordingEngine::OnStylusPackets(float x, float y, const std::wstring& cursorName) {
    Log("OnStylusPackets(" + PointText(x, y) + "," + Narrow(cursorName) + ")");
    return S_OK;
}
HRESULT RecordingEngine::OnStylusUp(float x, float y, const std::wstring& cursorName) {
    Log("OnStylusUp(" + PointText(x, y) + "," + Narrow(cursorName) + ")");
    return S_OK;
}
HRESULT RecordingEngine::OnTextMenuCommand(int id) {
    Log(Format("OnTextMenuCommand(%d)", id));
    return S_OK;
}
HRESULT RecordingEngine::Rotate(int degrees) {
    Log(Format("Rotate(%d)", degrees));
    return S_OK;
}
HRESULT RecordingEngine::SetZoom(float factor) {
    Log(Format("SetZoom(%g)", factor));
    return S_OK;
}
HRESULT RecordingEngine::ZoomIn(bool pressed) {
    Log(Format("ZoomIn(%d)", pressed));
    return S_OK;
}
HRESULT RecordingEngine::ZoomOut(bool pressed) {
    Log(Format("ZoomOut(%d)", pressed));
    return S_OK;
}
// The colour must not be null here, unlike the page colour of SetActive.
HRESULT RecordingEngine::SetFillColor(const D2D1_COLOR_F* color) {
    Log("SetFillColor(" + ColorText(*color) + ")");
    return S_OK;
}
HRESULT RecordingEngine::SetLineColor(const D2D1_COLOR_F* color) {
    Log("SetLineColor(" + ColorText(*color) + ")");
    return S_OK;
}
HRESULT RecordingEngine::SetStrokeWidth(float width) {
    Log(Format("SetStrokeWidth(%g)", width));
    return S_OK;
}
HRESULT RecordingEngine::Freeze(bool on) {
    Log(Format("Freeze(%d)", on));
    return S_OK;
}
HRESULT RecordingEngine::FlipHorizontal(bool on) {
    Log(Format("FlipHorizontal(%d)", on));
    return S_OK;
}
HRESULT RecordingEngine::FlipVertical(bool on) {
    Log(Format("FlipVertical(%d)", on));
    return S_OK;
}
HRESULT RecordingEngine::ShowWhiteBalancePanel(bool show) {
    Log(Format("ShowWhiteBalancePanel(%d)", show));
    return S_OK;
}
HRESULT RecordingEngine::SetTool(int kind) {
    Log(Format("SetTool(%d)", kind));
    return S_OK;
}
// The colour is written as eight hexadecimal digits with leading zeros, so 0xFF becomes 000000FF.
HRESULT RecordingEngine::SetTextFont(const TextFormatInfo& format) {
    Log(Format("SetTextFont(%s,%g,%d,%08X)", Narrow(format.fontFamilyName).c_str(), format.fontSize,
               format.fontWeight, format.color));
    return S_OK;
}
HRESULT RecordingEngine::SetHoverBorderColor(D2D1_COLOR_F color) {
    Log("SetHoverBorderColor(" + ColorText(color) + ")");
    return S_OK;
}
HRESULT RecordingEngine::SetVideoSize(int width, int height) {
    Log(Format("SetVideoSize(%d,%d)", width, height));
    return S_OK;
}
HRESULT RecordingEngine::EmptyRequest() {
    Log("EmptyRequest()");
    return S_OK;
}
HRESULT RecordingEngine::Undo() {
    Log("Undo()");
    return S_OK;
}
HRESULT RecordingEngine::Redo() {
    Log("Redo()");
    return S_OK;
}
HRESULT RecordingEngine::EraseAll() {
    Log("EraseAll()");
    return S_OK;
}
HRESULT RecordingEngine::CutSelection() {
    Log("CutSelection()");
    return S_OK;
}
HRESULT RecordingEngine::CopySelection() {
    Log("CopySelection()");
    return S_OK;
}
// The line is added before the result is returned, so a snapshot set to fail is still seen in the
// log.
HRESULT RecordingEngine::Snapshot(const std::wstring& folder, int mode) {
    Log(Format("Snapshot(%s,%d)", Narrow(folder).c_str(), mode));
    return snapshotResult;
}
HRESULT RecordingEngine::ImportPictures(const std::wstring& path) {
    Log("ImportPictures(" + Narrow(path) + ")");
    return S_OK;
}
HRESULT RecordingEngine::ExportCanvas(const std::wstring& path) {
    Log("ExportCanvas(" + Narrow(path) + ")");
    return S_OK;
}
HRESULT RecordingEngine::ImportBackground(const std::wstring& path) {
    Log("ImportBackground(" + Narrow(path) + ")");
    return S_OK;
}
HRESULT RecordingEngine::SetBrightness(int permille) {
    Log(Format("SetBrightness(%d)", permille));
    return S_OK;
}
HRESULT RecordingEngine::SetAutoFocus(bool on) {
    Log(Format("SetAutoFocus(%d)", on));
    return S_OK;
}
// A parameter above 0xFFFF is taken for a pointer and logged as "address", since its value would
// differ between runs; 65535 is still written as a number, 65536 is not.
HRESULT RecordingEngine::Notify(int code, LPARAM lParam) {
    Log(Format("Notify(%d,%s)", code, lParam > 0xFFFF ? "address" : std::to_string(lParam).c_str()));
    // The line tells nothing of a tip's content, so the unpacked tip is kept for the test. A later
    // tip replaces it.
    if (code == EngineNotification::ShowTip)
        lastTip = EngineNotification::Unpack<EngineNotification::ShowTip>(lParam);
    return S_OK;
}
// A BOOL is logged with its own value, so 2 would appear as 2, whereas the bool parameters
// elsewhere appear as 0 or 1.
void RecordingEngine::SetFullScreen(BOOL fullScreen) {
    Log(Format("SetFullScreen(%d)", fullScreen));
}
void RecordingEngine::SetCameraOpen(bool open) {
    Log(Format("SetCameraOpen(%d)", open));
}
void RecordingEngine::ClearFreeze() {
    Log("ClearFreeze()");
}
// Logs before it waits, so a test can see that the open has begun while it still hangs. Without an
// event it returns at once; with one it waits 30 seconds at most and then returns the same result,
// signalled or not.
HRESULT RecordingEngine::OpenCamera(int videoIndex, int audioIndex) {
    Log(Format("OpenCamera(%d,%d)", videoIndex, audioIndex));
    if (openCameraGoOn)
        WaitForSingleObject(openCameraGoOn, 30000);
    return openCameraResult;
}
HRESULT RecordingEngine::SetPowerLineFrequency(int value) {
    Log(Format("SetPowerLineFrequency(%d)", value));
    return S_OK;
}
// As with Snapshot, the result comes from a field and the line is written whether it is a success
// or a failure.
HRESULT RecordingEngine::StartRecord(const std::wstring& folder, int quality) {
    Log(Format("StartRecord(%s,%d)", Narrow(folder).c_str(), quality));
    return startRecordResult;
}
HRESULT RecordingEngine::StopRecord() {
    Log("StopRecord()");
    return S_OK;
}
HRESULT RecordingEngine::OpenAudioDevice(int index, int mode) {
    Log(Format("OpenAudioDevice(%d,%d)", index, mode));
    return S_OK;
}
HRESULT RecordingEngine::CloseAudioDevice() {
    Log("CloseAudioDevice()");
    return S_OK;
}
HRESULT RecordingEngine::ReleaseReaderCallbacks() {
    Log("ReleaseReaderCallbacks()");
    return S_OK;
}
HRESULT RecordingEngine::Open(const std::wstring& path) {
    Log("Open(" + Narrow(path) + ")");
    return openResult;
}
HRESULT RecordingEngine::Play() {
    Log("Play()");
    return S_OK;
}
HRESULT RecordingEngine::Pause() {
    Log("Pause()");
    return S_OK;
}
HRESULT RecordingEngine::Stop() {
    Log("Stop()");
    return S_OK;
}
// On Windows a long has 32 bits, so a position beyond that range would be logged without its upper
// bits.
HRESULT RecordingEngine::Seek(int phase, LPARAM position) {
    Log(Format("Seek(%d,%ld)", phase, static_cast<long>(position)));
    return S_OK;
}
HRESULT RecordingEngine::SetVolume(LPARAM volume) {
    Log(Format("SetVolume(%ld)", static_cast<long>(volume)));
    return S_OK;
}
