/*
 * Moves a filter's pins through the stopped, paused and running states and answers the graph's
 * queries about the filter. Stop, Pause and Run walk the pins under m_pLock and call Inactive,
 * Active or Run on the connected ones. A run from stopped goes through Pause, so pins are
 * activated before they run. The pins come from GetPinCount and GetPin, which the derived class
 * supplies. NotifyEvent takes no lock and sends through the event sink that JoinFilterGraph
 * stored.
 */
#include "platform/BaseFilter.h"

#include <new>

#include "platform/BasePin.h"
#include "platform/EnumPins.h"

CBaseFilter::CBaseFilter(const wchar_t* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(name, outer), m_pLock(lock), m_clsid(clsid) {}

CBaseFilter::~CBaseFilter() = default;

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IBaseFilter))
        return GetInterface(static_cast<IBaseFilter*>(this), out);
    if (IsEqualIID(iid, IID_IMediaFilter))
        return GetInterface(static_cast<IMediaFilter*>(this), out);
    if (IsEqualIID(iid, IID_IPersist))
        return GetInterface(static_cast<IPersist*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

// A failing pin does not end the walk: the remaining pins are still deactivated and the filter
// still becomes stopped. If pins 0 and 2 fail, the result is pin 0's error.
HRESULT CBaseFilter::Stop() {
    CritSecGuard guard(m_pLock);
    HRESULT result = S_OK;
    if (m_State != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Inactive();
                if (FAILED(hr) && SUCCEEDED(result))
                    result = hr;
            }
        }
    }
    m_State = State_Stopped;
    return result;
}

HRESULT CBaseFilter::Pause() {
    CritSecGuard guard(m_pLock);
    // Pins are activated only when leaving the stopped state; going from running to paused changes
    // m_State and calls no pin.
    if (m_State == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    // Written after the loop, so IsStopped() is still true while the pins' Active hooks run.
    m_State = State_Paused;
    return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME start) {
    CritSecGuard guard(m_pLock);
    if (m_State == State_Stopped) {
        // Pause enters m_pLock again on this thread, so the lock has to be recursive.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    // A call while already running replaces the start time but does not call the pins again.
    m_tStart = start;
    if (m_State == State_Paused) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Run(start);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

// Answers at once from the atomic state, without the lock; the time-out is not used.
HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
    if (!state)
        return E_POINTER;
    *state = m_State;
    return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
    CritSecGuard guard(m_pLock);
    m_pClock = clock;
    return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock) {
    CritSecGuard guard(m_pLock);
    return CopyToOut(clock, m_pClock);
}

HRESULT CBaseFilter::EnumPins(IEnumPins** pins) {
    if (!pins)
        return E_POINTER;
    *pins = nullptr;
    HRESULT hr = S_OK;
    CEnumPins* enumerator = new (std::nothrow) CEnumPins(this, &hr);
    if (!enumerator)
        return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // No reference has been handed out yet, so the object is deleted directly and not
        // released.
        delete enumerator;
        return hr;
    }
    return GetInterface(static_cast<IEnumPins*>(enumerator), reinterpret_cast<void**>(pins));
}

// Compares the whole name, case included, with the string that CBasePin::QueryId hands out. If two
// pins share a name, the lower index wins.
HRESULT CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!id || !pin)
        return E_POINTER;
    *pin = nullptr;
    CritSecGuard guard(m_pLock);
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* candidate = GetPin(i);
        if (candidate && lstrcmpW(candidate->Name(), id) == 0) {
            return GetInterface(static_cast<IPin*>(candidate), reinterpret_cast<void**>(pin));
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info)
        return E_POINTER;
    CritSecGuard guard(m_pLock);
    // Cuts a long name to fit: achName holds 128 characters, so at most 127 are copied before the
    // terminator.
    lstrcpynW(info->achName, m_name.c_str(), ARRAYSIZE(info->achName));
    info->pGraph = m_pGraph;
    // The caller receives a counted reference and must release pGraph, although the filter itself
    // holds none.
    if (info->pGraph)
        info->pGraph->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    CritSecGuard guard(m_pLock);
    m_pGraph = graph;
    // Cleared first, so leaving the graph (null) or joining one without an event sink leaves no
    // old sink behind.
    m_pSink = nullptr;
    if (graph) {
        // The graph owns the filter: keep its event sink without a reference, else neither
        // would ever be freed.
        IMediaEventSink* sink = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) && sink) {
            m_pSink = sink;
            sink->Release();
        }
    }
    m_name = name ? name : L"";
    return S_OK;
}

HRESULT CBaseFilter::QueryVendorInfo(LPWSTR* info) {
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
    // Read once, so the null test and the call use the same pointer even if JoinFilterGraph
    // changes m_pSink in between.
    IMediaEventSink* sink = m_pSink;
    if (!sink)
        return E_NOTIMPL;
    return sink->Notify(code, param1, param2);
}
