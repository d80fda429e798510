#pragma once
// IWindowBar: the bars that change with the work mode (left, bottom, full-view).

#include <unknwn.h>

MIDL_INTERFACE("4A5C7370-FE1A-4651-B2C9-CEDF9DF10B00")
IWindowBar : public IUnknown {
    // Shows the widgets of a work mode: 0 live camera, 1 playback, 2 drawing.
    virtual HRESULT STDMETHODCALLTYPE SetMode(int mode) = 0;
};
__CRT_UUID_DECL(IWindowBar, 0x4A5C7370, 0xFE1A, 0x4651, 0xB2, 0xC9, 0xCE, 0xDF, 0x9D, 0xF1, 0x0B, 0x00)
