#pragma once
// FakeVideoProcAmp: a camera's video amplifier for tests. It answers the white-balance range and
// value it was given and records every Set; other properties fail as a camera without them.

#include <strmif.h>

#include <vector>

#include "foundation/ComBase.h"

namespace TestSupport {

class FakeVideoProcAmp : public ComBase<QiList<IAMVideoProcAmp, QiListNil>> {
public:
    struct SetCall {
        long property;
        long value;
        long flags;
    };

    // A camera whose white balance runs from `minimum` to `maximum`.
    FakeVideoProcAmp(long minimum, long maximum, long defaultValue, long value, long flags);

    HRESULT STDMETHODCALLTYPE GetRange(long property, long* minimum, long* maximum, long* step, long* defaultValue,
                                       long* capsFlags) override;
    HRESULT STDMETHODCALLTYPE Set(long property, long value, long flags) override;
    HRESULT STDMETHODCALLTYPE Get(long property, long* value, long* flags) override;

    // The camera moves its value itself (automatic mode).
    void SetCameraValue(long value) { m_value = value; }
    const std::vector<SetCall>& Calls() const { return m_calls; }
    // References held by others than the test's own one.
    ULONG OtherReferences() {
        AddRef();
        return Release() - 1;
    }

private:
    long m_minimum, m_maximum, m_default, m_value, m_flags;
    std::vector<SetCall> m_calls;
};

} // namespace TestSupport
