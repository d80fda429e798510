#pragma once
// IWindowLayout: the ordered child windows of one window and their placement.
// IWindowLayoutChild: implemented by the handlers of child windows that hold a reference to
// their owner; the layout makes them drop it when it is finalised.

#include "foundation/IWindow.h"

namespace Vesko {
namespace WindowApiHelpers {

MIDL_INTERFACE("AB407813-F5AA-48AB-BD5B-E7901CD53932")
IWindowLayout : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow * window) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow * *window) = 0;
    // Appends a child; *index receives its position.
    virtual HRESULT STDMETHODCALLTYPE InsertChildWindow(IWindow * child, unsigned* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildWindowCount(unsigned* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildWindow(unsigned index, IWindow** child) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateLayout() = 0;
    // Called when the owning window is destroyed: each child's handler drops its owner.
    virtual HRESULT STDMETHODCALLTYPE Finalize() = 0;
};

MIDL_INTERFACE("34DA09D9-42D3-464B-9CCD-12BE17267910")
IWindowLayoutChild : public IUnknown {
    // Keeps a counted reference to the owner.
    virtual HRESULT STDMETHODCALLTYPE SetOwner(IUnknown * owner) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseOwner() = 0;
};

} // namespace WindowApiHelpers
} // namespace Vesko

__CRT_UUID_DECL(Vesko::WindowApiHelpers::IWindowLayout, 0xAB407813, 0xF5AA, 0x48AB, 0xBD, 0x5B, 0xE7, 0x90, 0x1C, 0xD5,
                0x39, 0x32)
__CRT_UUID_DECL(Vesko::WindowApiHelpers::IWindowLayoutChild, 0x34DA09D9, 0x42D3, 0x464B, 0x9C, 0xCD, 0x12, 0xBE, 0x17,
                0x26, 0x79, 0x10)
