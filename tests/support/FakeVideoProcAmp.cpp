/*
 * Keeps one white-balance setting in memory and answers for that property alone. Set replaces the
 * value and flags that the next Get returns, while SetCameraValue changes the value without
 * leaving a record in Calls.
 */
#include "tests/support/FakeVideoProcAmp.h"

#include <vfwmsgs.h>

namespace TestSupport {

namespace {
constexpr long kWhiteBalance = 7;
}

FakeVideoProcAmp::FakeVideoProcAmp(long minimum, long maximum, long defaultValue, long value, long flags)
    : m_minimum(minimum), m_maximum(maximum), m_default(defaultValue), m_value(value), m_flags(flags) {}

HRESULT FakeVideoProcAmp::GetRange(long property, long* minimum, long* maximum, long* step, long* defaultValue,
                                   long* capsFlags) {
    if (property != kWhiteBalance)
        return E_PROP_ID_UNSUPPORTED;
    *minimum = m_minimum;
    *maximum = m_maximum;
    *step = 1;
    *defaultValue = m_default;
    *capsFlags = 3;
    return S_OK;
}

HRESULT FakeVideoProcAmp::Set(long property, long value, long flags) {
    // Recorded before the property is checked, so refused calls appear in Calls too. The value is
    // stored as given, even outside the minimum and maximum.
    m_calls.push_back(SetCall{property, value, flags});
    if (property != kWhiteBalance)
        return E_PROP_ID_UNSUPPORTED;
    m_value = value;
    m_flags = flags;
    return S_OK;
}

HRESULT FakeVideoProcAmp::Get(long property, long* value, long* flags) {
    if (property != kWhiteBalance)
        return E_PROP_ID_UNSUPPORTED;
    *value = m_value;
    *flags = m_flags;
    return S_OK;
}

} // namespace TestSupport
