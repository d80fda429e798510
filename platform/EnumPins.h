#pragma once
// CEnumPins: IEnumPins over the pins a filter had when the enumerator was made.

#include <vector>

#include <dshow.h>

#include "foundation/ComPointer.h"
#include "platform/Unknown.h"

class CBaseFilter;

class CEnumPins : public CUnknown, public IEnumPins {
public:
    CEnumPins(CBaseFilter* filter, HRESULT* result);
    CEnumPins(const CEnumPins& other, HRESULT* result);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** clone) override;

private:
    std::vector<ComPointer<IPin>> m_pins;
    size_t m_position = 0; // an enumerator is used by one thread at a time
};
