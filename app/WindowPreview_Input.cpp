// The user's input on the work area: mouse buttons and moves, keys, the context menu and the
// repaint go to the active engine; the message filter in front of the general dispatcher.

#include "app/WindowPreview.h"

#include "foundation/DisplayScaling.h"
#include "foundation/Log.h"
#include "foundation/WindowDC.h"

#include <initguid.h>

using namespace Vesko::WindowApiHelpers;

namespace {

// {6FE69556-704A-47A0-8F24-C28D936FDA47}
const GUID kConsoleDisplayState = {0x6FE69556, 0x704A, 0x47A0, {0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47}};

constexpr UINT kRefreshSettingsDialog = WM_APP + 2;

} // namespace

// A press reaches the engine only while m_mouseInput is 1. HandleStylus sets it to 0 when a pen or
// eraser touches, so that contact is reported through the stylus calls and not a second time as a
// mouse press. The capture is taken either way, so the release still arrives when the pointer has
// left the window.
HRESULT WindowPreview::OnLeftButtonDown(D2D1_POINT_2F point) {
    PreviewEngine* active = Active();
    if (active && m_mouseInput == 1)
        active->OnLButtonDown(point.x, point.y);
    if (m_window)
        m_window->SetCapture();
    return S_OK;
}

// The capture is released without a look at the engine or m_mouseInput, because OnLeftButtonDown
// took it just as unconditionally.
HRESULT WindowPreview::OnLeftButtonUp(D2D1_POINT_2F point) {
    if (m_window)
        m_window->ReleaseCapture();
    PreviewEngine* active = Active();
    if (active && m_mouseInput == 1)
        active->OnLButtonUp(point.x, point.y);
    return S_OK;
}

HRESULT WindowPreview::OnMouseMove(D2D1_POINT_2F point) {
    if (PreviewEngine* active = Active())
        active->OnMouseMove(point.x, point.y);
    return S_OK;
}

HRESULT WindowPreview::OnMouseEnter(D2D1_POINT_2F point) {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    PreviewEngine* active = Active();
    return active ? active->OnMouseEnter(point.x, point.y) : S_OK;
}

HRESULT WindowPreview::OnMouseLeave() {
    PreviewEngine* active = Active();
    return active ? active->OnMouseLeave() : S_OK;
}

HRESULT WindowPreview::OnRender() {
    if (PreviewEngine* active = Active())
        active->Redraw();
    return S_OK;
}

// Cases that return S_OK end here; those that leave the switch by break go on to the base class,
// as does a message not listed.
HRESULT WindowPreview::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                         LRESULT* result) {
    switch (message) {
    case WM_SYSKEYDOWN:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return S_OK;

    case WM_POWERBROADCAST: {
        const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
        // lParam points to a setting only for PBT_POWERSETTINGCHANGE, so wParam is tested before
        // anything is read through it.
        if (wParam != PBT_POWERSETTINGCHANGE || !setting || !IsEqualGUID(setting->PowerSetting, kConsoleDisplayState))
            return S_OK;
        DWORD state = setting->DataLength >= sizeof(DWORD) ? *reinterpret_cast<const DWORD*>(setting->Data) : 0;
        const char* names[] = {"Off", "On", "Dimmed"};
        LOG_AT_HERE("DISPLAY_STATE:%s", state < 3 ? names[state] : "UNKNOW STATE");
        break;
    }

    case kCameraOpenFailed:
        // The HRESULT travels in wParam. In a 64-bit build the cast keeps the low 32 bits, so a
        // sign-extended 0xFFFFFFFF80070005 comes back as 0x80070005.
        TellCameraFailure(static_cast<HRESULT>(wParam));
        return S_OK;

    case WM_DEVICECHANGE:
        // The enumerator hears of the change before the dialog does; in the reverse order the
        // dialog would refresh ahead of the enumerator's own handling.
        if (IDeviceEnumerator* model = GetDeviceEnumerator())
            model->OnDeviceChange(wParam, reinterpret_cast<DEV_BROADCAST_HDR*>(lParam));
        if (m_settingsDialog)
            SendMessageW(m_settingsDialog, kRefreshSettingsDialog, 0, 0);
        return S_OK;

    case WM_CHAR:
        if (PreviewEngine* active = Active())
            active->OnChar(wParam, lParam);
        return S_OK;

    case WM_KEYDOWN:
        if (PreviewEngine* active = Active())
            active->OnKeyDown(wParam);
        return S_OK;

    case WM_CONTEXTMENU:
        // The words are signed: on a monitor left of the primary one, 0xFFF6 means x = -10, not
        // 65526. A menu opened from the keyboard arrives as -1, -1.
        if (PreviewEngine* active = Active())
            active->OnContextMenu(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return S_OK;

    case kStartModeMessage:
        ShowStartMode();
        return S_OK;

    default:
        break;
    }
    return WindowMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
}

// ---- The stylus ----

namespace {

// Frees a BSTR at the end of a block.
struct BstrHolder {
    BSTR text = nullptr;
    // SysFreeString accepts null, so a name that was never filled in needs no test.
    ~BstrHolder() { SysFreeString(text); }
};

} // namespace

// Ink coordinates count 2540 units to the inch. At 144 dpi one pixel is 2540 / 144 = 17.64 units,
// so x = 5000 gives 283.46, cut to pixel 283 before the conversion to device-independent pixels.
D2D1_POINT_2F WindowPreview::StylusPoint(LONG x, LONG y) {
    HWND hwnd = nullptr;
    WindowHandle(&hwnd);
    int dpiX = 0, dpiY = 0;
    {
        WindowDC dc(hwnd);
        if (dc.Get()) {
            dpiX = GetDeviceCaps(dc.Get(), LOGPIXELSX);
            dpiY = GetDeviceCaps(dc.Get(), LOGPIXELSY);
        }
    }
    // With a dpi of 0 the divisor below would be infinite and each point would collapse to 0.
    if (dpiX == 0)
        dpiX = 96;
    if (dpiY == 0)
        dpiY = 96;
    // HIMETRIC (0.01 mm) to pixels, then to device-independent pixels.
    const int px = static_cast<int>(x / (2540.0f / dpiX));
    const int py = static_cast<int>(y / (2540.0f / dpiY));
    return PixelsToDipsPoint(static_cast<float>(px), static_cast<float>(py));
}

// Common path of the three stylus callbacks. It works out from the cursor's name, and for "Stylus"
// also from the tablet's kind, whether the contact counts as mouse or pen, records that in
// m_mouseInput for the button handlers, and forwards pen and eraser contacts to the engine. The
// packet must hold at least two values, x then y.
HRESULT WindowPreview::HandleStylus(IRealTimeStylus* source, const StylusInfo* stylus, const LONG* packet,
                                    StylusPhase phase) {
    if (!source || !stylus || !packet)
        return E_POINTER;
    const D2D1_POINT_2F point = StylusPoint(packet[0], packet[1]);

    ComPointer<IInkTablet> tablet;
    const HRESULT hr = source->GetTabletFromTabletContextId(stylus->tcid, tablet.ReleaseAndGetAddressOf());
    ComPointer<IInkTablet2> tablet2;
    if (tablet)
        tablet->QueryInterface(__uuidof(IInkTablet2), reinterpret_cast<void**>(tablet2.ReleaseAndGetAddressOf()));
    ComPointer<IInkCursor> cursor;
    source->GetStylusForId(stylus->cid, cursor.ReleaseAndGetAddressOf());
    BstrHolder name;
    if (cursor)
        cursor->get_Name(&name.text);
    // A wstring must not be built from a null pointer; without a name the string is empty, matches
    // no branch and nothing is forwarded.
    const std::wstring cursorName = name.text ? name.text : L"";

    // Only a press or a release may switch m_mouseInput; moves leave the choice as it stands.
    const bool edge = phase != StylusMoved;
    const wchar_t* forwardAs = nullptr;
    if (cursorName == L"Mouse") {
        if (edge)
            m_mouseInput = 1;
    } else if (cursorName == L"Stylus") {
        if (tablet2) {
            // Starting from TDK_Mouse means that a failed query counts as "not a pen". Touch, too,
            // takes the mouse path.
            TabletDeviceKind kind = TDK_Mouse;
            tablet2->get_DeviceKind(&kind);
            if (kind == TDK_Pen) {
                if (edge)
                    m_mouseInput = 0;
                forwardAs = L"Pen";
            } else if (edge) {
                m_mouseInput = 1;
            }
        }
    } else if (cursorName == L"Eraser") {
        if (edge)
            m_mouseInput = 0;
        forwardAs = L"Eraser";
    }
    PreviewEngine* active = Active();
    if (forwardAs && active) {
        if (phase == StylusPressed)
            active->OnStylusDown(point.x, point.y, forwardAs);
        else if (phase == StylusMoved)
            active->OnStylusPackets(point.x, point.y, forwardAs);
        else
            active->OnStylusUp(point.x, point.y, forwardAs);
    }
    // The result is that of the tablet lookup alone; failures of the later queries show only as a
    // contact not forwarded.
    return hr;
}

HRESULT WindowPreview::StylusDown(IRealTimeStylus* source, const StylusInfo* stylus, ULONG, LONG* packet, LONG**) {
    return HandleStylus(source, stylus, packet, StylusPressed);
}

HRESULT WindowPreview::Packets(IRealTimeStylus* source, const StylusInfo* stylus, ULONG packetCount,
                               ULONG bufferLength, LONG* packets, ULONG*, LONG**) {
    // The last packet of the buffer; an empty or malformed buffer carries no position.
    if (packetCount == 0 || bufferLength < packetCount * 2)
        return S_OK;
    // For example, 12 values in 4 packets make 3 per packet, and the last packet starts at index
    // 9. The test above guarantees the two values that HandleStylus reads.
    const ULONG perPacket = bufferLength / packetCount;
    return HandleStylus(source, stylus, packets + perPacket * (packetCount - 1), StylusMoved);
}

HRESULT WindowPreview::StylusUp(IRealTimeStylus* source, const StylusInfo* stylus, ULONG, LONG* packet, LONG**) {
    return HandleStylus(source, stylus, packet, StylusReleased);
}
