/*
 * A test creates a handler with Make, sets the answers it needs, lets messages reach it and then
 * compares the two logs: typed calls as text and raw message numbers. Answers must be set before
 * the call they are meant for. Nothing here locks, so logs and answers should not be used from two
 * threads at once.
 */
#pragma once
// A window message handler that records every typed call it receives ("OnLeftButtonUp(10,20)")
// and answers each with a result chosen per operation (E_NOTIMPL unless set).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/DialogMessageHandler.h"
#include "foundation/SharedObject.h"

namespace TestSupport {

// Lifetime goes by reference count: constructor and destructor are protected, so a test cannot
// place one on the stack or delete it, and gets one through Make.
class RecordingHandler : public Vesko::WindowApiHelpers::DialogMessageHandler {
public:
    using Interfaces = InterfaceList<Vesko::WindowApiHelpers::IWindowMessageHandler>;

    // Creates one; `out` receives the only reference.
    static HRESULT Make(RecordingHandler** out);

    // The name must match the method's exactly, without arguments; a misspelt one leaves the call
    // answering E_NOTIMPL. A second answer for the same name replaces the first.
    void Answer(const std::string& operation, HRESULT hr) { m_answers[operation] = hr; }
    // Refers to the live log, which grows with further calls and is emptied by Clear; copy it to
    // keep a snapshot.
    const std::vector<std::string>& Calls() const { return m_calls; }
    const std::vector<UINT>& Messages() const { return m_messages; }
    // Empties only the logs: answers, afterMessage and destroyedFlag stay as set.
    void Clear() {
        m_calls.clear();
        m_messages.clear();
    }
    // Called after each OnMessageReceived returns (message, handler's HRESULT).
    std::function<void(UINT, HRESULT)> afterMessage;
    // Set to true by the destructor.
    bool* destroyedFlag = nullptr;

    using WindowMessageHandler::DispatchGesture;

    // Unlike the typed overrides below, this one passes the call on to the base class and returns
    // its result.
    HRESULT STDMETHODCALLTYPE OnMessageReceived(Vesko::WindowApiHelpers::IWindow* window, UINT message, WPARAM wParam,
                                                LPARAM lParam, LRESULT* result) override;
    // From here down the overrides replace the base class's behaviour: they record and answer, and
    // do not call it.
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnRightButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnRightButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnPointerDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnPointerUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonDoubleClick(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseWheel(D2D1_POINT_2F point, short delta, UINT keys) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnRender() override;
    HRESULT STDMETHODCALLTYPE OnSize(UINT width, UINT height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;
    HRESULT STDMETHODCALLTYPE OnClose() override;
    HRESULT STDMETHODCALLTYPE OnSetCursor() override;
    HRESULT STDMETHODCALLTYPE OnKeyDown(UINT virtualKey) override;
    HRESULT STDMETHODCALLTYPE OnAppCommandBrowserBackward() override;
    HRESULT STDMETHODCALLTYPE OnAppCommandBrowserForward() override;
    HRESULT STDMETHODCALLTYPE OnPan(D2D1_POINT_2F point, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE OnZoom(float factor) override;
    HRESULT STDMETHODCALLTYPE OnGetMinMaxInfo(MINMAXINFO* info) override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE OnInitDialog(WPARAM wParam) override;

protected:
    RecordingHandler() = default;
    ~RecordingHandler() override;

private:
    // Appends "operation(args)" to m_calls and returns the answer set for the operation.
    HRESULT Record(const std::string& operation, const std::string& args);

    // A missing entry means E_NOTIMPL, which differs from a stored S_OK.
    std::map<std::string, HRESULT> m_answers;
    std::vector<std::string> m_calls;
    // Kept apart from m_calls, so the order between a message and a typed call cannot be read from
    // the logs.
    std::vector<UINT> m_messages;
};

} // namespace TestSupport
