#pragma once
// CBaseVideoRenderer: a renderer of video samples that keeps the frame statistics the
// property pages and the graph's quality reports read (IQualProp).

#include <dshow.h>

#include "platform/BaseRenderer.h"

class CBaseVideoRenderer : public CBaseRenderer, public IQualProp {
public:
    CBaseVideoRenderer(REFCLSID clsid, const wchar_t* name, IUnknown* outer, HRESULT* result);
    ~CBaseVideoRenderer() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // IQualProp
    HRESULT STDMETHODCALLTYPE get_FramesDroppedInRenderer(int* frames) override;
    HRESULT STDMETHODCALLTYPE get_FramesDrawn(int* frames) override;
    HRESULT STDMETHODCALLTYPE get_AvgFrameRate(int* rate) override;
    HRESULT STDMETHODCALLTYPE get_Jitter(int* jitter) override;
    HRESULT STDMETHODCALLTYPE get_AvgSyncOffset(int* offset) override;
    HRESULT STDMETHODCALLTYPE get_DevSyncOffset(int* deviation) override;

    HRESULT StartStreaming() override;
    void OnRenderEnd(IMediaSample* sample) override;

private:
    // Guarded by m_RendererLock (written while a sample is presented).
    int m_cFramesDrawn = 0;
    DWORD m_firstFrameTick = 0;
    DWORD m_lastFrameTick = 0;
};
