// The canvas layout: canvas size, letterbox, scales, and the canvas targets, drawing layer,
// annotations and text editor rebuilt when the frame or window size changes.

#include <algorithm>

#include "drawing/DrawDevice.h"
#include "foundation/GraphicsFactories.h"
#include "foundation/Log.h"
#include "foundation/WindowDC.h"

namespace {

// The larger of the two canvas-to-client ratios: canvas pixels per client pixel.
float CanvasToClientRatio(UINT32 canvasWidth, UINT32 canvasHeight, UINT32 clientWidth, UINT32 clientHeight) {
    if (clientWidth == 0 || clientHeight == 0)
        return 1.0f;
    float byWidth = static_cast<float>(canvasWidth) / static_cast<float>(clientWidth);
    float byHeight = static_cast<float>(canvasHeight) / static_cast<float>(clientHeight);
    return byHeight > byWidth ? byHeight : byWidth;
}

} // namespace

// One re-layout pass runs at a time in the whole process. A request made while a pass runs, by
// any renderer, is remembered per renderer; when the pass ends one worker thread runs a pass for
// every renderer that asked, so no work area's request is lost. The deferred pass is forced if
// any of the requests it stands for was: an unforced one finds for itself what changed in the
// meantime, and rebuilding the canvas targets when nothing did would only hold up the pictures.
struct LayoutScheduler {
    struct Request {
        DrawDevice* device;
        BOOL force;
    };
    struct State {
        CCritSec lock;
        bool running = false;          // a pass is in progress
        bool workerRunning = false;    // the deferred worker thread exists
        std::vector<Request> pending;  // renderers owed a pass
        DrawDevice* current = nullptr; // the renderer the worker is laying out
    };

    static std::vector<Request>::iterator Find(State& s, DrawDevice* device) {
        return std::find_if(s.pending.begin(), s.pending.end(),
                            [device](const Request& request) { return request.device == device; });
    }

    // Never destroyed: the deferred worker may still run while the process exits.
    static State& Get() {
        static State* state = new State;
        return *state;
    }

    // True when the caller may run its pass now; otherwise its request is kept for later.
    static bool TryBegin(DrawDevice* device, BOOL force) {
        State& s = Get();
        CritSecGuard guard(s.lock);
        if (s.running) {
            auto request = Find(s, device);
            if (request == s.pending.end())
                s.pending.push_back(Request{device, force});
            else if (force)
                request->force = TRUE;
            return false;
        }
        s.running = true;
        return true;
    }

    static void End() {
        State& s = Get();
        CritSecGuard guard(s.lock);
        s.running = false;
        if (!s.pending.empty() && !s.workerRunning) {
            HANDLE thread = CreateThread(nullptr, 0, Worker, nullptr, 0, nullptr);
            if (thread) {
                s.workerRunning = true;
                CloseHandle(thread);
            }
        }
    }

    static DWORD WINAPI Worker(void*) {
        State& s = Get();
        for (;;) {
            Request request = {};
            {
                CritSecGuard guard(s.lock);
                // While another pass runs, that pass starts the worker again when it ends.
                if (s.running || s.pending.empty()) {
                    s.workerRunning = false;
                    return 0;
                }
                request = s.pending.front();
                s.pending.erase(s.pending.begin());
                s.running = true;
                s.current = request.device;
            }
            request.device->RelayoutPass(request.force);
            CritSecGuard guard(s.lock);
            s.current = nullptr;
            s.running = false;
        }
    }

    // Drops `device`'s request and waits while the worker lays it out. That pass may wait in
    // turn for this thread, the window's, to answer a message sent to it (or for a lock held
    // by a thread that does): the wait answers sent messages, so it never waits for a pass
    // that waits for it.
    static void Forget(DrawDevice* device) {
        State& s = Get();
        for (;;) {
            {
                CritSecGuard guard(s.lock);
                auto request = Find(s, device);
                if (request != s.pending.end())
                    s.pending.erase(request);
                if (s.current != device)
                    return;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
};

RECT LetterBoxRect(const RECT& source, const RECT& destination) {
    const int sw = source.right - source.left, sh = source.bottom - source.top;
    const int dw = destination.right - destination.left, dh = destination.bottom - destination.top;
    if (sw <= 0 || sh <= 0)
        return destination;
    int width, height;
    if (dw < MulDiv(sw, dh, sh)) {
        width = dw;
        height = MulDiv(dw, sh, sw);
    } else {
        width = MulDiv(dh, sw, sh);
        height = dh;
    }
    RECT result;
    result.left = destination.left + (dw - width) / 2;
    result.top = destination.top + (dh - height) / 2;
    result.right = result.left + width;
    result.bottom = result.top + height;
    return result;
}

bool DrawDevice::LayoutPassRunning() {
    LayoutScheduler::State& s = LayoutScheduler::Get();
    CritSecGuard guard(s.lock);
    return s.running;
}

void DrawDevice::CancelDeferredLayout() {
    LayoutScheduler::Forget(this);
}

// Called with m_lock held.
void DrawDevice::ComputeLetterbox(float* dpiX, float* dpiY, UINT32* clientWidth, UINT32* clientHeight) {
    *dpiX = 96.0f;
    *dpiY = 96.0f;
    if (m_pRenderTarget)
        m_pRenderTarget->GetDpi(dpiX, dpiY);
    *clientWidth = 0;
    *clientHeight = 0;
    RECT client = {};
    if (m_hwnd && GetClientRect(m_hwnd, &client)) {
        RECT frame = {0, 0, static_cast<LONG>(m_frameWidth), static_cast<LONG>(m_frameHeight)};
        RECT box = LetterBoxRect(frame, client);
        m_destRect.left = static_cast<LONG>(box.left * 96.0f / *dpiX);
        m_destRect.top = static_cast<LONG>(box.top * 96.0f / *dpiY);
        m_destRect.right = static_cast<LONG>(box.right * 96.0f / *dpiX);
        m_destRect.bottom = static_cast<LONG>(box.bottom * 96.0f / *dpiY);
        *clientWidth = static_cast<UINT32>(client.right - client.left);
        *clientHeight = static_cast<UINT32>(client.bottom - client.top);
    }
}

// A request made while any pass runs is folded into the deferred pass, which computes the
// letterbox again with everything else.
void DrawDevice::Relayout(BOOL force) {
    if (!LayoutScheduler::TryBegin(this, force))
        return;
    RelayoutPass(force);
    LayoutScheduler::End();
}

void DrawDevice::RelayoutPass(BOOL force) {
    CritSecGuard guard(m_lock);
    float dpiX, dpiY;
    UINT32 clientWidth, clientHeight;
    ComputeLetterbox(&dpiX, &dpiY, &clientWidth, &clientHeight);

    // Canvas size: the base width, the height of the frame's aspect ratio.
    m_canvasWidth = m_canvasBaseWidth;
    if (m_frameWidth != 0 && m_frameHeight != 0)
        m_canvasHeight = static_cast<UINT32>(MulDiv(m_canvasWidth, m_frameHeight, m_frameWidth));
    else
        m_canvasHeight = m_canvasBaseHeight;

    const float ratio = CanvasToClientRatio(m_canvasWidth, m_canvasHeight, clientWidth, clientHeight);
    m_pointerScale = ratio * dpiX / 96.0f;
    m_canvasScale = (m_canvasWidth != 0 || m_canvasHeight != 0) ? ratio * dpiX / 96.0f : 1.0f;
    if (m_frameWidth != 0 && m_frameHeight != 0 && m_canvasWidth != 0 && m_canvasHeight != 0) {
        float byWidth = static_cast<float>(m_frameWidth) / static_cast<float>(m_canvasWidth);
        float byHeight = static_cast<float>(m_frameHeight) / static_cast<float>(m_canvasHeight);
        m_frameScale = byWidth > byHeight ? byHeight : byWidth;
    } else {
        m_frameScale = 1.0f;
    }

    if (m_pRenderTarget && FAILED(m_pRenderTarget->Resize(D2D1::SizeU(clientWidth, clientHeight))))
        ShrinkCanvas(clientWidth, clientHeight);

    HRESULT hr = GetDWriteFactory(m_pDWriteFactory.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        hr = m_pDWriteFactory->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                                DWRITE_FONT_STRETCH_NORMAL, 12.0f, L"en-us",
                                                m_pLabelFormat.ReleaseAndGetAddressOf());
    }
    if (FAILED(hr))
        return;

    const bool frameChanged = m_frameWidth != m_bitmapFrameWidth || m_frameHeight != m_bitmapFrameHeight;
    const bool canvasChanged = m_canvasWidth != m_lastCanvasWidth || m_canvasHeight != m_lastCanvasHeight;
    if (force || frameChanged || canvasChanged) {
        if (frameChanged) {
            m_pFrameBitmap = nullptr;
            m_pShownFrameBitmap = nullptr;
        }
        m_bitmapFrameWidth = m_frameWidth;
        m_bitmapFrameHeight = m_frameHeight;

        if (canvasChanged && m_pWICFactory) {
            HRESULT step = m_pWICFactory->CreateBitmap(m_canvasWidth, m_canvasHeight, GUID_WICPixelFormat32bppPBGRA,
                                                       WICBitmapCacheOnDemand, m_pWicBitmap.ReleaseAndGetAddressOf());
            if (SUCCEEDED(step) && m_pD2DFactory) {
                const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
                    D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_UNKNOWN),
                    0.0f, 0.0f);
                step = m_pD2DFactory->CreateWicBitmapRenderTarget(m_pWicBitmap, properties,
                                                                  m_pWicDRT.ReleaseAndGetAddressOf());
            }
            if (FAILED(step)) {
                LOG_AT_HERE("CreateWicBitmapRenderTarget m_pWicDRT  Result = %x", static_cast<unsigned>(step));
            } else if (m_pWicDRT) {
                m_pWicDRT->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                m_pWicDRT->CreateCompatibleRenderTarget(m_pWicCRT.ReleaseAndGetAddressOf());
            }
        }

        if (m_pRenderTarget) {
            HRESULT step = m_pRenderTarget->CreateCompatibleRenderTarget(
                D2D1::SizeF(static_cast<float>(m_canvasWidth), static_cast<float>(m_canvasHeight)),
                m_pHwndCRT.ReleaseAndGetAddressOf());
            if (FAILED(step)) {
                LOG_AT_HERE("CreateCompatibleRenderTarget m_pHwndCRT  Result = %x", static_cast<unsigned>(step));
                LOG_AT_HERE("CreateCompatibleRenderTarget m_pHwndCRT  width = %d,height = %d",
                            static_cast<int>(m_canvasWidth), static_cast<int>(m_canvasHeight));
                hr = step;
                // Fall back to the smaller canvas once; the request is deferred past this pass.
                // Retrying when the fallback is already in use would only repeat this failure.
                if (m_canvasBaseWidth != 1280 || m_canvasBaseHeight != 720) {
                    m_canvasBaseWidth = 1280;
                    m_canvasBaseHeight = 720;
                    Relayout(FALSE);
                }
            } else {
                m_pHwndCRT->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                m_pHwndCRT->CreateSolidColorBrush(D2D1::ColorF(D2D1::ColorF::White, 1.0f),
                                                  m_pWhiteBrush.ReleaseAndGetAddressOf());
            }
        }

        // Old canvas size over the new one; the first canvas has nothing to rescale.
        m_rescaleX = m_lastCanvasWidth ? static_cast<float>(m_lastCanvasWidth) / m_canvasWidth : 1.0f;
        m_rescaleY = m_lastCanvasHeight ? static_cast<float>(m_lastCanvasHeight) / m_canvasHeight : 1.0f;
        m_lastCanvasWidth = m_canvasWidth;
        m_lastCanvasHeight = m_canvasHeight;
        m_outputWidth = m_frameWidth;
        m_outputHeight = m_frameHeight;

        m_drawingLayer.Resize(m_pRenderTarget, static_cast<float>(m_canvasWidth), static_cast<float>(m_canvasHeight),
                              m_pWicDRT, m_canvasScale, m_rescaleX, m_rescaleY, force);

        if (m_pHwndCRT && (clientWidth != 0 || clientHeight != 0)) {
            AdaptOperations(force, clientWidth, clientHeight);
            Redraw();
        }

        bool newEditor = false;
        if (!m_pTextEditor && m_pLabelFormat && m_pDWriteFactory) {
            HRESULT step = CreateTextEditor(m_hwnd, this, L"Text", m_pLabelFormat, m_pDWriteFactory,
                                            m_pTextEditor.ReleaseAndGetAddressOf());
            if (SUCCEEDED(step)) {
                SetEditorDrawingEffect(m_pTextEditor->GetLayout());
                newEditor = true;
            } else {
                hr = step;
            }
        }

        if (SUCCEEDED(hr) && m_pHwndCRT && m_pTextEditor) {
            HRESULT step = CreateTextRenderTarget(m_pD2DFactory, m_pDWriteFactory, m_pHwndCRT, m_hwnd,
                                                  m_pTextRenderTarget.ReleaseAndGetAddressOf());
            if (m_pTextRenderTarget)
                m_pTextEditor->SetRenderTarget(m_pTextRenderTarget);
            (void)step;
            ApplyEditorFormat();
            if (newEditor)
                m_pTextEditor->Reset();
        }

        FitEditorToTextBox();
    }

    if (m_whiteBalancePanelShown)
        LayoutWhiteBalancePanel();

    if (m_currentOperation) {
        if (m_pHwndCRT)
            m_currentOperation->SetScale(m_canvasScale, m_pHwndCRT);
        m_currentOperation->SetTextFormat(m_textFormat);
    }

    if (m_pTextEditor) {
        m_pTextEditor->SetScale(m_canvasScale * 96.0f / dpiX);
        const float shownWidth = clientWidth * m_canvasScale * 96.0f / dpiX;
        const float shownHeight = clientHeight * m_canvasScale * 96.0f / dpiX;
        m_pTextEditor->SetImeOffset((shownWidth - m_canvasWidth) / 2.0f, (shownHeight - m_canvasHeight) / 2.0f);
        ApplyEditorFormat();
    }
}

void DrawDevice::AdaptOperations(BOOL force, UINT32, UINT32) {
    auto adapt = [&](IDrawGeometryOperation* operation) {
        if (force) {
            operation->ReleaseResources();
            operation->LoadImages(m_pHwndCRT, m_pWicCRT);
        }
        operation->RescalePoints(m_pHwndCRT, m_canvasScale, m_rescaleX, m_rescaleY);
    };
    for (auto& operation : m_redoList) {
        if (!operation)
            continue;
        adapt(operation);
        operation->CopyPoints(&m_points);
    }
    if (m_currentOperation) {
        adapt(m_currentOperation);
        m_currentOperation->SetStrokeWidth(m_strokeWidth);
        m_currentOperation->SetTextFormat(m_textFormat);
        m_currentOperation->CopyPoints(&m_points);
        m_currentOperation->CopyBoundingPoints(&m_boundingPoints);
    }
}

// The editor works in pixels: the font size in points becomes LOGPIXELSY × size / 72.
void DrawDevice::ApplyEditorFormat() {
    if (!m_pTextEditor)
        return;
    WindowDC dc(m_hwnd);
    const int pixelsPerInch = dc.Get() ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 96;
    TextFormatInfo format = m_textFormat;
    format.fontSize = pixelsPerInch * m_textFormat.fontSize / 72.0f;
    m_pTextEditor->SetTextFormat(format);
}

HRESULT DrawDevice::ShrinkCanvas(UINT32 clientWidth, UINT32 clientHeight) {
    CritSecGuard guard(m_lock);
    const UINT32 oldWidth = m_canvasWidth;
    UINT32 newWidth;
    if (oldWidth <= 1920 && oldWidth > 1280)
        newWidth = 1280;
    else if (oldWidth <= 1280 && oldWidth > 1080)
        newWidth = 1080;
    else if (oldWidth <= 1080 && oldWidth > 960)
        newWidth = 960;
    else if (oldWidth <= 960 && oldWidth > 720)
        newWidth = 720;
    else if (oldWidth <= 720 && oldWidth > 640)
        newWidth = 640;
    else
        newWidth = 0;

    if (newWidth != 0) {
        m_canvasHeight = static_cast<UINT32>(static_cast<UINT64>(m_canvasHeight) * newWidth / oldWidth);
        m_canvasWidth = newWidth;
    } else {
        m_canvasWidth /= 2;
        m_canvasHeight /= 2;
    }
    m_canvasScale = (m_canvasWidth != 0 || m_canvasHeight != 0)
                        ? CanvasToClientRatio(m_canvasWidth, m_canvasHeight, clientWidth, clientHeight)
                        : 1.0f;
    if (!m_pRenderTarget)
        return E_FAIL;
    return m_pRenderTarget->Resize(D2D1::SizeU(clientWidth, clientHeight));
}
