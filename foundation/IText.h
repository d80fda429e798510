/*
 * Gives callers one COM interface for setting up a label's text, icon, font and colours, with
 * drawing and the creation and discarding of its resources as separate calls on the same object.
 * Code that holds only an IUnknown gets here through QueryText.
 */
#pragma once
// IText: the passive text label of the bars, with an optional icon and transient messages.

#include <unknwn.h>

#include <dwrite.h>

#include <string>

MIDL_INTERFACE("80459091-5743-42BF-BA84-3F3C02C7BCFA")
IText : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetIconResourceId(UINT id) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIconFile(std::wstring path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(std::wstring text) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowMessage(std::wstring text, int lineCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderColor(float r, float g, float b, float a) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTextColor(float r, float g, float b, float a) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFont(const wchar_t* family, IDWriteFontCollection* collection,
                                              DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                                              DWRITE_FONT_STRETCH stretch, float size, const wchar_t* locale) = 0;
    virtual HRESULT STDMETHODCALLTYPE Draw() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadIconFromResource() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadIconFromFile() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTextLayout(std::wstring text) = 0;
};
// Supplies the value of __uuidof(IText) for MinGW builds, so these bytes must stay equal to the
// GUID string on the declaration.
__CRT_UUID_DECL(IText, 0x80459091, 0x5743, 0x42BF, 0xBA, 0x84, 0x3F, 0x3C, 0x02, 0xC7, 0xBC, 0xFA)

inline HRESULT QueryText(IUnknown* object, IText** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // *out is already null here, so a caller that ignores the error finds a null pointer and not a
    // stale one.
    if (!object)
        return E_POINTER;
    // On success the caller owns the reference that QueryInterface added and must release it.
    return object->QueryInterface(__uuidof(IText), reinterpret_cast<void**>(out));
}
