/*
 * Hosts the system's web browser control inside a window and adjusts each page it loads. One
 * object is at once the control's client site, in-place site, storage and event sink, so the
 * control calls back into it while its own methods are still running, above all during activation.
 * The constructor creates the control, activates it, connects the events and loads a blank page;
 * SetRect and Navigate then drive it. Finished pages come back through Invoke to
 * OnDocumentComplete, which changes their style and links. Close undoes the setup in reverse and
 * may be called again.
 */
#include "app/WebBrowser.h"

#include <exdispid.h>
#include <mshtml.h>

#include "foundation/Log.h"
#include "foundation/WindowDC.h"

namespace {

// Shared by all instances and used when a control is created, so a replacement must be set before
// the WebBrowser is constructed.
WebBrowser::ObjectCreator g_createObject = &OleCreate;

void ShowErrorBox(const wchar_t* text) {
    MessageBoxW(nullptr, text, L"Error", MB_ICONERROR);
}
WebBrowser::ErrorPresenter g_showError = &ShowErrorBox;

// A BSTR that frees itself.
class Bstr {
public:
    // SysAllocString gives null for null, so Bstr(nullptr) is an empty holder ready for Out().
    explicit Bstr(const wchar_t* text) : m_text(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(m_text); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR Get() const { return m_text; }
    // For calls that return a string. The old text is freed first, because the callee overwrites
    // the pointer without looking at it.
    BSTR* Out() {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }

private:
    BSTR m_text;
};

// Turns a null object or an unsupported interface into a null pointer, so callers can chain
// queries and test once at the end.
template <class I> ComPointer<I> Query(IUnknown* object) {
    ComPointer<I> out;
    if (object)
        object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
    return out;
}

// The document's top-level nodes are rewritten in turn; the first failing call ends the walk.
HRESULT RewriteTopLevelNodes(IHTMLDocument3* document) {
    ComPointer<IHTMLElement> root;
    HRESULT hr = document->get_documentElement(root.ReleaseAndGetAddressOf());
    // A call may succeed and still give no element; that is turned into a failure so the later
    // steps are skipped.
    if (SUCCEEDED(hr) && !root)
        hr = E_FAIL;
    ComPointer<IHTMLDOMNode> rootNode = Query<IHTMLDOMNode>(root);
    ComPointer<IHTMLDOMNode> parent;
    // Going up from the root element and down to the first child reaches the nodes beside the root
    // as well, such as a document type or a comment ahead of it.
    if (SUCCEEDED(hr))
        hr = rootNode ? rootNode->get_parentNode(parent.ReleaseAndGetAddressOf()) : E_NOINTERFACE;
    ComPointer<IHTMLDOMNode> node;
    if (SUCCEEDED(hr))
        hr = parent ? parent->get_firstChild(node.ReleaseAndGetAddressOf()) : E_FAIL;
    while (SUCCEEDED(hr) && node) {
        long type = 0;
        Bstr name(nullptr);
        VARIANT value;
        VariantInit(&value);
        hr = node->get_nodeType(&type);
        if (SUCCEEDED(hr))
            hr = node->get_nodeName(name.Out());
        if (SUCCEEDED(hr))
            hr = node->get_nodeValue(&value);
        // Releases the value just read, as the variable is filled a second time after the write.
        VariantClear(&value);
        if (SUCCEEDED(hr)) {
            VARIANT text;
            VariantInit(&text);
            text.vt = VT_BSTR;
            text.bstrVal = SysAllocString(L"DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"");
            hr = node->put_nodeValue(text);
            // put_nodeValue takes the text as input, so the string still belongs to this code and
            // is freed here.
            VariantClear(&text);
        }
        if (SUCCEEDED(hr)) {
            hr = node->get_nodeValue(&value);
            VariantClear(&value);
        }
        ComPointer<IHTMLDOMNode> next;
        if (SUCCEEDED(hr))
            hr = node->get_nextSibling(next.ReleaseAndGetAddressOf());
        // Null after the last sibling or after a failure, and either one ends the loop. `hr` keeps
        // the failure for the caller.
        node = next;
    }
    return hr;
}

} // namespace

// Null brings back OleCreate; the returned creator lets the caller restore what was set before.
WebBrowser::ObjectCreator WebBrowser::SetObjectCreator(ObjectCreator creator) {
    ObjectCreator previous = g_createObject;
    g_createObject = creator ? creator : &OleCreate;
    return previous;
}

// Works like SetObjectCreator, with the message box as the default.
WebBrowser::ErrorPresenter WebBrowser::SetErrorPresenter(ErrorPresenter presenter) {
    ErrorPresenter previous = g_showError;
    g_showError = presenter ? presenter : &ShowErrorBox;
    return previous;
}

// A failed creation has already been reported and throws nothing: the object exists without a
// control, and SetRect and Navigate return E_UNEXPECTED.
WebBrowser::WebBrowser(HWND host) : m_host(host) {
    if (CreateBrowserControl()) {
        ShowWindow(GetControlWindow(), SW_SHOW);
        // Gives the control a document from the start; its completion also passes through
        // OnDocumentComplete.
        Navigate(L"about:blank");
    }
}

WebBrowser::~WebBrowser() {
    Close();
}

void WebBrowser::ShowError(const wchar_t* text) {
    LOG_AT_HERE("%ls", text);
    g_showError(text);
}

// Each step needs the one before it: create the object, give it its site, activate it in the host
// window, get IWebBrowser2 and connect the events. A failure after the object exists goes through
// Close, so no half-built control is left behind.
bool WebBrowser::CreateBrowserControl() {
    HRESULT hr =
        g_createObject(CLSID_WebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr, static_cast<IOleClientSite*>(this),
                       static_cast<IStorage*>(this), reinterpret_cast<void**>(m_oleObject.ReleaseAndGetAddressOf()));
    if (FAILED(hr) || !m_oleObject) {
        m_oleObject = nullptr;
        ShowError(L"Cannot create oleObject CLSID_WebBrowser");
        return false;
    }
    m_oleObject->SetClientSite(static_cast<IOleClientSite*>(this));
    OleSetContainedObject(m_oleObject, TRUE);

    RECT rect = {-300, -300, 300, 300};
    // The control calls back before this returns: GetWindow gives it the host window,
    // GetWindowContext its rectangle, and OnInPlaceActivate fetches m_inPlaceObject. The
    // constructor relies on that pointer when it asks for the control's window.
    hr = m_oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), -1, m_host, &rect);
    if (FAILED(hr)) {
        ShowError(L"oleObject->DoVerb() failed");
        Close();
        return false;
    }
    m_webBrowser = Query<IWebBrowser2>(m_oleObject);
    if (!m_webBrowser) {
        ShowError(L"oleObject->QueryInterface(&webBrowser2) failed");
        Close();
        return false;
    }
    ConnectEvents(true);
    return true;
}

// m_cookie is the state of the connection: zero means not connected. Connecting twice or
// disconnecting twice therefore does nothing. Needs m_webBrowser, so Close calls it before
// releasing that pointer.
void WebBrowser::ConnectEvents(bool connect) {
    ComPointer<IConnectionPointContainer> container = Query<IConnectionPointContainer>(m_webBrowser);
    ComPointer<IConnectionPoint> point;
    if (!container || FAILED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.ReleaseAndGetAddressOf())) ||
        !point)
        return;
    if (connect && m_cookie == 0) {
        point->Advise(static_cast<IDispatch*>(this), &m_cookie);
    } else if (!connect && m_cookie != 0) {
        point->Unadvise(m_cookie);
        m_cookie = 0;
    }
}

// Returns at once when there is no object, so the destructor can follow an earlier Close.
void WebBrowser::Close() {
    if (!m_oleObject)
        return;
    // Done first, so that no events arrive while the control is being taken down.
    ConnectEvents(false);
    if (m_inPlaceObject)
        m_inPlaceObject->InPlaceDeactivate();
    m_oleObject->Close(OLECLOSE_NOSAVE);
    // Makes the control let go of its pointer to this object.
    m_oleObject->SetClientSite(nullptr);
    m_webBrowser = nullptr;
    m_inPlaceObject = nullptr;
    m_oleObject = nullptr;
    m_controlWindow = nullptr;
}

// HIMETRIC units are hundredths of a millimetre, 2540 to the inch. At 96 dots per inch, 192 pixels
// give 192 * 2540 / 96 = 5080; MulDiv rounds to the nearest unit and keeps the product from
// overflowing.
SIZEL WebBrowser::PixelsToHiMetric(int width, int height) {
    // Read once from the screen and kept for the life of the process.
    static const SIZE dpi = [] {
        WindowDC screen(nullptr);
        SIZE logical = {GetDeviceCaps(screen.Get(), LOGPIXELSX), GetDeviceCaps(screen.Get(), LOGPIXELSY)};
        // Guards the division in MulDiv against a resolution of zero.
        if (logical.cx <= 0)
            logical.cx = 96;
        if (logical.cy <= 0)
            logical.cy = 96;
        return logical;
    }();
    return {MulDiv(width, 2540, dpi.cx), MulDiv(height, 2540, dpi.cy)};
}

HRESULT WebBrowser::SetRect(const RECT& rect) {
    // Kept even when there is no control, since GetWindowContext and OnInPlaceActivate hand out
    // this rectangle.
    m_rect = rect;
    if (!m_oleObject)
        return E_UNEXPECTED;
    SIZEL size = PixelsToHiMetric(rect.right - rect.left, rect.bottom - rect.top);
    HRESULT hr = m_oleObject->SetExtent(DVASPECT_CONTENT, &size);
    // The extent sets the size in HIMETRIC, the object rectangles place the window in pixels. For
    // an active control the second result replaces the first.
    if (m_inPlaceObject)
        hr = m_inPlaceObject->SetObjectRects(&m_rect, &m_rect);
    return hr;
}

// Starts the load and does not wait for it: success says that navigation began, and the finished
// page is reported to Invoke later.
HRESULT WebBrowser::Navigate(const std::wstring& url) {
    if (!m_webBrowser)
        return E_UNEXPECTED;
    Bstr address(url.c_str());
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_I4;
    // Keeps the page out of the control's history list.
    flags.lVal = navNoHistory;
    return m_webBrowser->Navigate(address.Get(), &flags, nullptr, nullptr, nullptr);
}

// Asks the active control once and caches the answer. OnInPlaceDeactivate and Close drop it,
// because the handle belongs to that activation. Null while the control is not active.
HWND WebBrowser::GetControlWindow() {
    if (m_controlWindow)
        return m_controlWindow;
    if (m_inPlaceObject)
        m_inPlaceObject->GetWindow(&m_controlWindow);
    return m_controlWindow;
}

// The class inherits several COM interfaces, so each cast picks the matching base. IUnknown is
// answered through IOleClientSite each time, as COM requires one constant IUnknown pointer per
// object.
HRESULT WebBrowser::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
        *out = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(iid, IID_IOleInPlaceSite) || IsEqualIID(iid, IID_IOleWindow))
        *out = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, DIID_DWebBrowserEvents2))
        *out = static_cast<IDispatch*>(this);
    else
        return E_NOINTERFACE;
    // The caller receives a reference of its own and must release it.
    AddRef();
    return S_OK;
}

HRESULT WebBrowser::GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) {
    if (moniker)
        *moniker = nullptr;
    if (assign == OLEGETMONIKER_ONLYIFTHERE && which == OLEWHICHMK_CONTAINER)
        return E_FAIL;
    return E_NOTIMPL;
}

HRESULT WebBrowser::GetContainer(IOleContainer** container) {
    if (container)
        *container = nullptr;
    return E_NOINTERFACE;
}

// This is the host that the control uses as its parent, not the control's own window, which
// GetControlWindow returns.
HRESULT WebBrowser::GetWindow(HWND* window) {
    if (!window)
        return E_POINTER;
    *window = m_host;
    return S_OK;
}

// Called from within DoVerb, when m_oleObject is already set. The rectangle is applied here so
// that a size set earlier takes effect on activation.
HRESULT WebBrowser::OnInPlaceActivate() {
    OleLockRunning(m_oleObject, TRUE, FALSE);
    m_inPlaceObject = Query<IOleInPlaceObject>(m_oleObject);
    if (m_inPlaceObject)
        m_inPlaceObject->SetObjectRects(&m_rect, &m_rect);
    return S_OK;
}

// No frame or document window is offered, so the control has no border space or menus to
// negotiate. Visible area and clipping are both m_rect, and the accelerator table is declared
// empty.
HRESULT WebBrowser::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                     LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    if (frame)
        *frame = nullptr;
    if (document)
        *document = nullptr;
    if (position)
        *position = m_rect;
    if (clip)
        *clip = m_rect;
    if (info) {
        info->fMDIApp = FALSE;
        info->hwndFrame = m_host;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

// Forgets what belonged to the ended activation; m_oleObject stays, as the control itself still
// exists.
HRESULT WebBrowser::OnInPlaceDeactivate() {
    m_controlWindow = nullptr;
    m_inPlaceObject = nullptr;
    return S_OK;
}

HRESULT WebBrowser::GetTypeInfoCount(UINT* count) {
    if (count)
        *count = 0;
    return E_NOTIMPL;
}

// Receives the control's events by their dispatch numbers. IDispatch reserves the interface id,
// which must be IID_NULL. Only a completed document causes any work; the other listed events are
// acknowledged, and unlisted ones are answered as unknown members.
HRESULT WebBrowser::Invoke(DISPID dispid, REFIID iid, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    if (!IsEqualIID(iid, IID_NULL))
        return E_INVALIDARG;
    switch (dispid) {
    case DISPID_STATUSTEXTCHANGE:
    case DISPID_COMMANDSTATECHANGE:
    case DISPID_BEFORENAVIGATE2:
    case DISPID_NAVIGATECOMPLETE2:
    case DISPID_NAVIGATEERROR:
    case DISPID_NEWWINDOW3:
        // Navigation and new windows proceed as the control decides.
        return S_OK;
    case DISPID_DOCUMENTCOMPLETE:
        // Arguments come in reverse order: the frame's dispatch first, then the URL.
        if (params && params->cArgs >= 2 && params->rgvarg[1].vt == VT_DISPATCH)
            OnDocumentComplete(params->rgvarg[1].pdispVal);
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// Works on the control's top-level document, whichever frame reported completion. Style changes
// come first and are optional; the links are changed last, and only if the walk over the top-level
// nodes succeeds.
void WebBrowser::OnDocumentComplete(IDispatch* frame) {
    if (!frame || !m_webBrowser)
        return;
    ComPointer<IDispatch> documentDispatch;
    if (FAILED(m_webBrowser->get_Document(documentDispatch.ReleaseAndGetAddressOf())) || !documentDispatch)
        return;
    ComPointer<IHTMLDocument2> document = Query<IHTMLDocument2>(documentDispatch);
    if (!document)
        return;
    ComPointer<IHTMLElement> body;
    if (SUCCEEDED(document->get_body(body.ReleaseAndGetAddressOf())) && body) {
        if (ComPointer<IHTMLBodyElement> bodyElement = Query<IHTMLBodyElement>(body)) {
            // Scroll bars appear only when the page is larger than the view.
            Bstr scroll(L"auto");
            bodyElement->put_scroll(scroll.Get());
        }
        ComPointer<IHTMLStyle> style;
        if (SUCCEEDED(body->get_style(style.ReleaseAndGetAddressOf())) && style) {
            Bstr none(L"none");
            style->put_border(none.Get());
            Bstr background(L"#f0f0f0");
            style->put_background(background.Get());
        }
    }
    ComPointer<IHTMLDocument3> document3 = Query<IHTMLDocument3>(documentDispatch);
    if (!document3)
        return;
    // Collected before the walk and tested after it, so a failed lookup does not prevent the walk.
    ComPointer<IHTMLElementCollection> anchors;
    Bstr tag(L"a");
    document3->getElementsByTagName(tag.Get(), anchors.ReleaseAndGetAddressOf());
    // A failed call of the walk over the top-level nodes ends the handling here, the links
    // left as the page has them.
    if (FAILED(RewriteTopLevelNodes(document3)))
        return;
    // Every link of the page opens in a window of its own, never inside the about box.
    long count = 0;
    if (!anchors || FAILED(anchors->get_length(&count)))
        return;
    for (long i = 0; i < count; ++i) {
        // item() takes a name or index and a sub-index; the second stays empty because the
        // position alone identifies the link.
        VARIANT index, unused;
        VariantInit(&index);
        VariantInit(&unused);
        index.vt = VT_I4;
        index.lVal = i;
        ComPointer<IDispatch> item;
        // A link that cannot be fetched is skipped and the rest are still changed.
        if (FAILED(anchors->item(index, unused, item.ReleaseAndGetAddressOf())) || !item)
            continue;
        if (ComPointer<IHTMLElement> anchor = Query<IHTMLElement>(item)) {
            Bstr name(L"target");
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_BSTR;
            value.bstrVal = SysAllocString(L"_blank");
            anchor->setAttribute(name.Get(), value, 1);
            // setAttribute takes the value as input, so the string is freed here on each pass.
            VariantClear(&value);
        }
    }
}
