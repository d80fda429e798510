#pragma once
// WebBrowser: a minimal OLE in-place container for the system web browser control, written for
// the about dialog. It hosts the control in one window of the dialog (its client site, in-place
// site and event sink) and hands the control a storage that stores nothing.
//
// One object per opening of the dialog, owned by the dialog: Close tears the control down
// (event connection, in-place activation, client site) and releases every reference to it.
// The COM reference count of the site interfaces only counts; the owner deletes the object.
// When the control cannot be made, the failure is shown once to the user and the host window
// stays an empty area. User-interface thread only.

#include <windows.h>

#include <exdisp.h>
#include <ole2.h>

#include <string>

#include "foundation/ComPointer.h"

class WebBrowser : public IOleClientSite, public IOleInPlaceSite, public IDispatch, public IStorage {
public:
    // Seams: the call that makes the control, and how a failure is shown (a message box titled
    // "Error" by default). Null restores the default; each returns the one it replaces.
    using ObjectCreator = HRESULT(WINAPI*)(REFCLSID clsid, REFIID iid, DWORD render, LPFORMATETC format,
                                           LPOLECLIENTSITE site, LPSTORAGE storage, LPVOID* out);
    using ErrorPresenter = void (*)(const wchar_t* text);
    static ObjectCreator SetObjectCreator(ObjectCreator creator);
    static ErrorPresenter SetErrorPresenter(ErrorPresenter presenter);

    // Creates and activates the control in `host` and navigates it to "about:blank".
    explicit WebBrowser(HWND host);
    ~WebBrowser();
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    // Stores the control's rectangle (host client coordinates) and resizes the control.
    HRESULT SetRect(const RECT& rect);
    HRESULT Navigate(const std::wstring& url);
    // The control's own window, null when there is none.
    HWND GetControlWindow();
    bool HasControl() const { return m_webBrowser != nullptr; }
    // Disconnects and deactivates the control and releases it; safe to call more than once.
    void Close();

    // IUnknown (shared by the four interfaces)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refCount); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refCount); }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow / IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return E_NOTIMPL; }

    // IDispatch: the sink of the control's events
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID iid, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

    // IStorage: stores nothing
    HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR*, void*, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR*, const OLECHAR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*,
                                              const FILETIME*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }

    // Width and height in pixels to HIMETRIC at the screen's logical DPI.
    static SIZEL PixelsToHiMetric(int width, int height);

private:
    bool CreateBrowserControl();
    void ConnectEvents(bool connect);
    void OnDocumentComplete(IDispatch* frame);
    void ShowError(const wchar_t* text);

    ComPointer<IOleObject> m_oleObject;
    ComPointer<IOleInPlaceObject> m_inPlaceObject;
    ComPointer<IWebBrowser2> m_webBrowser;
    LONG m_refCount = 0;
    RECT m_rect = {-300, -300, 300, 300};
    HWND m_host = nullptr;
    HWND m_controlWindow = nullptr;
    DWORD m_cookie = 0;
};
