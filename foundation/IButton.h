/*
 * Defines the COM interface through which callers drive a button without knowing its class,
 * together with the state numbers and a helper that obtains the interface from any COM object. A
 * caller passes its object to the helper, works through the returned pointer and releases it when
 * done.
 */
#pragma once
// IButton: the push buttons of the bars (Button, ColorButton, ZoomButton).

#include <unknwn.h>

#include <string>

// Strings cross this interface as std::wstring, so caller and implementation must be built with
// the same C++ library.
MIDL_INTERFACE("AFECE241-583F-4016-8EBA-8483B9CC9376")
IButton : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetIconResourceId(UINT id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIconResourceId(UINT * id) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIconFile(std::wstring path) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIconFile(std::wstring * path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(std::wstring text, float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetState(int state) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetState(int* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderColor(float r, float g, float b, float a) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTextColor(float r, float g, float b, float a) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSwatchColor(float r, float g, float b, float a) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHover(bool hover) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrawClientArea() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadIconFromResource() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadIconFromFile() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTextLayout() = 0;
};
// Gives __uuidof the id under MinGW; it must stay equal to the one in MIDL_INTERFACE above.
__CRT_UUID_DECL(IButton, 0xAFECE241, 0x583F, 0x4016, 0x8E, 0xBA, 0x84, 0x83, 0xB9, 0xCC, 0x93, 0x76)

// Button states.
enum ButtonState : int {
    // Numbering starts at 1, so a zeroed int matches none of these states.
    ButtonStateDisabled = 1,
    ButtonStateNormal = 2,
    ButtonStatePushedIn = 3,
    ButtonStateSelected = 4,
    ButtonStateInert = 5,
};

// Query helper used by the bars after SharedObject<...>::Create.
inline HRESULT QueryButton(IUnknown* object, IButton** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!object)
        return E_POINTER;
    // On success the caller owns a reference and must release it.
    return object->QueryInterface(__uuidof(IButton), reinterpret_cast<void**>(out));
}
