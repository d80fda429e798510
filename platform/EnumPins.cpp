/*
 * Takes a referenced snapshot of a filter's pins at construction and walks that list. Next, Skip
 * and Reset move only an index, so pins added or removed later do not show up, and the listed pins
 * stay alive as long as the enumerator.
 */
#include "platform/EnumPins.h"

#include <new>

#include "platform/BaseFilter.h"
#include "platform/BasePin.h"

CEnumPins::CEnumPins(CBaseFilter* filter, HRESULT* result) : CUnknown(L"Pin enumerator", nullptr) {
    // Keeps the count and the pins consistent while they are read.
    CritSecGuard guard(filter->InterfaceLock());
    int count = filter->GetPinCount();
    for (int i = 0; i < count; ++i) {
        CBasePin* pin = filter->GetPin(i);
        if (pin)
            m_pins.emplace_back(static_cast<IPin*>(pin));
    }
    if (result)
        *result = S_OK;
}

// Copies the snapshot of the other enumerator, so the filter is neither asked nor locked.
CEnumPins::CEnumPins(const CEnumPins& other, HRESULT* result)
    : CUnknown(L"Pin enumerator", nullptr), m_pins(other.m_pins), m_position(other.m_position) {
    if (result)
        *result = S_OK;
}

HRESULT CEnumPins::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IEnumPins))
        return GetInterface(static_cast<IEnumPins*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
    if (!pins)
        return E_POINTER;
    if (!fetched && count != 1)
        return E_INVALIDARG;
    ULONG n = 0;
    while (n < count && m_position < m_pins.size()) {
        // Each pin goes out with its own reference, which the caller must release.
        pins[n++] = SafeAddRef(m_pins[m_position++].Get());
    }
    if (fetched)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumPins::Skip(ULONG count) {
    // Cannot underflow, as the position never passes the size. With 3 pins and position 1, Skip(2)
    // reaches the end with S_OK, while Skip(3) stops there with S_FALSE.
    size_t left = m_pins.size() - m_position;
    if (count > left) {
        m_position = m_pins.size();
        return S_FALSE;
    }
    m_position += count;
    return S_OK;
}

HRESULT CEnumPins::Reset() {
    m_position = 0;
    return S_OK;
}

HRESULT CEnumPins::Clone(IEnumPins** clone) {
    if (!clone)
        return E_POINTER;
    *clone = nullptr;
    HRESULT hr = S_OK;
    CEnumPins* copy = new (std::nothrow) CEnumPins(*this, &hr);
    if (!copy)
        return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumPins*>(copy), reinterpret_cast<void**>(clone));
}
