/*
 * Counts presented frames and their first and last tick times, and derives an average rate from
 * them on request. StartStreaming clears the figures before samples are scheduled, and OnRenderEnd
 * updates them under the renderer lock that the readers also take. The jitter and sync offset
 * queries return a constant zero, not a measurement.
 */
#include "platform/BaseVideoRenderer.h"

CBaseVideoRenderer::CBaseVideoRenderer(REFCLSID clsid, const wchar_t* name, IUnknown* outer, HRESULT* result)
    : CBaseRenderer(clsid, name, outer, result) {}

CBaseVideoRenderer::~CBaseVideoRenderer() = default;

HRESULT CBaseVideoRenderer::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IQualProp))
        return GetInterface(static_cast<IQualProp*>(this), out);
    return CBaseRenderer::NonDelegatingQueryInterface(iid, out);
}

// Resuming from pause also comes through here, so the figures cover only the time since the latest
// Run. The lock is released before the base call, which takes it itself.
HRESULT CBaseVideoRenderer::StartStreaming() {
    {
        CritSecGuard render(m_RendererLock);
        m_cFramesDrawn = 0;
        m_firstFrameTick = m_lastFrameTick = 0;
    }
    return CBaseRenderer::StartStreaming();
}

// Receive calls this whatever DoRenderSample returned, so a failed presentation is counted too.
void CBaseVideoRenderer::OnRenderEnd(IMediaSample*) {
    DWORD now = GetTickCount();
    if (m_cFramesDrawn == 0)
        m_firstFrameTick = now;
    m_lastFrameTick = now;
    ++m_cFramesDrawn;
}

HRESULT CBaseVideoRenderer::get_FramesDroppedInRenderer(int* frames) {
    if (!frames)
        return E_POINTER;
    // Every sample received is presented when due or withdrawn by a stop or a flush; the
    // renderer itself never drops one.
    *frames = 0;
    return S_OK;
}

HRESULT CBaseVideoRenderer::get_FramesDrawn(int* frames) {
    if (!frames)
        return E_POINTER;
    CritSecGuard render(m_RendererLock);
    *frames = m_cFramesDrawn;
    return S_OK;
}

// Divides the intervals between frames, one fewer than the frames, by the elapsed milliseconds: 51
// frames over 2000 ms give 50 * 100000 / 2000 = 2500, or 25 frames a second. Fewer than two frames
// or a zero span gives 0. The unsigned subtraction stays right when the tick count wraps once.
HRESULT CBaseVideoRenderer::get_AvgFrameRate(int* rate) {
    if (!rate)
        return E_POINTER;
    CritSecGuard render(m_RendererLock);
    // Frames per hundred seconds, over the frames drawn since streaming started.
    DWORD span = m_lastFrameTick - m_firstFrameTick;
    *rate = (m_cFramesDrawn > 1 && span > 0) ? static_cast<int>((m_cFramesDrawn - 1) * 100000LL / span) : 0;
    return S_OK;
}

HRESULT CBaseVideoRenderer::get_Jitter(int* jitter) {
    if (!jitter)
        return E_POINTER;
    *jitter = 0;
    return S_OK;
}

HRESULT CBaseVideoRenderer::get_AvgSyncOffset(int* offset) {
    if (!offset)
        return E_POINTER;
    *offset = 0;
    return S_OK;
}

HRESULT CBaseVideoRenderer::get_DevSyncOffset(int* deviation) {
    if (!deviation)
        return E_POINTER;
    *deviation = 0;
    return S_OK;
}
