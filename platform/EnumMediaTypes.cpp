/*
 * Walks a pin's types by index, asking the pin for each one on demand, so no list is stored and
 * the end is found only when the pin stops answering S_OK. Position is the only state that moves.
 */
#include "platform/EnumMediaTypes.h"

#include <new>

#include "platform/BasePin.h"

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, int position)
    : CUnknown(L"Media type enumerator", nullptr), m_pin(pin), m_pinReference(static_cast<IPin*>(pin)),
      m_position(position) {}

HRESULT CEnumMediaTypes::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IEnumMediaTypes))
        return GetInterface(static_cast<IEnumMediaTypes*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// Returns S_FALSE when the pin runs out: at position 2 of 3 types, a request for 4 yields one.
HRESULT CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
    if (!types)
        return E_POINTER;
    // Without fetched, a caller asking for several could not tell how many arrived.
    if (!fetched && count != 1)
        return E_INVALIDARG;
    ULONG n = 0;
    while (n < count) {
        CMediaType type;
        if (m_pin->GetMediaType(m_position, &type) != S_OK)
            break;
        // The caller frees the record with DeleteMediaType, so it needs a heap copy, not this
        // local.
        AM_MEDIA_TYPE* copy = CreateMediaType(&type);
        if (!copy) {
            // On failure the caller gets nothing, so the copies already made are freed here.
            for (ULONG i = 0; i < n; ++i)
                DeleteMediaType(types[i]);
            if (fetched)
                *fetched = 0;
            return E_OUTOFMEMORY;
        }
        types[n++] = copy;
        ++m_position;
    }
    if (fetched)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

// Running out leaves the position at the first missing index.
HRESULT CEnumMediaTypes::Skip(ULONG count) {
    while (count > 0) {
        CMediaType type;
        if (m_pin->GetMediaType(m_position, &type) != S_OK)
            return S_FALSE;
        ++m_position;
        --count;
    }
    return S_OK;
}

HRESULT CEnumMediaTypes::Reset() {
    m_position = 0;
    return S_OK;
}

HRESULT CEnumMediaTypes::Clone(IEnumMediaTypes** clone) {
    if (!clone)
        return E_POINTER;
    *clone = nullptr;
    // The copy continues from the current position and then moves independently.
    CEnumMediaTypes* copy = new (std::nothrow) CEnumMediaTypes(m_pin, m_position);
    if (!copy)
        return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumMediaTypes*>(copy), reinterpret_cast<void**>(clone));
}
