#pragma once
// IAudioChangeListener: told by the microphone model when its list changes. Called on the Core
// Audio notification thread.

#include <windows.h>

#include <unknwn.h>

MIDL_INTERFACE("3E0B7C52-9A41-4F6D-8E27-5C1D2B9F4A63")
IAudioChangeListener : public IUnknown {
    // `change` 1: a microphone was appended at `index`; 2: the microphone at `index` was removed.
    virtual HRESULT STDMETHODCALLTYPE OnAudioDeviceChange(int index, int change) = 0;
};
__CRT_UUID_DECL(IAudioChangeListener, 0x3E0B7C52, 0x9A41, 0x4F6D, 0x8E, 0x27, 0x5C, 0x1D, 0x2B, 0x9F, 0x4A, 0x63)

namespace AudioChange {
enum : int {
    Added = 1,
    Removed = 2,
};
} // namespace AudioChange
