#pragma once
// FakeBrowserControl: a stand-in for the system web browser control, for hosts that make the
// control through a creator seam (the about box's browser host). Like the control, it is an OLE
// object that activates in place in the window it is given (showing a child window of its own
// there), answers as IWebBrowser2 and reports its events to the sink advised on its
// DWebBrowserEvents2 connection point; its document is the one the test gives it. It records
// what the host asked of it. User-interface thread only; the objects only count references and
// live as long as this one.

#include <windows.h>

#include <exdisp.h>
#include <ocidl.h>
#include <ole2.h>

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

class FakeBrowserControl {
public:
    struct Navigation {
        std::wstring url;
        VARTYPE flagsType = VT_EMPTY;
        LONG flags = 0;
    };

    FakeBrowserControl();
    ~FakeBrowserControl();
    FakeBrowserControl(const FakeBrowserControl&) = delete;
    FakeBrowserControl& operator=(const FakeBrowserControl&) = delete;

    // A creator with the signature of OleCreate that hands out the control made last (which
    // must still exist) as the interface asked for, and records the class asked for.
    static HRESULT WINAPI Create(REFCLSID clsid, REFIID iid, DWORD render, LPFORMATETC format, LPOLECLIENTSITE site,
                                 LPSTORAGE storage, LPVOID* out);

    // What get_Document hands out (null: no document).
    void SetDocument(IDispatch* document);

    // Sends an event to the advised sink as the control does, through IDispatch::Invoke with
    // `iid` (IID_NULL for the control's own calls) and no arguments; the sink's answer.
    HRESULT Fire(DISPID dispid, REFIID iid = IID_NULL);
    // DocumentComplete, with the URL of the last navigation, for the top frame (the control
    // itself) or, with `withFrame` false, a null frame dispatch.
    HRESULT FireDocumentComplete(bool withFrame = true, REFIID iid = IID_NULL);

    // DoVerb fails (E_FAIL) after recording the verb, as a control that cannot be activated.
    bool refuseActivation = false;

    // --- what the host did ------------------------------------------------------------------
    CLSID createdClass = CLSID_NULL;
    IOleClientSite* site = nullptr; // the client site set last (null once cleared)
    LONG activationVerb = 0;        // the verb of the last DoVerb
    HWND activationParent = nullptr;
    HWND window = nullptr; // the control's own window while it is active in place
    SIZEL extent = {};     // the last SetExtent
    RECT objectRect = {};  // the last SetObjectRects (position)
    int objectRectCalls = 0;
    std::vector<Navigation> navigations;
    IDispatch* sink = nullptr; // advised and not yet unadvised
    int advises = 0;
    int closes = 0;
    // References to any of the control's interfaces handed out and not yet released.
    LONG References() const;

private:
    class Object;
    class EventPoint;
    std::unique_ptr<Object> m_object;
    std::unique_ptr<EventPoint> m_eventPoint;
    IDispatch* m_document = nullptr;
    LONG m_references = 0;
    friend class Object;
    friend class EventPoint;
};

} // namespace TestSupport
