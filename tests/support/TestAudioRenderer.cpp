/*
 * Builds a filter with a single input pin that accepts audio of any format and adds no handling of
 * the samples. The creation function has the signature of an ObjectCreator, so it can be
 * registered as a class.
 */
#include "tests/support/TestAudioRenderer.h"

#include <new>

#include "foundation/CritSec.h"
#include "platform/BaseFilter.h"
#include "platform/BaseInputPin.h"

namespace TestSupport {

namespace {

class SoundSinkPin : public CBaseInputPin {
public:
    SoundSinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result)
        : CBaseInputPin(L"Test audio input", filter, lock, result, L"Audio Input pin (rendered)") {}

    HRESULT CheckMediaType(const CMediaType* type) override {
        // Only the major type is checked; S_FALSE refuses the type.
        return IsEqualGUID(type->majortype, MEDIATYPE_Audio) ? S_OK : S_FALSE;
    }
};

class TestAudioRendererFilter : public CBaseFilter {
public:
    explicit TestAudioRendererFilter(HRESULT* result)
        : CBaseFilter(L"Test audio renderer", nullptr, &m_lock, CLSID_AudioRender), m_pin(this, &m_lock, result) {}

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

private:
    // Declared before the pin, which is given its address, so that it is constructed first and
    // destroyed last.
    CCritSec m_lock;
    SoundSinkPin m_pin;
};

} // namespace

HRESULT CreateTestAudioRenderer(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = S_OK;
    auto* filter = new (std::nothrow) TestAudioRendererFilter(&hr);
    if (!filter)
        return E_OUTOFMEMORY;
    // Holds a reference during the query: on success the caller's reference keeps the filter
    // alive, otherwise the release below frees it.
    filter->NonDelegatingAddRef();
    if (SUCCEEDED(hr))
        hr = filter->NonDelegatingQueryInterface(iid, out);
    filter->NonDelegatingRelease();
    return hr;
}

} // namespace TestSupport
