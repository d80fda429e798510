#pragma once
// CBaseRenderer: a filter with one input pin that presents each sample at the time its
// stamp gives against the reference clock.
//
// States: Pause completes when the first sample (or end of stream) arrives; that sample waits
// until Run. Running, a stamped sample waits for its presentation time, an unstamped sample
// (or any sample without a clock) is presented at once. End of stream sends EC_COMPLETE once
// the last sample was presented and the filter runs; a filter whose pin is not connected sends
// it as it starts running. Stop and flushing withdraw a waiting sample at once.
//
// Locks: the interface lock (m_InterfaceLock) guards the state and the connection; the
// renderer lock (m_RendererLock) guards the sample in hand and the end-of-stream flags, and is
// held while a sample is presented. Order: interface lock, then renderer lock; the streaming
// thread never waits while holding either.

#include <dshow.h>

#include "platform/BaseFilter.h"
#include "platform/RendererInputPin.h"
#include "foundation/UniqueHandle.h"

class CBaseRenderer : public CBaseFilter, public IAMFilterMiscFlags {
public:
    CBaseRenderer(REFCLSID clsid, const wchar_t* name, IUnknown* outer, HRESULT* result);
    ~CBaseRenderer() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // IMediaFilter
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD milliseconds, FILTER_STATE* state) override;

    // IAMFilterMiscFlags: the graph counts us among the renderers that must finish before it
    // reports completion.
    ULONG STDMETHODCALLTYPE GetMiscFlags() override;

    int GetPinCount() override;
    CBasePin* GetPin(int index) override;

    // What a renderer supplies.
    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
    virtual HRESULT SetMediaType(const CMediaType*) { return S_OK; }
    virtual HRESULT CompleteConnect(IPin*) { return S_OK; }
    virtual HRESULT BreakConnect() { return S_OK; }
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }
    // Called under the interface lock when the filter starts and stops running.
    virtual HRESULT StartStreaming();
    virtual HRESULT StopStreaming();
    // Called around DoRenderSample on the streaming thread, under the renderer lock.
    virtual void OnRenderStart(IMediaSample*) {}
    virtual void OnRenderEnd(IMediaSample*) {}
    // Called under both locks when a sample arrives while paused.
    virtual void OnReceiveFirstSample(IMediaSample*) {}

    // From the input pin.
    HRESULT Receive(IMediaSample* sample);
    HRESULT EndOfStream();
    HRESULT BeginFlush();
    HRESULT EndFlush();

protected:
    CCritSec m_InterfaceLock;
    CCritSec m_RendererLock;
    CRendererInputPin* m_pInputPin = nullptr; // owned; lives as long as the filter

private:
    // All called with the renderer lock held.
    void ScheduleSample(IMediaSample* sample);
    bool IsDue();
    void CancelAdvise();
    void WithdrawSample();
    void SendEndOfStream();
    void SetReady(bool ready);

    UniqueKernelHandle m_evComplete;  // manual reset: set while the current state is complete
    UniqueKernelHandle m_RenderEvent; // auto reset: wakes the streaming thread that waits with a sample

    // Guarded by m_RendererLock:
    IMediaSample* m_pMediaSample = nullptr; // the sample in hand, referenced
    bool m_bStreaming = false;              // running: samples are scheduled
    bool m_bDueNow = false;                 // the sample in hand may be presented now
    DWORD_PTR m_dwAdvise = 0;               // pending clock advise for the sample in hand
    ComPointer<IReferenceClock> m_pAdviseClock;
    REFERENCE_TIME m_tDue = 0; // reference time at which the sample in hand is due
    bool m_bEOS = false;       // end of stream received
    bool m_bEOSDelivered = false;
};
