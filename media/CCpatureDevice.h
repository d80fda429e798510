#pragma once
// CCpatureDevice: the one camera graph of the process: capture filter, MJPEG decoder and
// either the renderer plug-in's filter or a Sample Grabber with a Null Renderer. Other code
// reaches it through the functions of CameraGraph.h.

#include <windows.h>

#include <dshow.h>

#include <qedit.h>

#include <memory>
#include <string>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "media/CSampleGrabberCB.h"
#include "media/ICoravelCamCallback.h"
#include "media/IDeviceInfo.h"
#include "media/ISampleCaptureGraphBuilder.h"
#include "renderer/IVideoRendererControl.h"

// The camera vendor's MJPEG decoder "KVMJPGDec", an outside filter tried only when the
// system's MJPEG decompressor cannot be created or added:
// {FB8C5A73-9F64-4B27-A5A6-2805711344E6}.
extern const CLSID CLSID_KvMjpegDecoder;

class CCpatureDevice {
public:
    CCpatureDevice() = default;
    ~CCpatureDevice();
    CCpatureDevice(const CCpatureDevice&) = delete;
    CCpatureDevice& operator=(const CCpatureDevice&) = delete;

    HRESULT Open(IDeviceInfo* video, IDeviceInfo* audio, ICoravelCamCallback* callback);
    int Close();
    HRESULT Init(IMoniker* videoMoniker, IMoniker* audioMoniker);

    // E_FAIL without a capture filter, else the QueryInterface result.
    HRESULT GetCameraControl(void** out);
    HRESULT GetVideoProcAmp(void** out);
    HRESULT GetKsControl(void** out);

private:
    BOOL InitCapFilters();
    BOOL BuildPreviewGraph();
    BOOL StartPreview();
    BOOL StopPreview();
    void TearDownGraph();
    // Stops the preview, takes the graph down and releases every filter.
    void ReleaseGraph();
    void FreeCapFilters();
    HRESULT InsertMjpegDecoder();
    BOOL MakeBuilder();
    BOOL MakeFilterGraph();
    void RemoveDownstream(IBaseFilter* filter);
    HRESULT QueryCaptureFilter(REFIID iid, void** out);
    void SetCaptureFilter(IBaseFilter* filter);

    // Every member is guarded by m_lock, except m_VidGrabberCB, which guards itself, and
    // m_videoCapture, which is changed under both m_lock and m_captureFilterLock and read by the
    // control getters under m_captureFilterLock alone. The getters must not wait for m_lock:
    // it is held while the graph stops, and stopping waits for the streaming thread, which may
    // itself ask for a control (the white-balance panel does, at each layout).
    bool m_wantPreview = false;
    ComPointer<IMoniker> m_videoMoniker;
    bool m_previewing = false;
    bool m_previewGraphBuilt = false;
    ComPointer<IGraphBuilder> m_graph;
    ComPointer<IBaseFilter> m_videoCapture;
    ComPointer<IAMStreamConfig> m_streamConfig;
    std::unique_ptr<ISampleCaptureGraphBuilder> m_builder;
    std::wstring m_friendlyName;
    ComPointer<IBaseFilter> m_renderer;
    ComPointer<IVideoRendererControl> m_rendererControl;
    ComPointer<IBaseFilter> m_grabberFilter;
    ComPointer<ISampleGrabber> m_grabber;
    CSampleGrabberCB m_VidGrabberCB;
    AM_MEDIA_TYPE* m_selectedType = nullptr; // owned
    ComPointer<ICoravelCamCallback> m_camCallback;
    CCritSec m_lock;
    CCritSec m_captureFilterLock;
};
