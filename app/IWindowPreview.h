#pragma once
// IWindowPreview: what the application object asks of the preview window, which owns the three
// work-area engines (live camera, playback, drawing board).

#include <d2d1.h>
#include <unknwn.h>

MIDL_INTERFACE("CAE8CC49-4215-4732-BE2A-743DFA8D8A4E")
IWindowPreview : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ShowSettingsDialog() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartRecording() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopRecording() = 0;
    // Degrees, the rotate slider's value minus 180.
    virtual HRESULT STDMETHODCALLTYPE SetRotation(int angle) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetZoom(float factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) = 0;
    // Asks before a mode change; returns 1 to cancel, 0 to go on.
    virtual HRESULT STDMETHODCALLTYPE ConfirmLeaveMode(int mode) = 0;
    // 0 live camera, 1 playback, 2 drawing board.
    virtual HRESULT STDMETHODCALLTYPE SwitchMode(int mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFreeze(BOOL freeze) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMainWindowMoved() = 0;
    // Opens the current camera and microphone and applies the flicker setting.
    virtual HRESULT STDMETHODCALLTYPE ReopenCamera() = 0;
};
__CRT_UUID_DECL(IWindowPreview, 0xCAE8CC49, 0x4215, 0x4732, 0xBE, 0x2A, 0x74, 0x3D, 0xFA, 0x8D, 0x8A, 0x4E)
