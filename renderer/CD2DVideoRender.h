#pragma once
// CD2DVideoRender: the renderer filter of KvVideoR. It draws nothing: it accepts RGB32 video
// and hands the pixels of every sample it renders to the program's callback.

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "platform/BaseVideoRenderer.h"
#include "platform/FilterSetup.h"
#include "renderer/IVideoRendererControl.h"

#include <atomic>

// Friendly name of the filter (factory template, registration and filter name).
extern const wchar_t kRendererFriendlyName[];
// What the filter mapper records about the filter.
extern const AMOVIESETUP_FILTER g_RendererSetupFilter;
extern const AMOVIESETUP_PIN g_RendererSetupPin;

class CD2DVideoRender : public CBaseVideoRenderer {
public:
    // The factory template's creation function.
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* result);

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT StartStreaming() override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    HRESULT CheckMediaType(const CMediaType* type) override;

private:
    CD2DVideoRender(IUnknown* outer, HRESULT* result);
    ~CD2DVideoRender() override;

    // IVideoRendererControl, a nested interface of the filter: its IUnknown is the filter's.
    class Control : public IVideoRendererControl {
    public:
        explicit Control(CD2DVideoRender* filter) : m_filter(filter) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;
        HRESULT STDMETHODCALLTYPE SetVideoWindow(HWND window) override;
        HRESULT STDMETHODCALLTYPE Reserved1(LONG value) override;
        HRESULT STDMETHODCALLTYPE Reserved2() override;
        HRESULT STDMETHODCALLTYPE SetCallback(ISampleGrabberCB* callback) override;
        HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE* type) override;

    private:
        CD2DVideoRender* const m_filter;
    };

    Control m_control{this};
    std::atomic<HWND> m_hwnd{nullptr};       // null until SetVideoWindow
    BITMAPINFOHEADER m_bmi = {};             // guarded by m_InterfaceLock; read while streaming
    CMediaType m_mediaType;                  // guarded by m_InterfaceLock: the connected type
    CCritSec m_callbackLock;                 // never held while the callback runs
    ComPointer<ISampleGrabberCB> m_callback; // guarded by m_callbackLock
    std::atomic<bool> m_shortSampleLogged{false}; // one log line per run of short samples
};
