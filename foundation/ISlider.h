#pragma once
// ISlider: the horizontal value slider of the bars.

#include <unknwn.h>

#include <string>

MIDL_INTERFACE("E79E9535-620E-4C9A-B028-E19437A7D86B")
ISlider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetIconResourceId(UINT id) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLabel(std::wstring text) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIconFile(std::wstring path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMinimum(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaximum(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetValue(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValue(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTicks(int show, int count) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadIconFromResource() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadIconFromFile() = 0;
};
__CRT_UUID_DECL(ISlider, 0xE79E9535, 0x620E, 0x4C9A, 0xB0, 0x28, 0xE1, 0x94, 0x37, 0xA7, 0xD8, 0x6B)

// Phases in the low word of the slider's command message; the value is in the high word.
enum SliderPhase : WORD {
    SliderPhasePress = 0,
    SliderPhaseRelease = 1,
    SliderPhaseDrag = 2,
};

inline HRESULT QuerySlider(IUnknown* object, ISlider** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!object)
        return E_POINTER;
    return object->QueryInterface(__uuidof(ISlider), reinterpret_cast<void**>(out));
}
