/*
 * Stands in for an embedded web browser control, so that a host's OLE embedding code can be run
 * without a real one. Create hands the host the browser object of the fake constructed last; the
 * host then sets a site, activates in place, navigates and advises an event sink. Both COM objects
 * here write what the host does into the owning FakeBrowserControl, which keeps the shared state:
 * site, window, sink, document and counts. Nothing loads or fires by itself: events reach the host
 * when Fire or FireDocumentComplete is called, which needs an advised sink.
 */
#include "tests/support/FakeBrowserControl.h"

#include <exdispid.h>
#include <olectl.h>

#include "tests/support/OwnedComObject.h"

namespace TestSupport {

namespace {

// Create has the fixed parameters of OleCreate and no room for a fake, so the fake to use is found
// here. The constructor sets it and the destructor clears it.
FakeBrowserControl* g_latest = nullptr;

} // namespace

// The control itself: the OLE object, its in-place object, the browser and the container of
// its event connection point. Every interface not needed by a host returns E_NOTIMPL.
class FakeBrowserControl::Object
    : public OwnedDispatchObject<IOleObject, IOleInPlaceObject, IWebBrowser2, IConnectionPointContainer> {
public:
    // The base gets the address of the owner's counter, the same one EventPoint passes, so both
    // objects share one count.
    explicit Object(FakeBrowserControl* owner) : OwnedDispatchObject(&owner->m_references), m_owner(owner) {}

    // Each interface base has its own vtable pointer, so every answer must be cast to the matching
    // base. IUnknown is answered through IOleObject each time, because COM compares IUnknown
    // pointers to tell whether two interfaces belong to one object.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleObject))
            *out = static_cast<IOleObject*>(this);
        else if (IsEqualIID(iid, IID_IOleInPlaceObject) || IsEqualIID(iid, IID_IOleWindow))
            *out = static_cast<IOleInPlaceObject*>(this);
        else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IWebBrowser) ||
                 IsEqualIID(iid, IID_IWebBrowserApp) || IsEqualIID(iid, IID_IWebBrowser2))
            *out = static_cast<IWebBrowser2*>(this);
        else if (IsEqualIID(iid, IID_IConnectionPointContainer))
            *out = static_cast<IConnectionPointContainer*>(this);
        else
            return E_NOINTERFACE;
        // Reached only when an interface matched; an unknown one has already returned with a null
        // result and an unchanged count.
        AddRef();
        return S_OK;
    }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        // Null is stored like any other site. DoVerb then depends on the site passed with the
        // verb, and InPlaceDeactivate has nobody to notify.
        m_owner->site = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
        if (!site)
            return E_POINTER;
        *site = m_owner->site;
        // The caller receives a reference of its own to release. With no site set, the result is
        // S_OK and a null pointer.
        if (*site)
            (*site)->AddRef();
        return S_OK;
    }
    // In-place activation as the control does it: asks the site, makes its window in the
    // parent and tells the site it is active.
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND parent,
                                     LPCRECT) override {
        // Recorded before any check, so that a refused or failed activation still shows which verb
        // and parent the host used.
        m_owner->activationVerb = verb;
        m_owner->activationParent = parent;
        if (m_owner->refuseActivation)
            return E_FAIL;
        // Other verbs, such as OLEIVERB_SHOW, succeed but make no window and do not call the site.
        if (verb != OLEIVERB_INPLACEACTIVATE)
            return S_OK;
        // A site passed with the verb takes precedence over the one from SetClientSite, and is
        // used for this call only.
        IOleClientSite* clientSite = activeSite ? activeSite : m_owner->site;
        IOleInPlaceSite* inPlaceSite = nullptr;
        // Having no site at all and having one without IOleInPlaceSite give the same error.
        if (!clientSite ||
            FAILED(clientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite))))
            return E_NOINTERFACE;
        // Compared with S_OK and not tested with SUCCEEDED, because a site declines with S_FALSE,
        // which is a success code. In that case no window is made and S_FALSE goes back to the
        // host.
        HRESULT hr = inPlaceSite->CanInPlaceActivate();
        // A window left from an earlier activation is kept, even if the parent now differs. A
        // WS_CHILD window cannot be created without a parent, so a null parent ends in E_FAIL
        // below.
        if (hr == S_OK && !m_owner->window)
            m_owner->window =
                CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
        // The site is told only once the window exists, so it can already ask for it with
        // GetWindow. If the site returns a failure here, that is the result, and the window stays
        // until Close, InPlaceDeactivate or the destructor.
        if (hr == S_OK)
            hr = m_owner->window ? inPlaceSite->OnInPlaceActivate() : E_FAIL;
        inPlaceSite->Release();
        return hr;
    }
    // The save option is ignored. Each call is counted, even without a window, so a host closing
    // twice shows as 2. The site and the event sink are left as they are.
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        ++m_owner->closes;
        DestroyOwnWindow();
        return S_OK;
    }
    // The aspect is ignored; only the last size is kept, and the window is not resized.
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL* size) override {
        if (!size)
            return E_POINTER;
        m_owner->extent = *size;
        return S_OK;
    }
    // IOleObject
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, WINBOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
    // IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window)
            return E_POINTER;
        *window = m_owner->window;
        // Before activation and after Close or InPlaceDeactivate there is no window: the host gets
        // a null handle and E_FAIL.
        return m_owner->window ? S_OK : E_FAIL;
    }
    // The window goes first, so a site that calls GetWindow from OnInPlaceDeactivate already gets
    // E_FAIL. The notice goes to the stored site, not to one passed only to DoVerb, and is sent
    // even if no window existed.
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        DestroyOwnWindow();
        IOleInPlaceSite* inPlaceSite = nullptr;
        if (m_owner->site &&
            SUCCEEDED(m_owner->site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite)))) {
            inPlaceSite->OnInPlaceDeactivate();
            inPlaceSite->Release();
        }
        return S_OK;
    }
    // Records the position without moving the window and ignores the clip rectangle. The call
    // count tells a repeated identical rectangle from no call.
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override {
        if (!position)
            return E_POINTER;
        m_owner->objectRect = *position;
        ++m_owner->objectRectCalls;
        return S_OK;
    }
    // IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
    // IOleWindow
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(WINBOOL) override { return E_NOTIMPL; }
    // IWebBrowser2 and its bases
    HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT*, VARIANT*, VARIANT*) override {
        // Navigation is only noted, in call order. No event follows until FireDocumentComplete is
        // called, which reports the last URL noted here.
        Navigation navigation;
        // A null BSTR stands for an empty string in COM, and a std::wstring cannot be assigned
        // from a null pointer.
        navigation.url = url ? url : L"";
        if (flags) {
            navigation.flagsType = flags->vt;
            // The value is read only if the variant says it holds a VT_I4. For example, VT_I4 with
            // 4 records flags 4, while VT_UI4 with 4 records flags 0 and keeps VT_UI4 in
            // flagsType.
            navigation.flags = flags->vt == VT_I4 ? flags->lVal : 0;
        }
        m_owner->navigations.push_back(navigation);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** document) override {
        if (!document)
            return E_POINTER;
        *document = m_owner->m_document;
        // The caller owns the added reference. Before SetDocument has given a document, the answer
        // is S_OK with null.
        if (*document)
            (*document)->AddRef();
        return S_OK;
    }
    // IWebBrowser
    HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoHome() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoSearch() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Refresh() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Refresh2(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Application(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Parent(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Container(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TopLevelContainer(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Type(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Left(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Left(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Top(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Top(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Width(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Width(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Height(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Height(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_LocationName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL*) override { return E_NOTIMPL; }
    // IWebBrowserApp
    HRESULT STDMETHODCALLTYPE Quit() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClientToWindow(int*, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PutProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetProperty(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Path(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusText(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_StatusText(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ToolBar(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ToolBar(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FullScreen(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL) override { return E_NOTIMPL; }
    // IWebBrowser2
    HRESULT STDMETHODCALLTYPE Navigate2(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryStatusWB(OLECMDID, OLECMDF*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Offline(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Offline(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RegisterAsBrowser(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RegisterAsBrowser(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RegisterAsDropTarget(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RegisterAsDropTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TheaterMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_TheaterMode(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AddressBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AddressBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Resizable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Resizable(VARIANT_BOOL) override { return E_NOTIMPL; }
    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }

private:
    // Clearing the handle makes a repeated call harmless, as when Close follows InPlaceDeactivate,
    // and lets a later DoVerb make a new window. DestroyWindow works only on the thread that
    // created the window.
    void DestroyOwnWindow() {
        if (m_owner->window)
            DestroyWindow(m_owner->window);
        m_owner->window = nullptr;
    }

    // Points back to the fake that holds this object in m_object, so the pointer is good only as
    // long as that fake lives.
    FakeBrowserControl* m_owner;
};

// The connection point of DWebBrowserEvents2: one sink at a time, held while advised.
class FakeBrowserControl::EventPoint : public OwnedComObject<IConnectionPoint> {
public:
    explicit EventPoint(FakeBrowserControl* owner) : OwnedComObject(&owner->m_references), m_owner(owner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IConnectionPoint))
            return E_NOINTERFACE;
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        if (!sink || !cookie)
            return E_POINTER;
        // A second Advise is refused until Unadvise has been called, so a host that connects twice
        // gets an error.
        if (m_owner->sink)
            return CONNECT_E_ADVISELIMIT;
        // DWebBrowserEvents2 is a dispinterface, called through IDispatch::Invoke, so either
        // answer can be used as an IDispatch. The second query serves sinks that answer only to
        // IDispatch.
        IDispatch* dispatch = nullptr;
        if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&dispatch))) &&
            FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
            return CONNECT_E_CANNOTCONNECT;
        // QueryInterface already added the reference that is kept here; Unadvise or the fake's
        // destructor releases it.
        m_owner->sink = dispatch;
        // Counts successful connections over the fake's life; Unadvise does not lower it.
        ++m_owner->advises;
        *cookie = kCookie;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        // A wrong cookie, or a second Unadvise with the right one, changes nothing and returns
        // CONNECT_E_NOCONNECTION.
        if (cookie != kCookie || !m_owner->sink)
            return CONNECT_E_NOCONNECTION;
        m_owner->sink->Release();
        m_owner->sink = nullptr;
        return S_OK;
    }
    // IConnectionPoint
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

private:
    // One fixed value is enough for a single connection. It is not zero, so a host can use zero to
    // mean that it is not connected.
    static constexpr DWORD kCookie = 1;
    FakeBrowserControl* m_owner;
};

// Defined after EventPoint because converting to IConnectionPoint and calling AddRef need the
// complete class. Only the DWebBrowserEvents2 events are offered, and each call returns the same
// connection point.
HRESULT FakeBrowserControl::Object::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (!IsEqualIID(iid, DIID_DWebBrowserEvents2))
        return CONNECT_E_NOCONNECTION;
    *point = m_owner->m_eventPoint.get();
    (*point)->AddRef();
    return S_OK;
}

// Each new fake takes over from the one before as the target of Create, so construct the fake
// before the host creates its control.
FakeBrowserControl::FakeBrowserControl() : m_object(new Object(this)), m_eventPoint(new EventPoint(this)) {
    g_latest = this;
}

// Cleans up what the host left behind: a window never closed and a sink never unadvised. An older
// fake's end leaves a newer one in place, but after the newest ends Create fails with
// E_UNEXPECTED, even if an older one still lives.
FakeBrowserControl::~FakeBrowserControl() {
    if (window)
        DestroyWindow(window);
    if (sink)
        sink->Release();
    SetDocument(nullptr);
    if (g_latest == this)
        g_latest = nullptr;
}

// Makes no new object: each call returns another reference to the latest fake's browser object.
// The client site argument is ignored, so the host has to call SetClientSite itself.
HRESULT WINAPI FakeBrowserControl::Create(REFCLSID clsid, REFIID iid, DWORD, LPFORMATETC, LPOLECLIENTSITE, LPSTORAGE,
                                          LPVOID* out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!g_latest)
        return E_UNEXPECTED;
    // Noted before the query, so the class is known even when the requested interface is not
    // supported.
    g_latest->createdClass = clsid;
    return g_latest->m_object->QueryInterface(iid, out);
}

void FakeBrowserControl::SetDocument(IDispatch* document) {
    // The new reference is taken before the old one is released, so setting the same document
    // again cannot destroy it in between. Null just drops the current document.
    if (document)
        document->AddRef();
    if (m_document)
        m_document->Release();
    m_document = document;
}

HRESULT FakeBrowserControl::Fire(DISPID dispid, REFIID iid) {
    // Without an advised sink there is nobody to call, and the error lets a test notice that.
    // Otherwise the sink's own result is returned.
    if (!sink)
        return E_UNEXPECTED;
    // The event carries no arguments, whichever dispid is given.
    DISPPARAMS params = {nullptr, nullptr, 0, 0};
    return sink->Invoke(dispid, iid, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

HRESULT FakeBrowserControl::FireDocumentComplete(bool withFrame, REFIID iid) {
    if (!sink)
        return E_UNEXPECTED;
    // The URL comes by reference, as the control passes it; arguments are in reverse order.
    VARIANT url;
    VariantInit(&url);
    url.vt = VT_BSTR;
    // Uses the URL of the last Navigate, or an empty string if there was none.
    url.bstrVal = SysAllocString(navigations.empty() ? L"" : navigations.back().url.c_str());
    VARIANT args[2];
    VariantInit(&args[0]);
    // A reference to a variant that holds the string, not the string itself, so the sink must
    // follow pvarVal to reach it. Being last in the event's signature, the URL is args[0].
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &url;
    VariantInit(&args[1]);
    args[1].vt = VT_DISPATCH;
    // The event's first argument comes last in the array. It is the browser object itself, or a
    // null pointer still typed VT_DISPATCH when withFrame is false. The cast picks one of the
    // object's bases, and the pointer is lent for the call without an AddRef.
    args[1].pdispVal = withFrame ? static_cast<IWebBrowser2*>(m_object.get()) : nullptr;
    DISPPARAMS params = {args, nullptr, 2, 0};
    const HRESULT hr = sink->Invoke(DISPID_DOCUMENTCOMPLETE, iid, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                    nullptr, nullptr, nullptr);
    // Frees the string once the sink has returned. The two arguments are not cleared, because one
    // only refers to url and the other holds a borrowed pointer that VariantClear would release.
    VariantClear(&url);
    return hr;
}

// One number for the browser object and its connection point together, so it cannot tell which of
// the two is still referenced.
LONG FakeBrowserControl::References() const {
    return m_references;
}

} // namespace TestSupport
