#pragma once
// StreamingFilter: the state changes of a test source filter whose output pins stream on threads
// of their own: they start when the filter leaves the stopped state and are stopped, after the
// allocators were decommitted (a delivery waiting for a buffer returns), when it stops.

#include <windows.h>

#include "foundation/CritSec.h"
#include "platform/BaseFilter.h"

namespace TestSupport {

class StreamingFilter : public CBaseFilter {
public:
    StreamingFilter(const wchar_t* name, REFCLSID clsid) : CBaseFilter(name, nullptr, &m_interfaceLock, clsid) {}

    HRESULT STDMETHODCALLTYPE Pause() override {
        CritSecGuard guard(m_interfaceLock);
        const bool starting = IsStopped();
        HRESULT hr = CBaseFilter::Pause();
        if (SUCCEEDED(hr) && starting)
            StartStreaming();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Stop() override {
        CritSecGuard guard(m_interfaceLock);
        HRESULT hr = CBaseFilter::Stop();
        StopStreaming();
        return hr;
    }

protected:
    // Called with m_interfaceLock held.
    virtual void StartStreaming() = 0;
    virtual void StopStreaming() = 0;

    CCritSec m_interfaceLock;
};

} // namespace TestSupport
