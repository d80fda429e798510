/*
 * Builds and runs a DirectShow graph that carries a camera's frames to a callback. Open stores the
 * callback and the chosen format, then Init releases the old graph and goes through
 * InitCapFilters, BuildPreviewGraph and StartPreview, each needing what the one before it made.
 * Frames end in a custom renderer when that can be created, otherwise in a sample grabber followed
 * by a null renderer; both report to m_VidGrabberCB. ReleaseGraph undoes it all in reverse order.
 * The capture filter has a lock of its own, so the camera control getters need not take the lock
 * held during a whole open.
 */
#include "media/CCpatureDevice.h"

#include <dvdmedia.h>

#include <sstream>

#include "foundation/Log.h"
#include "media/VideoFormatBlock.h"
#include "media/SaveGraphFile.h"

// {FB8C5A73-9F64-4B27-A5A6-2805711344E6}
const CLSID CLSID_KvMjpegDecoder = {0xFB8C5A73, 0x9F64, 0x4B27, {0xA5, 0xA6, 0x28, 0x05, 0x71, 0x13, 0x44, 0xE6}};

namespace {

// {C1F400A4-3F08-11D3-9F0B-006008039E37}
const CLSID kNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
// {C1F400A0-3F08-11D3-9F0B-006008039E37}
const CLSID kSampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

const wchar_t kInitCapFilters[] = L"CCpatureDevice::InitCapFilters";
const wchar_t kBuildPreviewGraph[] = L"CCpatureDevice::BuildPreviewGraph";
const wchar_t kStartPreview[] = L"CCpatureDevice::StartPreview";
const wchar_t kStopPreview[] = L"CCpatureDevice::StopPreview";

// Graph-building failures go to the debugger output only.
void DebugLine(const wchar_t* operation, const wchar_t* message) {
    std::wostringstream line;
    line << L" ***" << L" " << operation << L" " << message << L"\n";
    OutputDebugStringW(line.str().c_str());
}

void DebugLine(const wchar_t* operation, const wchar_t* message, HRESULT hr) {
    std::wostringstream line;
    // The result appears as a signed decimal number: E_FAIL, 0x80004005, is written as
    // -2147467259.
    line << L" ***" << L" " << operation << L" " << message << L" " << static_cast<long>(hr) << L"\n";
    OutputDebugStringW(line.str().c_str());
}

// Lets a smart pointer receive an interface from calls that want void**. The pointer gives up what
// it held first, so it can be reused for a second attempt.
template <class T> void** OutSlot(ComPointer<T>& p) {
    return reinterpret_cast<void**>(p.ReleaseAndGetAddressOf());
}

} // namespace

CCpatureDevice::~CCpatureDevice() {
    CritSecGuard guard(m_lock);
    ReleaseGraph();
    // The selected type belongs to this object and outlives Close; it is freed here or when Open
    // replaces it.
    DeleteMediaType(m_selectedType);
    m_selectedType = nullptr;
}

HRESULT CCpatureDevice::Open(IDeviceInfo* video, IDeviceInfo*, ICoravelCamCallback* callback) {
    // Refused before any state changes, so a call without a callback leaves the current preview as
    // it was.
    if (!callback) {
        LOG_AT_HERE("corvlCamCallback is NULL");
        return E_FAIL;
    }
    ComPointer<IMoniker> moniker;
    {
        // The callback and the selected type are stored under the lock, so that an open on
        // another thread never sees them half replaced.
        CritSecGuard guard(m_lock);
        m_camCallback = callback;
        if (!video) {
            LOG_AT_HERE("videoDevice is NULL");
            return E_FAIL;
        }
        if (FAILED(video->GetMoniker(moniker.ReleaseAndGetAddressOf())) || !moniker) {
            LOG_AT_HERE("videoDevice->GetDeviceMoniker is failed.");
            return E_FAIL;
        }
        // Makes Init go on to build and start the preview; without it Init stops after the capture
        // filter and its format are set up.
        m_wantPreview = true;
        DeleteMediaType(m_selectedType);
        // This object frees the type later, so it takes ownership of what the call returns. Null
        // means that no format was chosen, and InitCapFilters then tries MJPG.
        m_selectedType = video->GetSelectedMediaType();
    }
    return Init(moniker, nullptr);
}

int CCpatureDevice::Close() {
    CritSecGuard guard(m_lock);
    m_videoMoniker = nullptr;
    // Comes before the callback is cleared, so that the graph is asked to stop while its frames
    // still have somewhere to go.
    ReleaseGraph();
    // A closed graph delivers nothing more: the engine it reported to is let go, so that it can
    // end when its owner releases it.
    m_VidGrabberCB.ClearCamCallback();
    m_camCallback = nullptr;
    return 0;
}

HRESULT CCpatureDevice::Init(IMoniker* videoMoniker, IMoniker*) {
    CritSecGuard guard(m_lock);
    m_videoMoniker = videoMoniker;
    // Opening starts from nothing: the three steps below return early or fail on what is left of
    // an earlier graph.
    ReleaseGraph();

    if (!InitCapFilters()) {
        LOG_AT_HERE("InitCapFilters() is failed.");
        return E_FAIL;
    }
    // When a step below fails, the filters made so far stay in place. The next Init, Close or the
    // destructor releases them, since ReleaseGraph runs FreeCapFilters whatever the flags say.
    if (m_wantPreview) {
        if (!BuildPreviewGraph()) {
            LOG_AT_HERE("BuildPreviewGraph() is failed.");
            return E_FAIL;
        }
        if (!StartPreview()) {
            LOG_AT_HERE("StartPreview() is failed.");
            return E_FAIL;
        }
    }
    return S_OK;
}

BOOL CCpatureDevice::MakeBuilder() {
    if (m_builder)
        return TRUE;
    // With nothrow a lack of memory gives null, which the return value reports as FALSE.
    m_builder.reset(new (std::nothrow) ISampleCaptureGraphBuilder());
    return m_builder != nullptr;
}

BOOL CCpatureDevice::MakeFilterGraph() {
    if (m_graph)
        return TRUE;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                  IID_IGraphBuilder, OutSlot(m_graph));
    return SUCCEEDED(hr) && m_graph;
}

// Makes the capture filter from the moniker, puts it into a new graph and sets its format.
// Failures up to adding the filter release everything made so far; trouble with the format alone
// is tolerated, as the camera can run in the one it has.
BOOL CCpatureDevice::InitCapFilters() {
    if (!MakeBuilder()) {
        DebugLine(kInitCapFilters, L"Cannot instantiate graph builder");
        return FALSE;
    }

    SetCaptureFilter(nullptr);
    // The value reported below when there is no moniker and so nothing to bind.
    HRESULT hr = E_FAIL;
    if (m_videoMoniker) {
        ComPointer<IPropertyBag> bag;
        if (SUCCEEDED(m_videoMoniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, OutSlot(bag))) && bag) {
            VARIANT name;
            VariantInit(&name);
            if (bag->Read(L"FriendlyName", &name, nullptr) == S_OK && name.vt == VT_BSTR && name.bstrVal) {
                // The name only labels the filter in the graph, so failing to read it does not
                // stop the open.
                m_friendlyName = name.bstrVal;
            }
            VariantClear(&name);
        }
        ComPointer<IBaseFilter> filter;
        hr = m_videoMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, OutSlot(filter));
        // After a failed bind this stores null, which the check below turns into the error.
        SetCaptureFilter(filter);
    }
    if (!m_videoCapture) {
        DebugLine(kInitCapFilters, L"Cannot create video capture filter.Error = ", hr);
        FreeCapFilters();
        return FALSE;
    }

    if (!MakeFilterGraph()) {
        DebugLine(kInitCapFilters, L"Cannot instantiate filtergraph");
        FreeCapFilters();
        return FALSE;
    }
    // The builder must know the graph before FindInterface and RenderStream are used, since both
    // work on the graph it was given.
    if (m_builder->SetFiltergraph(m_graph) != S_OK) {
        DebugLine(kInitCapFilters, L"Cannot give graph to builder");
        FreeCapFilters();
        return FALSE;
    }
    hr = m_graph->AddFilter(m_videoCapture, m_friendlyName.c_str());
    // A duplicate name counts as success: the filter was added, under a name the graph altered.
    if (hr != S_OK && hr != VFW_S_DUPLICATE_NAME) {
        DebugLine(kInitCapFilters, L"Cannot add vidcap to filtergraph, Error=", hr);
        FreeCapFilters();
        return FALSE;
    }

    // Interleaved is tried first for cameras that deliver sound and picture in one stream, as DV
    // cameras do; others are found by the plain video type.
    hr = m_builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, m_videoCapture, IID_IAMStreamConfig,
                                  OutSlot(m_streamConfig));
    if (hr != S_OK) {
        hr = m_builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_videoCapture, IID_IAMStreamConfig,
                                      OutSlot(m_streamConfig));
    }
    // A camera without this interface is still usable; its format is simply left alone.
    if (hr != S_OK)
        m_streamConfig = nullptr;

    if (m_streamConfig) {
        if (m_selectedType) {
            // Set while the pins are still unconnected, so that the connection made later by
            // RenderStream starts from this format. A refusal is not fatal.
            m_streamConfig->SetFormat(m_selectedType);
        } else {
            // No format chosen: ask the camera for MJPG in its current size, else leave it.
            MediaTypes::OwnedMediaType current;
            // Only the subtype is changed, so size and frame rate stay as the camera reports them.
            if (m_streamConfig->GetFormat(current.Receive()) == S_OK && current.Get() &&
                IsEqualGUID(current->formattype, FORMAT_VideoInfo)) {
                const GUID previous = current->subtype;
                current->subtype = MEDIASUBTYPE_MJPG;
                if (m_streamConfig->SetFormat(current.Get()) != S_OK) {
                    current->subtype = previous;
                    // Puts the old subtype back after a refusal: a camera at 640 by 480 in YUY2
                    // that rejects MJPG is set to YUY2 again.
                    m_streamConfig->SetFormat(current.Get());
                }
            }
        }
    }
    return TRUE;
}

// Adds a decoder to the graph without connecting it. When RenderStream connects pins it tries
// filters already in the graph first, so the decoder is used if the camera sends MJPG and stays
// idle otherwise.
HRESULT CCpatureDevice::InsertMjpegDecoder() {
    if (!m_graph)
        return E_FAIL;
    ComPointer<IBaseFilter> decoder;
    HRESULT hr = CoCreateInstance(CLSID_MjpegDec, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, OutSlot(decoder));
    if (SUCCEEDED(hr)) {
        hr = m_graph->AddFilter(decoder, L"MJPEG Decompressor");
        if (SUCCEEDED(hr))
            return hr;
    }
    // Reached when the system's decoder cannot be created or cannot be added; the pointer is
    // reused, which drops the first decoder.
    hr = CoCreateInstance(CLSID_KvMjpegDecoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, OutSlot(decoder));
    if (SUCCEEDED(hr))
        hr = m_graph->AddFilter(decoder, L"KVMJPGDec");
    return hr;
}

// Adds the end of the graph and connects the camera to it. The built flag is set only at the very
// end, so after a failure StartPreview refuses to run.
BOOL CCpatureDevice::BuildPreviewGraph() {
    if (m_previewGraphBuilt)
        return TRUE;
    if (m_previewing || !m_videoCapture)
        return FALSE;

    // Clears what an earlier attempt that failed halfway may have left in these members.
    m_renderer = nullptr;
    m_rendererControl = nullptr;
    m_grabberFilter = nullptr;
    m_grabber = nullptr;

    HRESULT hr =
        CoCreateInstance(CLSID_D2DVideoRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, OutSlot(m_renderer));
    // Not an error: the empty pointer selects the sample grabber path below and, later, the
    // matching branch in StartPreview.
    if (FAILED(hr))
        m_renderer = nullptr;
    // The result is ignored on purpose of the fallback: a camera that sends uncompressed frames
    // connects without any MJPG decoder.
    InsertMjpegDecoder();

    ComPointer<IBaseFilter> nullRenderer;
    if (m_renderer) {
        hr = m_renderer->QueryInterface(__uuidof(IVideoRendererControl), OutSlot(m_rendererControl));
        if (SUCCEEDED(hr)) {
            // The callback object is a member, so its address stays valid for as long as this
            // object lives; the renderer must not outlast it.
            hr = m_rendererControl->SetCallback(&m_VidGrabberCB);
            if (FAILED(hr)) {
                DebugLine(kBuildPreviewGraph, L"VideoRendererControl Can't set call back, Error=", hr);
                return FALSE;
            }
            hr = m_VidGrabberCB.SetCamCallback(m_camCallback);
        }
        // Catches both a renderer without the control interface and a callback that could not be
        // handed on.
        if (FAILED(hr)) {
            DebugLine(kBuildPreviewGraph, L"m_VidGrabberCB Can't set call back, Error=", hr);
            return FALSE;
        }
        hr = m_graph->AddFilter(m_renderer, L"Kv VideoRender");
        if (FAILED(hr)) {
            DebugLine(kBuildPreviewGraph, L"Failed to add Kv VideoRender to graph, Error=", hr);
            return FALSE;
        }
    } else {
        // The grabber only passes frames along, so it needs a filter behind it; the null renderer
        // takes them and displays nothing.
        hr = CoCreateInstance(kSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, OutSlot(m_grabberFilter));
        if (FAILED(hr)) {
            DebugLine(kBuildPreviewGraph, L"Can't create sampleGrabber  instance, Error=", hr);
            return FALSE;
        }
        hr = CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, OutSlot(nullRenderer));
        if (FAILED(hr)) {
            DebugLine(kBuildPreviewGraph, L"Can't create NullRender  instance, Error=", hr);
            return FALSE;
        }
        hr = m_graph->AddFilter(m_grabberFilter, L"Sample Grabber");
        if (FAILED(hr)) {
            DebugLine(kBuildPreviewGraph, L"Can't Add grabber , Error=", hr);
            return FALSE;
        }
        hr = m_graph->AddFilter(nullRenderer, L"NULL Render");
        if (FAILED(hr)) {
            DebugLine(kBuildPreviewGraph, L"Can't add  NullRender  instance, Error=", hr);
            return FALSE;
        }
        hr = m_grabberFilter->QueryInterface(IID_ISampleGrabber, OutSlot(m_grabber));
        if (FAILED(hr)) {
            DebugLine(kBuildPreviewGraph, L"Can't get grabber interface, Error=", hr);
            return FALSE;
        }
        // Only the major type and subtype are given, so any frame size is accepted. Asking for
        // RGB32 makes the graph put the decoding or colour conversion in front of the grabber.
        AM_MEDIA_TYPE rgb32 = {};
        rgb32.majortype = MEDIATYPE_Video;
        rgb32.subtype = MEDIASUBTYPE_RGB32;
        hr = m_grabber->SetMediaType(&rgb32);
        if (hr != S_OK) {
            DebugLine(kBuildPreviewGraph, L"Could not set Grabber media type, Error=", hr);
            return FALSE;
        }
        // One-shot mode would stop the graph after the first frame.
        hr = m_grabber->SetOneShot(FALSE);
        if (FAILED(hr)) {
            DebugLine(kBuildPreviewGraph, L"Can't set grabber oneshot, Error=", hr);
            return FALSE;
        }
        // The grabber need not keep a copy of the last frame, because each one is delivered
        // through the callback.
        hr = m_grabber->SetBufferSamples(FALSE);
        if (FAILED(hr)) {
            DebugLine(kBuildPreviewGraph, L"Can't SetBufferSamples, Error=", hr);
            return FALSE;
        }
        // The 1 selects BufferCB, which receives a pointer to the data and its length; 0 would
        // select SampleCB.
        hr = m_grabber->SetCallback(&m_VidGrabberCB, 1);
        if (FAILED(hr)) {
            DebugLine(kBuildPreviewGraph, L"Can't SetCallback, Error=", hr);
            return FALSE;
        }
        hr = m_VidGrabberCB.SetCamCallback(m_camCallback);
        if (FAILED(hr)) {
            DebugLine(kBuildPreviewGraph, L"Can't set grabber callback, Error=", hr);
            return FALSE;
        }
    }

    IBaseFilter* sink = m_renderer ? m_renderer.Get() : m_grabberFilter.Get();
    hr = m_builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, m_videoCapture, nullptr, sink);
    // This is a success code, so it has to be told apart from S_OK before the general failure
    // branch below.
    if (hr == VFW_S_NOPREVIEWPIN) {
        // No preview pin: the builder split the capture pin with a Smart Tee.
        if (!m_renderer) {
            // Joins the grabber's output to the null renderer, the last link of the fallback
            // chain.
            hr = m_builder->RenderStream(nullptr, &MEDIATYPE_Video, m_grabberFilter, nullptr, nullRenderer);
            if (hr != S_OK) {
                DebugLine(kBuildPreviewGraph, L"Can't  render stream, Error=", hr);
                m_previewGraphBuilt = false;
                return FALSE;
            }
        }
    } else if (hr != S_OK) {
        DebugLine(kBuildPreviewGraph, L"This graph cannot preview!, Error=", hr);
        m_previewGraphBuilt = false;
        return FALSE;
    }

    // The graph is saved for inspection; not being able to write it never fails the graph.
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH, folder);
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so
    // only lengths from 1 to MAX_PATH mean a usable path. That path ends in a backslash, which is
    // why the file name follows directly.
    if (length != 0 && length <= MAX_PATH) {
        std::wstring path = std::wstring(folder) + L"MorvaneSoftLive.GRF";
        HRESULT saved = SaveGraphFile(m_graph, path.c_str());
        if (FAILED(saved))
            WriteLog("SaveGraphFile failed. hr = 0x%X", static_cast<unsigned>(saved));
    }
    m_previewGraphBuilt = true;
    return TRUE;
}

// Reads the format the pins agreed on, announces it to the callback and only then runs the graph,
// so the receiver knows the frame size before the first frame arrives.
BOOL CCpatureDevice::StartPreview() {
    if (m_previewing)
        return TRUE;
    if (!m_previewGraphBuilt)
        return FALSE;

    ComPointer<IMediaControl> control;
    HRESULT hr = m_graph->QueryInterface(IID_IMediaControl, OutSlot(control));
    if (FAILED(hr)) {
        DebugLine(kStartPreview, L" Cannot run preview graph,Error:", hr);
        return FALSE;
    }

    AM_MEDIA_TYPE connected = {};
    if (m_renderer && m_rendererControl) {
        hr = m_rendererControl->GetMediaType(&connected);
    } else if (m_grabber) {
        hr = m_grabber->GetConnectedMediaType(&connected);
    } else {
        return FALSE;
    }
    if (FAILED(hr)) {
        // The structure was zeroed at the start, so freeing it is harmless even when the call
        // filled in nothing.
        FreeMediaType(connected);
        return FALSE;
    }

    VIDEOINFOHEADER header = {};
    bool described = false;
    if (IsEqualGUID(connected.formattype, FORMAT_VideoInfo)) {
        LOG_AT_HERE("pmtDV formattype:FORMAT_VideoInfo");
        // The block is checked for size before it is copied.
        if (connected.pbFormat && connected.cbFormat >= sizeof(VIDEOINFOHEADER)) {
            header = *reinterpret_cast<const VIDEOINFOHEADER*>(connected.pbFormat);
            described = true;
        }
    } else if (IsEqualGUID(connected.formattype, FORMAT_VideoInfo2)) {
        LOG_AT_HERE("pmtDV formattype:FORMAT_VideoInfo2");
        if (connected.pbFormat && connected.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
            const auto* info2 = reinterpret_cast<const VIDEOINFOHEADER2*>(connected.pbFormat);
            // Copied field by field because the second header has interlace and aspect ratio
            // members in front of bmiHeader, so its bytes do not line up with the first. The
            // callback thus sees one header type for both formats.
            header.rcSource = info2->rcSource;
            header.rcTarget = info2->rcTarget;
            header.dwBitRate = info2->dwBitRate;
            header.dwBitErrorRate = info2->dwBitErrorRate;
            header.AvgTimePerFrame = info2->AvgTimePerFrame;
            header.bmiHeader = info2->bmiHeader;
            described = true;
        }
    } else {
        described = true; // nothing to describe; the frames still flow
    }
    if (!described) {
        WriteLog("Connected format block too small (%u bytes). hr = 0x%X", static_cast<unsigned>(connected.cbFormat),
                 static_cast<unsigned>(E_FAIL));
        FreeMediaType(connected);
        return FALSE;
    }
    if (IsEqualGUID(connected.formattype, FORMAT_VideoInfo) || IsEqualGUID(connected.formattype, FORMAT_VideoInfo2)) {
        // A failure here, or having no callback, ends the start below before the graph runs. For
        // other format types the callback is not asked and the earlier success stands.
        hr = m_camCallback ? m_camCallback->OnStartPreview(connected.subtype, &header) : E_FAIL;
    }
    // Done before Run so that the frame callback has the type from the first frame on. The local
    // copy's format block must not be touched after this line.
    m_VidGrabberCB.SetMediaType(connected); // frees the block
    if (FAILED(hr))
        return FALSE;

    // Run may also return S_FALSE while filters are still changing state; that counts as started.
    hr = control->Run();
    if (FAILED(hr)) {
        WriteLog("IMediaControl run failed. hr = 0x%X", static_cast<unsigned>(hr));
        // A failed Run can leave some filters already running, so the graph is stopped as a whole.
        control->Stop();
        return FALSE;
    }
    m_previewing = true;
    return TRUE;
}

// FALSE means either that nothing was running or that the stop failed; in the second case
// m_previewing stays true.
BOOL CCpatureDevice::StopPreview() {
    if (!m_previewing)
        return FALSE;
    ComPointer<IMediaControl> control;
    HRESULT hr = m_graph ? m_graph->QueryInterface(IID_IMediaControl, OutSlot(control)) : E_POINTER;
    if (SUCCEEDED(hr))
        hr = control->Stop();
    if (FAILED(hr)) {
        DebugLine(kStopPreview, L" Cannot stop preview graph,Error:", hr);
        return FALSE;
    }
    m_previewing = false;
    return TRUE;
}

// Works from the far end back: for capture, decoder, renderer the recursion removes the renderer
// first, then the decoder. The filter passed in stays in the graph.
void CCpatureDevice::RemoveDownstream(IBaseFilter* filter) {
    if (!filter || !m_graph)
        return;
    ComPointer<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins)
        return;
    pins->Reset();
    ComPointer<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPointer<IPin> downstream;
        if (FAILED(pin->ConnectedTo(downstream.ReleaseAndGetAddressOf())) || !downstream)
            continue;
        PIN_INFO info = {};
        if (SUCCEEDED(downstream->QueryPinInfo(&info))) {
            ComPointer<IBaseFilter> next;
            next = info.pFilter;
            // QueryPinInfo hands out a reference to the filter. The smart pointer above has taken
            // its own, so this one is given back.
            if (info.pFilter)
                info.pFilter->Release();
            // Only an input pin on the other side means the connection leads downstream. Without
            // this test the walk would go back through a filter's own input to the filter it came
            // from and never end.
            if (info.dir == PINDIR_INPUT && next) {
                RemoveDownstream(next);
                // Disconnect acts on one pin only, so it is called for both ends of the
                // connection.
                m_graph->Disconnect(downstream);
                m_graph->Disconnect(pin);
                m_graph->RemoveFilter(next);
            }
        }
    }
}

// Needs the capture filter and the graph still in place, because the walk starts from the one and
// removes filters from the other.
void CCpatureDevice::TearDownGraph() {
    m_rendererControl = nullptr;
    RemoveDownstream(m_videoCapture);
    if (m_builder)
        m_builder->ReleaseFilters();
    m_previewing = false;
    m_previewGraphBuilt = false;
}

// The order matters: filters are stopped before they are disconnected, and disconnected before
// FreeCapFilters drops the pointers that TearDownGraph works with. Calling it with nothing open is
// harmless.
void CCpatureDevice::ReleaseGraph() {
    if (m_previewing)
        StopPreview();
    if (m_previewGraphBuilt)
        TearDownGraph();
    FreeCapFilters();
}

// Also the clean-up of a failed InitCapFilters. It resets the builder and the graph together, so
// the next open makes a fresh pair.
void CCpatureDevice::FreeCapFilters() {
    SetCaptureFilter(nullptr);
    m_streamConfig = nullptr;
    m_renderer = nullptr;
    m_rendererControl = nullptr;
    m_grabberFilter = nullptr;
    m_grabber = nullptr;
    m_graph = nullptr;
    m_builder.reset();
}

void CCpatureDevice::SetCaptureFilter(IBaseFilter* filter) {
    // Declared before the guard, so it is destroyed after it. Releasing a camera filter can take
    // long, and the getters would otherwise wait for it.
    ComPointer<IBaseFilter> old; // released after the pointer lock is left
    CritSecGuard guard(m_captureFilterLock);
    old = m_videoCapture;
    m_videoCapture = filter;
}

HRESULT CCpatureDevice::QueryCaptureFilter(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ComPointer<IBaseFilter> filter;
    {
        CritSecGuard guard(m_captureFilterLock);
        // The local reference keeps the filter alive for the query below even if Close drops the
        // member at the same moment.
        filter = m_videoCapture;
    }
    if (!filter)
        return E_FAIL;
    return filter->QueryInterface(iid, out);
}

// Like the two getters after it, fails with E_FAIL while no camera is open. The interface returned
// carries its own reference, which the caller must release.
HRESULT CCpatureDevice::GetCameraControl(void** out) {
    return QueryCaptureFilter(IID_IAMCameraControl, out);
}
HRESULT CCpatureDevice::GetVideoProcAmp(void** out) {
    return QueryCaptureFilter(IID_IAMVideoProcAmp, out);
}
HRESULT CCpatureDevice::GetKsControl(void** out) {
    return QueryCaptureFilter(IID_IKsControl, out);
}
