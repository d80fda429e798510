#pragma once
// CEnumMediaTypes: IEnumMediaTypes over a pin's preferred types (CBasePin::GetMediaType).
// The records it hands out belong to the caller (DeleteMediaType).

#include <dshow.h>

#include "foundation/ComPointer.h"
#include "platform/Unknown.h"

class CBasePin;

class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
public:
    explicit CEnumMediaTypes(CBasePin* pin, int position = 0);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** clone) override;

private:
    CBasePin* m_pin;
    ComPointer<IPin> m_pinReference; // keeps the pin (and so its filter) alive
    int m_position;                  // an enumerator is used by one thread at a time
};
