#pragma once
// How the test-only filters' create functions hand a filter just made to their caller.

#include <windows.h>

namespace TestSupport {

// The interface `iid` of `filter` (made with `new (std::nothrow)`, so null when memory ran out)
// when its construction gave `hr` S_OK; otherwise the failure, and the filter is freed.
template <class Filter> HRESULT HandOutFilter(Filter* filter, HRESULT hr, REFIID iid, void** out) {
    if (!filter)
        return E_OUTOFMEMORY;
    filter->NonDelegatingAddRef();
    if (SUCCEEDED(hr))
        hr = filter->NonDelegatingQueryInterface(iid, out);
    filter->NonDelegatingRelease();
    return hr;
}

} // namespace TestSupport
