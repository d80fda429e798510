/*
 * Takes samples one at a time from the streaming thread and holds that thread inside Receive until
 * the sample is due, so the wait itself paces delivery. ScheduleSample has the clock signal
 * m_RenderEvent, Receive wakes on it, and IsDue decides whether to present. Stop and BeginFlush
 * end the wait by clearing m_pMediaSample and setting the same event. m_evComplete is separate: it
 * tells GetState whether a pause has got its first sample. SendEndOfStream is tried wherever its
 * last missing condition may be met: on start, on end of stream and after a presentation.
 */
#include "platform/BaseRenderer.h"

#include <new>

#include <evcode.h>

// The base gets the address of m_InterfaceLock before that member is constructed, so its
// constructor may store the pointer but must not enter the lock.
CBaseRenderer::CBaseRenderer(REFCLSID clsid, const wchar_t* name, IUnknown* outer, HRESULT* result)
    : CBaseFilter(name, outer, &m_InterfaceLock, clsid) {
    HRESULT hr = S_OK;
    // Starts signalled, because a stopped filter has no transition to wait for.
    m_evComplete.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    m_RenderEvent.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!m_evComplete.Get() || !m_RenderEvent.Get())
        hr = HRESULT_FROM_WIN32(GetLastError());
    if (SUCCEEDED(hr)) {
        m_pInputPin = new (std::nothrow) CRendererInputPin(this, &hr, L"In");
        if (!m_pInputPin)
            hr = E_OUTOFMEMORY;
    }
    // Written only on failure, so success here does not erase an error the caller already holds.
    if (result && FAILED(hr))
        *result = hr;
}

CBaseRenderer::~CBaseRenderer() {
    {
        CritSecGuard render(m_RendererLock);
        CancelAdvise();
        if (m_pMediaSample) {
            m_pMediaSample->Release();
            m_pMediaSample = nullptr;
        }
    }
    delete m_pInputPin;
}

HRESULT CBaseRenderer::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IAMFilterMiscFlags))
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), out);
    return CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

ULONG CBaseRenderer::GetMiscFlags() {
    return AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

int CBaseRenderer::GetPinCount() {
    return 1;
}

CBasePin* CBaseRenderer::GetPin(int index) {
    return index == 0 ? m_pInputPin : nullptr;
}

void CBaseRenderer::SetReady(bool ready) {
    if (ready) {
        SetEvent(m_evComplete.Get());
    } else {
        ResetEvent(m_evComplete.Get());
    }
}

HRESULT CBaseRenderer::Stop() {
    // Held to the end, so Receive cannot take in a new sample between the steps below.
    CritSecGuard guard(m_InterfaceLock);
    if (m_State == State_Stopped)
        return S_OK;
    HRESULT hr = CBaseFilter::Stop();
    StopStreaming();
    {
        // Waits for a sample being presented right now.
        CritSecGuard render(m_RendererLock);
        WithdrawSample();
        m_bEOS = false;
        m_bEOSDelivered = false;
    }
    SetReady(true);
    return hr;
}

HRESULT CBaseRenderer::Pause() {
    CritSecGuard guard(m_InterfaceLock);
    FILTER_STATE old = m_State;
    if (old == State_Stopped) {
        // Cleared before the base call, so that a leftover end of stream does not make Receive
        // reject the first samples of the new session.
        CritSecGuard render(m_RendererLock);
        m_bEOS = false;
        m_bEOSDelivered = false;
    }
    HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr))
        return hr;
    // Cancels the advise but keeps the sample in hand; its thread stays in Receive, and the next
    // Run schedules the sample again.
    if (old == State_Running)
        StopStreaming();

    bool ready;
    {
        CritSecGuard render(m_RendererLock);
        // An unconnected pin can never deliver a first sample, so waiting for one would leave the
        // pause incomplete for good.
        ready = !m_pInputPin->IsConnected() || m_pMediaSample || m_bEOS;
    }
    SetReady(ready);
    return ready ? S_OK : S_FALSE;
}

HRESULT CBaseRenderer::Run(REFERENCE_TIME start) {
    CritSecGuard guard(m_InterfaceLock);
    if (m_State == State_Running)
        return S_OK;
    HRESULT hr = CBaseFilter::Run(start);
    if (FAILED(hr))
        return hr;
    // A running renderer has no pending transition.
    SetReady(true);
    if (!m_pInputPin->IsConnected()) {
        // Nothing can reach an unconnected pin: its stream is complete each time it starts, so
        // the graph that waits for every renderer to finish (after a seek too) is not held up
        // by this one.
        CritSecGuard render(m_RendererLock);
        m_bEOS = true;
        m_bEOSDelivered = false;
    }
    // Comes after the base call, since scheduling the held sample reads m_tStart and m_pClock.
    return StartStreaming();
}

HRESULT CBaseRenderer::GetState(DWORD milliseconds, FILTER_STATE* state) {
    if (!state)
        return E_POINTER;
    FILTER_STATE current;
    {
        // The lock is dropped before the wait below: Receive and EndOfStream need it to set
        // m_evComplete, so holding it would block the very event awaited.
        CritSecGuard guard(m_InterfaceLock);
        current = m_State;
    }
    *state = current;
    if (current == State_Paused && WaitForSingleObject(m_evComplete.Get(), milliseconds) != WAIT_OBJECT_0) {
        return VFW_S_STATE_INTERMEDIATE;
    }
    return S_OK;
}

HRESULT CBaseRenderer::StartStreaming() {
    CritSecGuard render(m_RendererLock);
    if (m_bStreaming)
        return S_OK;
    m_bStreaming = true;
    if (m_pMediaSample)
        ScheduleSample(m_pMediaSample);
    // Does nothing while a sample is in hand; Receive then sends the completion after presenting
    // it.
    SendEndOfStream();
    return S_OK;
}

HRESULT CBaseRenderer::StopStreaming() {
    CritSecGuard render(m_RendererLock);
    m_bStreaming = false;
    m_bDueNow = false;
    CancelAdvise();
    return S_OK;
}

// Stamps are relative to the start of the run, in 100 ns units. With m_tStart 50,000,000 and a
// stamp of 10,000,000, the sample is due at 60,000,000, one second into the run.
void CBaseRenderer::ScheduleSample(IMediaSample* sample) {
    CancelAdvise();
    REFERENCE_TIME start = 0, stop = 0;
    // A sample with a start but no stop time still counts as stamped, as GetTime then returns a
    // success code.
    bool stamped = SUCCEEDED(sample->GetTime(&start, &stop));
    if (stamped && m_pClock) {
        DWORD_PTR cookie = 0;
        if (SUCCEEDED(m_pClock->AdviseTime(m_tStart, start, reinterpret_cast<HEVENT>(m_RenderEvent.Get()), &cookie))) {
            m_dwAdvise = cookie;
            // The clock that took the advise is kept, because the cookie means nothing to another
            // clock should m_pClock change.
            m_pAdviseClock = m_pClock;
            m_tDue = m_tStart + start;
            return;
        }
    }
    // No clock, no time stamp or no advise: present it now.
    m_bDueNow = true;
    SetEvent(m_RenderEvent.Get());
}

bool CBaseRenderer::IsDue() {
    if (!m_bStreaming)
        return false;
    if (m_bDueNow)
        return true;
    if (!m_dwAdvise || !m_pAdviseClock)
        return false;
    // The event may be left over from an earlier advise: believe the clock.
    REFERENCE_TIME now = 0;
    // The wake-up is already used up, so a clock that fails gets the sample presented instead of
    // leaving the thread waiting.
    if (FAILED(m_pAdviseClock->GetTime(&now)))
        return true;
    return now >= m_tDue;
}

// May be called when no advise is pending; a zero cookie marks that case.
void CBaseRenderer::CancelAdvise() {
    if (m_dwAdvise && m_pAdviseClock)
        m_pAdviseClock->Unadvise(m_dwAdvise);
    m_dwAdvise = 0;
    m_pAdviseClock = nullptr;
}

void CBaseRenderer::WithdrawSample() {
    CancelAdvise();
    m_bDueNow = false;
    if (m_pMediaSample) {
        m_pMediaSample->Release();
        m_pMediaSample = nullptr;
        // Wake the streaming thread waiting with it.
        SetEvent(m_RenderEvent.Get());
    }
}

HRESULT CBaseRenderer::Receive(IMediaSample* sample) {
    {
        CritSecGuard guard(m_InterfaceLock);
        if (m_State == State_Stopped)
            return VFW_E_WRONG_STATE;
        // Refused with S_FALSE, which tells the upstream filter to stop sending without treating
        // it as an error.
        if (m_pInputPin->IsFlushing())
            return S_FALSE;
        CritSecGuard render(m_RendererLock);
        if (m_bEOS)
            return VFW_E_SAMPLE_REJECTED_EOS;
        // One streaming thread delivers to the pin, one sample at a time.
        if (m_pMediaSample)
            return E_UNEXPECTED;
        m_pMediaSample = sample;
        // This reference is given up either by WithdrawSample or after presentation, whichever
        // clears m_pMediaSample.
        sample->AddRef();
        m_bDueNow = false;
        // Drops a signal left by an earlier sample. It must precede ScheduleSample, which may set
        // the event at once.
        ResetEvent(m_RenderEvent.Get());
        if (m_bStreaming) {
            ScheduleSample(sample);
        } else {
            OnReceiveFirstSample(sample);
            SetReady(true);
        }
    }

    // Wait, without any lock, until the sample is due or withdrawn.
    for (;;) {
        WaitForSingleObject(m_RenderEvent.Get(), INFINITE);
        // Only the renderer lock is taken here. Stop holds the interface lock while it waits for
        // this one, so asking for both in the opposite order could deadlock.
        CritSecGuard render(m_RendererLock);
        // Comparing pointers is enough: no other sample can be taken in until this call returns.
        if (m_pMediaSample != sample)
            return S_OK; // withdrawn by a stop or a flush
        if (!IsDue())
            continue;

        CancelAdvise();
        m_bDueNow = false;
        OnRenderStart(sample);
        HRESULT hr = DoRenderSample(sample);
        OnRenderEnd(sample);
        // Cleared before SendEndOfStream, which refuses to report completion while a sample is in
        // hand.
        m_pMediaSample = nullptr;
        sample->Release();
        SendEndOfStream();
        return hr;
    }
}

// Sends at most one completion until a stop, a flush or a new start from stopped clears
// m_bEOSDelivered.
void CBaseRenderer::SendEndOfStream() {
    if (!m_bEOS || m_bEOSDelivered || !m_bStreaming || m_pMediaSample)
        return;
    m_bEOSDelivered = true;
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

HRESULT CBaseRenderer::EndOfStream() {
    CritSecGuard guard(m_InterfaceLock);
    if (m_State == State_Stopped || m_pInputPin->IsFlushing())
        return S_OK;
    CritSecGuard render(m_RendererLock);
    m_bEOS = true;
    // A stream that ends before any sample must still complete a pending pause.
    SetReady(true);
    SendEndOfStream();
    return S_OK;
}

HRESULT CBaseRenderer::BeginFlush() {
    CritSecGuard guard(m_InterfaceLock);
    {
        CritSecGuard render(m_RendererLock);
        WithdrawSample();
        m_bEOS = false;
        m_bEOSDelivered = false;
    }
    // Paused again waits for a new first sample.
    if (m_State == State_Paused)
        SetReady(false);
    return S_OK;
}

HRESULT CBaseRenderer::EndFlush() {
    CritSecGuard guard(m_InterfaceLock);
    CritSecGuard render(m_RendererLock);
    m_bEOS = false;
    m_bEOSDelivered = false;
    return S_OK;
}
