/*
 * Connects the pin to its renderer: the base class does the pin's own bookkeeping and the renderer
 * does the work. Where both take part, the order and the choice of result differ from call to call
 * and matter. The renderer is held as a plain pointer and must outlive the calls made here.
 */
#include "platform/RendererInputPin.h"

#include "platform/BaseRenderer.h"

CRendererInputPin::CRendererInputPin(CBaseRenderer* renderer, HRESULT* result, const wchar_t* pinName)
    : CBaseInputPin(L"Renderer input pin", renderer, renderer->InterfaceLock(), result, pinName),
      m_pRenderer(renderer) {}

HRESULT CRendererInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // S_FALSE stops the sample here too, and goes back to the caller unchanged.
    if (hr != S_OK)
        return hr;
    return m_pRenderer->Receive(sample);
}

HRESULT CRendererInputPin::EndOfStream() {
    CritSecGuard guard(m_pLock);
    HRESULT hr = CheckStreaming();
    // On S_FALSE the renderer is not told, yet the caller gets S_OK.
    if (hr != S_OK)
        return hr == S_FALSE ? S_OK : hr;
    return m_pRenderer->EndOfStream();
}

HRESULT CRendererInputPin::BeginFlush() {
    CritSecGuard guard(m_pLock);
    CBaseInputPin::BeginFlush();
    return m_pRenderer->BeginFlush();
}

HRESULT CRendererInputPin::EndFlush() {
    CritSecGuard guard(m_pLock);
    // The reverse of BeginFlush: the renderer goes first, and its failure skips the base call.
    HRESULT hr = m_pRenderer->EndFlush();
    if (SUCCEEDED(hr))
        hr = CBaseInputPin::EndFlush();
    return hr;
}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* type) {
    return m_pRenderer->CheckMediaType(type);
}

HRESULT CRendererInputPin::SetMediaType(const CMediaType* type) {
    HRESULT hr = m_pRenderer->SetMediaType(type);
    if (SUCCEEDED(hr))
        hr = CBaseInputPin::SetMediaType(type);
    return hr;
}

HRESULT CRendererInputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = m_pRenderer->CompleteConnect(receivePin);
    if (SUCCEEDED(hr))
        hr = CBaseInputPin::CompleteConnect(receivePin);
    return hr;
}

HRESULT CRendererInputPin::BreakConnect() {
    // Both sides are always disconnected; the renderer's failure wins over the base result.
    HRESULT hr = m_pRenderer->BreakConnect();
    HRESULT base = CBaseInputPin::BreakConnect();
    return FAILED(hr) ? hr : base;
}

HRESULT CRendererInputPin::Active() {
    return m_pRenderer->Active();
}

HRESULT CRendererInputPin::Inactive() {
    m_pRenderer->Inactive();
    return CBaseInputPin::Inactive();
}
