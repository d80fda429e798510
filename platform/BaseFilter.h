#pragma once
// CBaseFilter: IBaseFilter for a filter with a fixed set of pins, with the state rules
// (Stop, Pause, Run) that activate and deactivate its connected pins, the reference clock and
// the filter graph it has joined.

#include <atomic>
#include <string>

#include <dshow.h>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "platform/Unknown.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter {
public:
    // `lock` is the filter's interface lock: it guards the state, the clock and every pin's
    // connection. It is owned by the derived class and outlives this object.
    CBaseFilter(const wchar_t* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // IPersist
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;

    // IMediaFilter
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD milliseconds, FILTER_STATE* state) override;
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;

    // IBaseFilter
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;

    // The pins, by index; the set does not change while the filter lives.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int index) = 0;

    // Passes an event to the graph that holds the filter (EC_COMPLETE, errors...).
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);

    bool IsStopped() const { return m_State == State_Stopped; }
    bool IsActive() const { return m_State != State_Stopped; }
    FILTER_STATE State() const { return m_State; }
    CCritSec* InterfaceLock() const { return m_pLock; }
    IFilterGraph* GetFilterGraph() const { return m_pGraph; }

protected:
    CCritSec* const m_pLock;
    std::atomic<FILTER_STATE> m_State{State_Stopped}; // written under m_pLock, read by streaming threads
    ComPointer<IReferenceClock> m_pClock;             // guarded by m_pLock
    REFERENCE_TIME m_tStart = 0;                      // guarded by m_pLock: stream time zero of the run

private:
    const CLSID m_clsid;
    std::wstring m_name;              // guarded by m_pLock
    IFilterGraph* m_pGraph = nullptr; // guarded by m_pLock; not referenced: the graph holds us
    // Written under m_pLock, read without it (events are sent from streaming threads that may
    // hold other locks of the filter); not referenced, as the graph.
    std::atomic<IMediaEventSink*> m_pSink{nullptr};
};
