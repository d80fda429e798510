// Pen, eraser and mouse contacts reported by the real-time stylus (which Wine lacks: a stand-in
// stylus, tablet and cursor answer the window's questions) and the mouse buttons after them.

#include <gtest/gtest.h>

#include "tests/app/PreviewFixture.h"

using Calls = std::vector<std::string>;

namespace {

#define NOT_IMPLEMENTED(name, parameters)                                                                              \
    HRESULT STDMETHODCALLTYPE name parameters override { return E_NOTIMPL; }

// IUnknown and IDispatch for the stand-ins: one interface plus IDispatch and IUnknown, counted.
template <class Interface> class StandIn : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
            *out = static_cast<Interface*>(this);
            // The caller owns the reference it gets and must release it. The counts checked at the
            // end of the test depend on this.
            this->AddRef();
            return S_OK;
        }
        return QueryOther(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_count)); }
    // Reaching zero frees nothing, because the object is not on the heap. The count is kept only
    // so that the test can compare it.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_count)); }
    // A value of 1 means that only the test's own reference is left; a higher one means that
    // somebody has not released theirs.
    LONG Count() const { return m_count; }

protected:
    // Clears the pointer as well as failing, as COM asks, so a caller that looks only at the
    // pointer finds null.
    virtual HRESULT QueryOther(REFIID, void** out) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    LONG m_count = 1; // owned by the test, on its stack
};

// Refuses the four methods of IDispatch, which the ink interfaces inherit, so that the classes
// below are left with the methods of their own interface.
template <class Interface> class DispatchStandIn : public StandIn<Interface> {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

class Tablet2 : public DispatchStandIn<IInkTablet2> {
public:
    // Changed by the test between contacts; the window gets whatever value stands here when it
    // asks.
    TabletDeviceKind kind = TDK_Pen;
    HRESULT STDMETHODCALLTYPE get_DeviceKind(TabletDeviceKind* out) override {
        *out = kind;
        return S_OK;
    }
};

class Tablet : public DispatchStandIn<IInkTablet> {
public:
    Tablet2* second = nullptr; // null: a tablet without the second interface
    HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_PlugAndPlayId(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_MaximumInputRectangle(IInkRectangle**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HardwareCapabilities(TabletHardwareCapabilities*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsPacketPropertySupported(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPropertyMetrics(BSTR, LONG*, LONG*, TabletPropertyMetricUnit*, float*) override {
        return E_NOTIMPL;
    }

protected:
    // Hands out a separate object, not this one, so the reference is counted on `second` and not
    // on the tablet. With `second` null the query fails, which is how the test plays a tablet that
    // cannot tell its kind.
    HRESULT QueryOther(REFIID iid, void** out) override {
        *out = nullptr;
        if (!second || !IsEqualIID(iid, __uuidof(IInkTablet2)))
            return E_NOINTERFACE;
        second->AddRef();
        *out = static_cast<IInkTablet2*>(second);
        return S_OK;
    }
};

class Cursor : public DispatchStandIn<IInkCursor> {
public:
    std::wstring name;
    // Allocates a new string at each call, which the caller has to free with SysFreeString.
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override {
        *out = SysAllocString(name.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Id(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Inverted(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DrawingAttributes(IInkDrawingAttributes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE putref_DrawingAttributes(IInkDrawingAttributes*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Tablet(IInkTablet**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Buttons(IInkCursorButtons**) override { return E_NOTIMPL; }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Holds the generated refusals in a class of its own: Stylus can then override two of them,
// whereas one class could not define the same method twice.
class StylusBase : public StandIn<IRealTimeStylus> {
public:
    PLATFORM_IREALTIMESTYLUS_METHODS(NOT_IMPLEMENTED)
};
#pragma GCC diagnostic pop

class Stylus : public StylusBase {
public:
    Tablet tablet;
    Cursor cursor;
    // Ignores the id, so each contact comes from the one tablet. The reference added here is the
    // caller's to release, as in GetStylusForId.
    HRESULT STDMETHODCALLTYPE GetTabletFromTabletContextId(TABLET_CONTEXT_ID, IInkTablet** out) override {
        tablet.AddRef();
        *out = &tablet;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStylusForId(STYLUS_ID, IInkCursor** out) override {
        cursor.AddRef();
        *out = &cursor;
        return S_OK;
    }
};

} // namespace

// Each case resets the buttons with a mouse contact, plays a down, packets and up with its own
// cursor and tablet, then clicks. The engine's log after the stroke and after the click tells
// whether the contact was taken as a stroke and whether the click got through.
TEST_F(PreviewWindowTest, PenAndEraserStrokesComeFromTheStylusAndTheMouseButtonsWaitForAMouseContact) {
    Start();
    WindowPreview* preview = m_preview.object;
    Stylus stylus;
    Tablet2 second;
    stylus.tablet.second = &second;
    StylusInfo info = {1, 2, FALSE};
    // HIMETRIC: 2540 is one inch, 96 pixels at 96 dots per inch.
    LONG down[] = {2540, 1270, 0};
    // Two packets of three values each. The first is the point of `down`, 96,48 in pixels; the
    // second is 5080 / 2540 * 96 = 192 and 2540 / 2540 * 96 = 96. The cases expect a single line
    // with 192,96, so only the last packet of a buffer counts.
    LONG moves[] = {2540, 1270, 0, 5080, 2540, 0};
    HWND hwnd = PreviewHandle();
    auto click = [&] {
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 20));
    };
    m_engines->log.Take();

    struct Case {
        const wchar_t* cursor;
        TabletDeviceKind kind;
        bool hasSecondInterface;
        Calls stroke;     // what the stylus contact gives the engine
        bool clickWorks; // whether a mouse click right after it reaches the engine
    } cases[] = {
        {L"Stylus", TDK_Pen, true,
         {"live.OnStylusDown(96,48,Pen)", "live.OnStylusPackets(192,96,Pen)", "live.OnStylusUp(96,48,Pen)"}, false},
        {L"Mouse", TDK_Mouse, true, {}, true},
        {L"Eraser", TDK_Pen, true,
         {"live.OnStylusDown(96,48,Eraser)", "live.OnStylusPackets(192,96,Eraser)", "live.OnStylusUp(96,48,Eraser)"},
         false},
        {L"Stylus", TDK_Touch, true, {}, true},
        {L"Stylus", TDK_Pen, false, {}, true}, // no second tablet interface: nothing at all
        {L"Puck", TDK_Pen, true, {}, true},
    };
    for (const Case& c : cases) {
        // Each case starts with the mouse buttons on.
        stylus.cursor.name = L"Mouse";
        // The eraser case, for one, ends with clicks that do not reach the engine; this contact
        // keeps that from carrying over into the touch case after it.
        preview->StylusDown(&stylus, &info, 3, down, nullptr);
        preview->StylusUp(&stylus, &info, 3, down, nullptr);
        m_engines->log.Take();

        stylus.cursor.name = c.cursor;
        second.kind = c.kind;
        // Null makes the tablet's QueryInterface fail for IInkTablet2, whatever `kind` says.
        stylus.tablet.second = c.hasSecondInterface ? &second : nullptr;
        // Two packets in a buffer of six values, so the window can work out three values per
        // packet.
        ULONG count = 2;
        EXPECT_EQ(S_OK, preview->StylusDown(&stylus, &info, 3, down, nullptr));
        EXPECT_EQ(S_OK, preview->Packets(&stylus, &info, 2, 6, moves, &count, nullptr));
        EXPECT_EQ(S_OK, preview->StylusUp(&stylus, &info, 3, down, nullptr));
        const std::string label = Narrow(c.cursor) + " kind " + std::to_string(c.kind);
        EXPECT_EQ(c.stroke, TakeUiCalls()) << label;

        click();
        const Calls clicked = c.clickWorks ? Calls{"live.OnLButtonDown(10,20)", "live.OnLButtonUp(10,20)"} : Calls{};
        Calls calls = TakeUiCalls();
        // Drops lines such as live.OnMouseMove(10,20), which the click may bring along and which
        // the case says nothing about; the OnLButton lines do not match and stay.
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const std::string& l) { return l.find("OnMouse") != std::string::npos; }),
                    calls.end());
        EXPECT_EQ(clicked, calls) << label;
    }

    // Every reference the window took is given back; an empty packet buffer is no position.
    EXPECT_EQ(1, stylus.tablet.Count());
    EXPECT_EQ(1, stylus.cursor.Count());
    // Counted apart from the tablet, since Tablet::QueryOther adds its reference to this object.
    EXPECT_EQ(1, second.Count());
    // The buffer passed still holds points, so a position read in spite of the zero counts would
    // show up as a line in the log.
    ULONG none = 0;
    EXPECT_EQ(S_OK, preview->Packets(&stylus, &info, 0, 0, moves, &none, nullptr));
    EXPECT_EQ(Calls{}, TakeUiCalls());
}
