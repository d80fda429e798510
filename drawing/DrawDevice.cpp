// The renderer as a whole: construction from the settings, the Direct2D device it draws
// with, the accepted frame subtypes and the event channel.

#include "drawing/DrawDevice.h"

#include <mfapi.h>
#include <mferror.h>

#include <cwchar>

#include "drawing/DrawingEffect.h"
#include "foundation/BitmapLoading.h"
#include "foundation/DisplayScaling.h"
#include "foundation/FileHelpers.h"
#include "foundation/GraphicsFactories.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"

namespace {

// The Media Foundation subtypes whose streams a work area accepts, in order of preference.
const GUID* const FrameConverterTable[] = {
    &MFVideoFormat_RGB32,
    &MFVideoFormat_RGB24,
    &MFVideoFormat_YUY2,
    &MFVideoFormat_NV12,
};

// "<face>,<size>": the face is the text before the last comma, the size the number after it.
// A value without a usable size keeps `*size` (a font of size 0 would draw nothing).
void ParseTextFont(const std::wstring& value, std::wstring* face, float* size) {
    size_t comma = value.rfind(L',');
    if (comma == std::wstring::npos) {
        if (!value.empty())
            *face = value;
        return;
    }
    std::wstring facePart = value.substr(0, comma);
    if (!facePart.empty())
        *face = facePart;
    const wchar_t* number = value.c_str() + comma + 1;
    wchar_t* end = nullptr;
    double parsed = wcstod(number, &end);
    if (end != number && parsed > 0.0 && parsed < 10000.0)
        *size = static_cast<float>(parsed);
}

} // namespace

DrawDevice::DrawDevice() {
    DWORD value = 0;
    if (ReadSettingDword(L"StrokeWidth", &value) == ERROR_SUCCESS)
        m_strokeWidth = static_cast<float>(value);
    if (ReadSettingDword(L"FillColor", &value) == ERROR_SUCCESS)
        m_fillColor = UnpackSettingColor(value);
    if (ReadSettingDword(L"LineColor", &value) == ERROR_SUCCESS)
        m_lineColor = UnpackSettingColor(value);
    if (ReadSettingDword(L"HorverBorderColor", &value) == ERROR_SUCCESS)
        m_pageColor = UnpackSettingColor(value);
    std::wstring font;
    if (ReadSettingString(L"TextFont", &font) == ERROR_SUCCESS)
        ParseTextFont(font, &m_fontFace, &m_fontSize);

    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    GetSystemDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    m_textFormat = MakeTextFormatInfo(m_fontFace.c_str(), m_fontSize, locale);
}

DrawDevice::~DrawDevice() {
    CancelDeferredLayout();
    StopTimers();
    ReleaseBitmaps();
}

HRESULT DrawDevice::CreateDevice(HWND window) {
    m_hwnd = window;
    // The work area has a factory of its own, kept across a rebuilt target so that the
    // geometries and stroke styles made from it stay usable. A multithreaded factory serialises
    // the drawing of all its targets behind one lock: shared with the bars, every camera frame
    // drawn on the frame thread would hold up the buttons the window thread paints, and the
    // reverse.
    HRESULT hr = S_OK;
    if (!m_pD2DFactory) {
        hr = TakeWorkAreaD2DFactory(m_pD2DFactory.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
    }
    if (!window || m_pRenderTarget || !m_pD2DFactory)
        return S_OK;

    CritSecGuard guard(m_lock);
    RECT client = {};
    GetClientRect(window, &client);
    float dpiX = 96.0f, dpiY = 96.0f;
    m_pD2DFactory->GetDesktopDpi(&dpiX, &dpiY);
    FitDpiToWorkArea(&dpiX, &dpiY);

    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        dpiX, dpiY);
    const D2D1_HWND_RENDER_TARGET_PROPERTIES windowProperties = D2D1::HwndRenderTargetProperties(
        window, D2D1::SizeU(client.right - client.left, client.bottom - client.top), D2D1_PRESENT_OPTIONS_IMMEDIATELY);
    hr = m_pD2DFactory->CreateHwndRenderTarget(properties, windowProperties, m_pRenderTarget.ReleaseAndGetAddressOf());
    LOG_AT_HERE("CreateHwndRenderTarget. Result = %x", static_cast<unsigned>(hr));

    // The first failure is the result; the later steps still run where they can.
    if (m_pRenderTarget) {
        HRESULT step = m_pRenderTarget->CreateSolidColorBrush(m_pageColor, m_pPageBrush.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr))
            hr = step;
        // The button image and its highlight belong to this target: a recreated target makes
        // them again. A missing image file only leaves the button without its picture.
        if (!m_pToolbarImage) {
            std::wstring path = GetModuleDirectory() + L"Resources\\button_toolbar.png";
            LoadBitmapFromFileScaled(m_pRenderTarget, path.c_str(), m_pToolbarImage.ReleaseAndGetAddressOf());
        }
        if (!m_pOverlayBrush) {
            step = m_pRenderTarget->CreateSolidColorBrush(D2D1::ColorF(D2D1::ColorF::White, 0.0f),
                                                          m_pOverlayBrush.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr))
                hr = step;
        }
    }
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                              reinterpret_cast<void**>(m_pWICFactory.ReleaseAndGetAddressOf()));
        LOG_AT_HERE("CoCreateInstance. Result = %x", static_cast<unsigned>(hr));
    }

    const D2D1_STROKE_STYLE_PROPERTIES stroke =
        D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                    D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_DASH, 0.0f);
    HRESULT strokeResult =
        m_pD2DFactory->CreateStrokeStyle(stroke, nullptr, 0, m_pDashStrokeStyle.ReleaseAndGetAddressOf());
    LOG_AT_HERE("CreateStrokeStyle. Result = %x", static_cast<unsigned>(strokeResult));
    return FAILED(hr) ? hr : strokeResult;
}

HRESULT DrawDevice::SetVideoSubtype(const GUID& subtype) {
    // MJPG streams are decoded to YUY2 before they reach a work area.
    const GUID& wanted = IsEqualGUID(subtype, MFVideoFormat_MJPG) ? MFVideoFormat_YUY2 : subtype;
    for (const GUID* row : FrameConverterTable) {
        if (IsEqualGUID(*row, wanted))
            return S_OK;
    }
    return MF_E_INVALIDMEDIATYPE;
}

HRESULT DrawDevice::SetFrameSize(UINT32 width, UINT32 height) {
    {
        CritSecGuard guard(m_lock);
        m_frameWidth = width;
        m_frameHeight = height;
    }
    Relayout(FALSE);
    return S_OK;
}

void DrawDevice::SetCameraOpen(BOOL open) {
    m_cameraOpen = open;
    if (!open) {
        m_whiteBalancePanelShown = 0;
        ReleaseWhiteBalanceControl();
        PostEvent<RendererEvent::WhiteBalanceClosed>(false);
        Redraw();
    }
}

HRESULT DrawDevice::OnResize(int, int) {
    if (!m_pRenderTarget)
        return E_FAIL;
    Relayout(FALSE);
    return S_OK;
}

void DrawDevice::ReleaseBitmaps() {
    CritSecGuard guard(m_lock);
    GiveBackWorkAreaD2DFactory(m_pD2DFactory);
    m_pD2DFactory = nullptr;
    m_pRenderTarget = nullptr;
    m_pWhiteBrush = nullptr;
}

HRESULT DrawDevice::ReleaseDeviceResources() {
    CritSecGuard guard(m_lock);
    m_pRenderTarget = nullptr;
    m_pPageBrush = nullptr;
    m_pHwndCRT = nullptr;
    m_pWhiteBrush = nullptr;
    m_pToolbarImage = nullptr;
    m_pOverlayBrush = nullptr;
    m_pFrameBitmap = nullptr;
    m_pShownFrameBitmap = nullptr;
    m_pFrozenBitmap = nullptr;
    m_pCanvasBitmap = nullptr;
    m_pPictureBitmap = nullptr;
    m_pImportBitmap = nullptr;
    m_pSelectionBitmap = nullptr;
    ReleaseWhiteBalanceResources();
    return S_OK;
}

HRESULT DrawDevice::RebuildDeviceResources() {
    CritSecGuard guard(m_lock);
    if (!m_hwnd || !IsWindow(m_hwnd))
        return S_OK;
    m_rebuilding = true;
    HRESULT hr = CreateDevice(m_hwnd);
    if (m_pRenderTarget) {
        // The pictures first, so that the layout's repaint shows them.
        if (m_frozen && m_pFrozenPixels) {
            if (SUCCEEDED(MakeFrameBitmap(m_pFrozenPixels.get(), m_frozenWidth, m_frozenHeight,
                                          static_cast<LONG>(m_frozenWidth * 4)))) {
                m_pFrozenBitmap = m_pFrameBitmap;
                m_pShownFrameBitmap = m_pFrameBitmap;
            }
        } else if (m_pFrameCopy && m_frameCopyWidth != 0 && m_frameCopyHeight != 0) {
            if (SUCCEEDED(MakeFrameBitmap(m_pFrameCopy.get(), m_frameCopyWidth, m_frameCopyHeight,
                                          static_cast<LONG>(m_frameCopyWidth * 4))))
                m_pShownFrameBitmap = m_pFrameBitmap;
        }
        if (!m_openedPicturePath.empty())
            LoadBitmapFromFile(m_pRenderTarget, m_openedPicturePath.c_str(), 0, 0,
                               m_pPictureBitmap.ReleaseAndGetAddressOf());
        if (m_whiteBalancePanelShown)
            CreateWhiteBalanceResources();
        // The canvas target, the drawing layer and every annotation's resources.
        RelayoutPass(TRUE);
    }
    m_rebuilding = false;
    return hr;
}

void DrawDevice::PostEvent(WORD code, LPARAM lParam) {
    // Without a window the message would land in the calling thread's own queue.
    if (!m_hwnd)
        return;
    PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(RendererEvent::kCommand, code), lParam);
}

HRESULT DrawDevice::SetEditorDrawingEffect(IDWriteTextLayout* layout) {
    if (!layout)
        return E_POINTER;
    ComPointer<DrawingEffect> effect;
    DrawingEffect::Create(0xFF000000, effect.ReleaseAndGetAddressOf());
    DWRITE_TEXT_RANGE all = {0, 0xFFFFFFFF};
    layout->SetDrawingEffect(effect.Get(), all);
    return S_OK;
}

HRESULT DrawDevice::RenderLayer(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** out, float scale) {
    CritSecGuard guard(m_lock);
    return m_drawingLayer.RenderInto(target, out, scale);
}

void DrawDevice::SetActiveState(bool active) {
    m_active = active;
    if (!active)
        StopTimers();
}
