/*
 * Plays one media file through a DirectShow graph whose video goes to a Sample Grabber callback
 * and whose sound goes to the audio renderer. Open takes down the previous graph, creates and
 * joins the filters, runs the graph and starts a thread that waits for the end of the stream. The
 * methods copy the interfaces they need under m_lock and call them after letting it go, because
 * such calls can wait for threads that need the lock. Pause and Stop set m_stopFlag, which ends
 * the event thread; Play starts one again. COM must be initialised on the thread that calls Open.
 */
#include "media/CPlayGraph.h"

#include <mmdeviceapi.h>
#include <propidl.h>

#include <cwctype>
#include <utility>

#include "foundation/Log.h"
#include "media/Player.h"
#include "media/SaveGraphFile.h"
#include "media/VideoFormatBlock.h"

namespace {

// {C1F400A4-3F08-11D3-9F0B-006008039E37}
const CLSID kNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
// {C1F400A0-3F08-11D3-9F0B-006008039E37}
const CLSID kSampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
// PKEY_Device_FriendlyName: {A45C254E-DF1C-4EFD-8020-67D146A850E0}, 14.
const PROPERTYKEY kDeviceFriendlyName = {{0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}},
                                         14};

// How long the event thread, which wakes at once when asked to end, may take before that is
// logged as a fault.
constexpr DWORD kEventThreadEndWait = 5000;

// The cast hides the type from the compiler, so the IID passed in the same call must be the one
// that belongs to T.
template <class T> void** OutSlot(ComPointer<T>& p) {
    return reinterpret_cast<void**>(p.ReleaseAndGetAddressOf());
}

// HRESULT is signed, while %X takes an unsigned int: E_FAIL is logged as 0x80004005.
unsigned Hex(HRESULT hr) {
    return static_cast<unsigned>(hr);
}

// The text from the last "." of the path on, in lower case; empty without a ".".
std::wstring LowerExtension(const wchar_t* path) {
    // A null path counts as empty text. "D:\Clips\Take1.AVI" gives ".avi", while a dot in a folder
    // name only, as in "D:\a.b\take", gives ".b\take", which matches no known extension.
    std::wstring text(path ? path : L"");
    size_t dot = text.rfind(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    std::wstring extension = text.substr(dot);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension;
}

// A filter that cannot be asked counts as not in a graph, so Reset leaves it alone.
bool IsInGraph(IBaseFilter* filter) {
    FILTER_INFO info = {};
    if (FAILED(filter->QueryFilterInfo(&info)))
        return false;
    const bool inGraph = info.pGraph != nullptr;
    // QueryFilterInfo hands out a counted reference to the graph; kept, it would hold the graph
    // alive after Reset.
    if (info.pGraph)
        info.pGraph->Release();
    return inGraph;
}

} // namespace

// The wake event is auto-reset and starts unsignalled. Set while no thread waits, it stays set and
// ends the next thread's first wait early, which costs one extra pass because the loop tests
// m_stopFlag again.
CPlayGraph::CPlayGraph() : m_wakeEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CPlayGraph::~CPlayGraph() {
    Reset();
}

// Each step runs only if the one before it succeeded, and the first failure is what the caller
// gets. The start notification and the saved graph file do not depend on success.
HRESULT CPlayGraph::Open(const wchar_t* path) {
    const bool avi = LowerExtension(path) == L".avi";
    HRESULT hr = Reset();
    if (SUCCEEDED(hr))
        hr = CreateGraph();
    if (SUCCEEDED(hr)) {
        AddFilters(avi); // a missing piece shows in the connections below
        hr = AddSourceAndConnect(path, avi);
    }
    if (SUCCEEDED(hr))
        LogAudioRenderers();

    PlayerNotifyStart();

    ComPointer<IGraphBuilder> graph;
    {
        // The graph is copied under the lock and queried outside it; the results are stored under
        // the lock again further down.
        CritSecGuard guard(m_lock);
        graph = m_graph;
    }
    if (SUCCEEDED(hr) && graph) {
        ComPointer<IBasicVideo> basicVideo;
        ComPointer<IBasicAudio> basicAudio;
        ComPointer<IMediaSeeking> seeking;
        hr = graph->QueryInterface(IID_IBasicVideo, OutSlot(basicVideo));
        if (SUCCEEDED(hr))
            hr = graph->QueryInterface(IID_IBasicAudio, OutSlot(basicAudio));
        if (SUCCEEDED(hr))
            hr = graph->QueryInterface(IID_IMediaSeeking, OutSlot(seeking));
        CritSecGuard guard(m_lock);
        m_basicVideo = basicVideo;
        m_basicAudio = basicAudio;
        m_seeking = seeking;
    }
    // Only a graph that was built whole runs: a failed open stays a failed open.
    if (SUCCEEDED(hr)) {
        ComPointer<IMediaControl> control;
        {
            CritSecGuard guard(m_lock);
            control = m_control;
        }
        if (control) {
            hr = control->Run();
            WriteLog("Run play graph. hr = 0x%X", Hex(hr));
            {
                // Reset left the flag at 1 through EndEventThread. It must be 0 before the event
                // thread starts below, or that thread would end on its first pass.
                CritSecGuard guard(m_lock);
                m_stopFlag = 0;
            }
            if (const auto hook = PlayerCurrentHooks().graphRunning)
                hook();
        }
    }
    if (SUCCEEDED(hr)) {
        CritSecGuard guard(m_lock);
        StartEventThreadLocked();
    }
    // Also reached after a failed open, so the written file shows how far the graph was built.
    SaveGraph();
    return hr;
}

// Creates the pieces in local pointers and publishes them together under m_lock, so another thread
// never sees half a set. A failed creation is logged and leaves a null pointer, which the later
// steps turn into E_POINTER; the result returned is that of the last call made.
HRESULT CPlayGraph::CreateGraph() {
    ComPointer<IGraphBuilder> graph;
    ComPointer<IBaseFilter> nullRenderer, soundRenderer, splitter;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, OutSlot(graph));
    WriteLog("Create filter graph. hr = 0x%X", Hex(hr));
    hr = CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IBaseFilter,
                          OutSlot(nullRenderer));
    WriteLog("Create null render. hr = 0x%X", Hex(hr));
    hr = CoCreateInstance(CLSID_AudioRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, OutSlot(soundRenderer));
    WriteLog("Create audio render. hr = 0x%X", Hex(hr));
    hr = CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, OutSlot(splitter));
    WriteLog("Create avi splitter. hr = 0x%X", Hex(hr));

    ComPointer<IMediaControl> control;
    ComPointer<IMediaSeeking> seeking;
    ComPointer<IMediaEvent> events;
    if (graph) {
        hr = graph->QueryInterface(IID_IMediaControl, OutSlot(control));
        WriteLog("Query media control interface. hr = 0x%X", Hex(hr));
        hr = graph->QueryInterface(IID_IMediaSeeking, OutSlot(seeking));
        WriteLog("Query media seeking interface. hr = 0x%X", Hex(hr));
        hr = graph->QueryInterface(IID_IMediaEvent, OutSlot(events));
        WriteLog("Query media event interface. hr = 0x%X", Hex(hr));
    }
    CritSecGuard guard(m_lock);
    m_graph = graph;
    m_nullRenderer = nullRenderer;
    m_soundRenderer = soundRenderer;
    m_aviSplitter = splitter;
    m_control = control;
    m_seeking = seeking;
    m_events = events;
    return hr;
}

// Must run before the connections: the media type set on the grabber decides what it accepts from
// upstream, and so which filters the graph puts in front of it.
HRESULT CPlayGraph::AddFilters(bool avi) {
    ComPointer<IGraphBuilder> graph;
    ComPointer<IBaseFilter> soundRenderer, nullRenderer, splitter;
    {
        CritSecGuard guard(m_lock);
        graph = m_graph;
        soundRenderer = m_soundRenderer;
        nullRenderer = m_nullRenderer;
        splitter = m_aviSplitter;
    }
    ComPointer<IBaseFilter> grabberFilter;
    HRESULT hr =
        CoCreateInstance(kSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, OutSlot(grabberFilter));
    WriteLog("Create sample grabber. hr = 0x%X", Hex(hr));
    // A missing graph or filter becomes E_POINTER in the log, and the next filter is still tried.
    hr = graph && grabberFilter ? graph->AddFilter(grabberFilter, L"Sample Grabber") : E_POINTER;
    WriteLog("Add sample grabber to graph. hr = 0x%X", Hex(hr));
    hr = graph && soundRenderer ? graph->AddFilter(soundRenderer, L"Sound Render") : E_POINTER;
    WriteLog("Add sound renderer to graph. hr = 0x%X", Hex(hr));
    hr = graph && nullRenderer ? graph->AddFilter(nullRenderer, L"Null Render Filter") : E_POINTER;
    WriteLog("Add null render filter to graph. hr = 0x%X", Hex(hr));

    ComPointer<ISampleGrabber> grabber;
    if (grabberFilter)
        hr = grabberFilter->QueryInterface(IID_ISampleGrabber, OutSlot(grabber));
    {
        CritSecGuard guard(m_lock);
        m_grabberFilter = grabberFilter;
        m_grabber = grabber;
    }
    if (!grabber)
        return E_NOINTERFACE;

    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Video;
    type.formattype = FORMAT_VideoInfo;
    if (avi) {
        if (graph && splitter)
            graph->AddFilter(splitter, L"AVI Splitter");
        // An AVI file is expected to carry MJPEG, so its frames reach the callback still
        // compressed. Other files must arrive as RGB32, which makes the graph decode and convert
        // them before the grabber.
        type.subtype = MEDIASUBTYPE_MJPG;
    } else {
        type.subtype = MEDIASUBTYPE_RGB32;
    }
    hr = grabber->SetMediaType(&type);
    // The 1 selects BufferCB, which gets a pointer to the frame's bytes, rather than SampleCB. The
    // callback is not reference counted, so Reset has to take it off before this object goes.
    if (SUCCEEDED(hr))
        hr = grabber->SetCallback(&m_frameCallback, 1);
    return hr;
}

// An AVI file uses the system's source filter and the splitter added by AddFilters. Other files
// use the LAV splitter source, which reads and splits in one filter, together with the LAV video
// decoder.
HRESULT CPlayGraph::AddSourceAndConnect(const wchar_t* path, bool avi) {
    ComPointer<IGraphBuilder> graph;
    ComPointer<IBaseFilter> splitter;
    {
        CritSecGuard guard(m_lock);
        graph = m_graph;
        splitter = m_aviSplitter;
    }
    ComPointer<IBaseFilter> source;
    HRESULT hr = E_FAIL;
    if (avi) {
        if (graph)
            hr = graph->AddSourceFilter(path, L"SOURCE", source.ReleaseAndGetAddressOf());
        {
            CritSecGuard guard(m_lock);
            m_sourceFilter = source;
        }
        // The AVI splitter already in the graph is taken between source and grabber.
        if (SUCCEEDED(hr))
            hr = ConnectVideoAndSound(source, splitter, "connect m_pAviSplitter to m_pSoundRenderer hr = 0x%X");
        return hr;
    }

    hr = CoCreateInstance(CLSID_LavSplitterSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, OutSlot(source));
    if (SUCCEEDED(hr)) {
        ComPointer<IFileSourceFilter> fileSource;
        hr = source->QueryInterface(IID_IFileSourceFilter, OutSlot(fileSource));
        if (SUCCEEDED(hr))
            hr = fileSource->Load(path, nullptr);
    }
    // If the LAV source is not installed or cannot load the file, the graph picks a source filter
    // for the path itself. The LAV decoder below is needed in both cases, and without it the open
    // fails.
    if (FAILED(hr)) {
        source = nullptr;
        if (graph)
            hr = graph->AddSourceFilter(path, L"SOURCE", source.ReleaseAndGetAddressOf());
    } else {
        hr = graph ? graph->AddFilter(source, L"SOURCE") : E_POINTER;
        WriteLog("Add source filter. hr = 0x%X", Hex(hr));
    }
    ComPointer<IBaseFilter> decoder;
    if (SUCCEEDED(hr)) {
        // The decoder is only added, not joined by hand: Connect tries filters already in the
        // graph when two pins do not fit directly, and finds it there.
        hr = CoCreateInstance(CLSID_LavVideoDecoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, OutSlot(decoder));
        if (SUCCEEDED(hr) && graph) {
            hr = graph->AddFilter(decoder, L"LAV Video Deocder");
            WriteLog("Add LAVVideo filter. hr = 0x%X", Hex(hr));
        }
    }
    {
        // Stored before the result is tested, so that a later Reset finds the source even after a
        // failed open.
        CritSecGuard guard(m_lock);
        m_sourceFilter = source;
        m_videoDecoder = decoder;
    }
    if (FAILED(hr)) {
        WriteLog("Create LAV filters failed. hr = 0x%X", Hex(hr));
        return hr;
    }
    // The source is also the upstream of the sound, since this filter has its own output pins for
    // both streams.
    return ConnectVideoAndSound(source, source, "connect m_sourceFilter to m_pSoundRenderer hr = 0x%X");
}

// The order matters because ConnectFilters takes the first free output pin. With source and
// soundUpstream the same filter, the video connection uses up its first output pin, and the sound
// search then skips that pin and takes the next free one.
HRESULT CPlayGraph::ConnectVideoAndSound(IBaseFilter* source, IBaseFilter* soundUpstream, const char* soundLog) {
    ComPointer<IBaseFilter> grabber, nullRenderer, soundRenderer;
    {
        CritSecGuard guard(m_lock);
        grabber = m_grabberFilter;
        nullRenderer = m_nullRenderer;
        soundRenderer = m_soundRenderer;
    }
    // A file whose video does not reach the Sample Grabber and its renderer cannot be played:
    // the open fails.
    HRESULT hr = ConnectFilters(source, grabber);
    WriteLog("connect m_sourceFilter to m_pGrabberF hr = 0x%X", Hex(hr));
    if (SUCCEEDED(hr)) {
        hr = ConnectFilters(grabber, nullRenderer);
        WriteLog("connect m_pGrabberF to m_pNullFilter hr = 0x%X", Hex(hr));
    }
    if (SUCCEEDED(hr)) {
        // A file without sound, or a machine without a sound device, still shows its picture:
        // the sound branch never fails the open.
        HRESULT sound = ConnectFilters(soundUpstream, soundRenderer);
        WriteLog(soundLog, Hex(sound));
    }
    return hr;
}

// Joins the first free output pin of one filter to the first free input pin of the other. Null
// filters give E_POINTER, which is where a piece that could not be created shows up; a filter with
// no free pin gives E_FAIL.
HRESULT CPlayGraph::ConnectFilters(IBaseFilter* upstream, IBaseFilter* downstream) {
    if (!upstream || !downstream)
        return E_POINTER;
    ComPointer<IGraphBuilder> graph;
    {
        CritSecGuard guard(m_lock);
        graph = m_graph;
    }
    if (!graph)
        return E_POINTER;
    ComPointer<IPin> out, in;
    HRESULT hr = FindUnconnectedPin(upstream, PINDIR_OUTPUT, out.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = FindUnconnectedPin(downstream, PINDIR_INPUT, in.ReleaseAndGetAddressOf());
    // Connect may insert further filters between the two pins, so the chain can be longer than the
    // filters named here. RemoveDownstream therefore walks the real connections.
    if (SUCCEEDED(hr))
        hr = graph->Connect(out, in);
    return hr;
}

HRESULT CPlayGraph::FindUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** out) {
    *out = nullptr;
    ComPointer<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.ReleaseAndGetAddressOf());
    if (FAILED(hr) || !pins)
        return FAILED(hr) ? hr : E_FAIL;
    ComPointer<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION pinDirection;
        if (FAILED(pin->QueryDirection(&pinDirection)) || pinDirection != direction)
            continue;
        ComPointer<IPin> peer;
        // ConnectedTo fails on a pin without a peer, so failure here means the pin is free. The
        // caller receives its own reference and must release it.
        if (FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf()))) {
            *out = SafeAddRef(pin.Get());
            return S_OK;
        }
    }
    return E_FAIL;
}

// Works depth first: for source, decoder, grabber and null renderer in a row, the null renderer is
// removed first, then the grabber, then the decoder. The filter passed in stays in the graph, and
// the caller removes it.
void CPlayGraph::RemoveDownstream(IBaseFilter* filter) {
    ComPointer<IGraphBuilder> graph;
    {
        CritSecGuard guard(m_lock);
        graph = m_graph;
    }
    if (!filter || !graph)
        return;
    ComPointer<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins)
        return;
    ComPointer<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPointer<IPin> downstream;
        if (FAILED(pin->ConnectedTo(downstream.ReleaseAndGetAddressOf())) || !downstream)
            continue;
        PIN_INFO info = {};
        if (FAILED(downstream->QueryPinInfo(&info)))
            continue;
        // QueryPinInfo returns a counted filter reference. The smart pointer takes one of its own,
        // so the one in info is given back at once.
        ComPointer<IBaseFilter> next(info.pFilter);
        if (info.pFilter)
            info.pFilter->Release();
        // Only a peer that is an input pin lies downstream. Without this test the walk would go
        // back through the next filter's input pin to the filter it came from and never end.
        if (info.dir == PINDIR_INPUT && next) {
            RemoveDownstream(next);
            // Disconnect works on one pin at a time, so both ends are released before the filter
            // is removed.
            graph->Disconnect(downstream);
            graph->Disconnect(pin);
            graph->RemoveFilter(next);
        }
    }
}

// Order matters: the graph stops first, then the event thread ends, then the callback is detached,
// and only then are filters removed and members cleared. On an object with nothing open the
// pointers are null and the result is S_OK.
HRESULT CPlayGraph::Reset() {
    Stop();
    EndEventThread();

    ComPointer<IGraphBuilder> graph;
    ComPointer<IBaseFilter> soundRenderer, grabberFilter, source, splitter, nullRenderer, decoder;
    ComPointer<ISampleGrabber> grabber;
    {
        CritSecGuard guard(m_lock);
        graph = m_graph;
        soundRenderer = m_soundRenderer;
        grabberFilter = m_grabberFilter;
        grabber = m_grabber;
        source = m_sourceFilter;
        splitter = m_aviSplitter;
        nullRenderer = m_nullRenderer;
        decoder = m_videoDecoder;
    }
    if (grabber)
        grabber->SetCallback(nullptr, 1);
    RemoveDownstream(source);
    HRESULT hr = S_OK;
    if (graph) {
        for (IBaseFilter* filter :
             {soundRenderer.Get(), grabberFilter.Get(), source.Get(), splitter.Get(), nullRenderer.Get()}) {
            // Filters taken out with the downstream chain are in no graph any more.
            if (filter && IsInGraph(filter)) {
                hr = graph->RemoveFilter(filter);
                if (FAILED(hr))
                    WriteLog("Remove filter from play graph. hr = 0x%X", Hex(hr));
            }
        }
    }
    {
        CritSecGuard guard(m_lock);
        m_graph = nullptr;
        m_control = nullptr;
        m_seeking = nullptr;
        m_events = nullptr;
        m_nullRenderer = nullptr;
        m_basicVideo = nullptr;
        m_basicAudio = nullptr;
        m_soundRenderer = nullptr;
        m_aviSplitter = nullptr;
        m_grabberFilter = nullptr;
        m_grabber = nullptr;
        m_sourceFilter = nullptr;
        m_videoDecoder = nullptr;
    }
    // The last references go here, outside the lock.
    return hr;
}

// Resumes after Pause. After Stop there is no m_control any more, so this does nothing until the
// next Open.
void CPlayGraph::Play() {
    ComPointer<IMediaControl> control;
    {
        CritSecGuard guard(m_lock);
        control = m_control;
    }
    if (!control || FAILED(control->Run()))
        return;
    CritSecGuard guard(m_lock);
    // Clearing the flag and starting the thread happen under one lock. If the old thread has not
    // yet noticed the pause, it still counts as running, sees 0 and simply carries on; otherwise a
    // new one is started.
    m_stopFlag = 0;
    StartEventThreadLocked();
}

void CPlayGraph::Pause() {
    ComPointer<IMediaControl> control;
    {
        CritSecGuard guard(m_lock);
        control = m_control;
    }
    if (!control)
        return;
    control->Pause();
    {
        CritSecGuard guard(m_lock);
        m_stopFlag = 1;
    }
    // Set after the flag, so the woken thread is sure to find the flag at 1 and does not wait out
    // its timeout.
    SetEvent(m_wakeEvent.Get());
}

void CPlayGraph::Stop() {
    ComPointer<IMediaControl> control;
    ComPointer<IMediaSeeking> seeking;
    {
        CritSecGuard guard(m_lock);
        control = m_control;
        seeking = m_seeking;
        if (!control)
            return;
        // A stopped graph never ends its stream: the event thread ends instead of asking it.
        m_stopFlag = 1;
    }
    SetEvent(m_wakeEvent.Get());
    // Called without m_lock: stopping waits for the streaming threads, and a frame being delivered
    // could need the lock.
    control->Stop();
    // Rewinds to the start and leaves the stop position as it is.
    if (seeking) {
        LONGLONG start = 0;
        seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    CritSecGuard guard(m_lock);
    // Dropping the control makes a second Stop return early. The comparison keeps a control that
    // another thread stored in the meantime.
    if (m_control == control.Get())
        m_control = nullptr;
}

void CPlayGraph::SetVolume(LONG volume) {
    ComPointer<IBasicAudio> audio;
    {
        CritSecGuard guard(m_lock);
        audio = m_basicAudio;
    }
    if (audio)
        audio->put_Volume(volume);
}

// m_seekLock keeps reading the stop position and writing it back together, so two seeks cannot
// mix. It is taken before m_lock, and that order must be kept. Positions are in 100 ns units,
// DirectShow's default: 5 seconds is 50,000,000.
void CPlayGraph::Seek(LONGLONG position) {
    CritSecGuard seekGuard(m_seekLock);
    ComPointer<IMediaSeeking> seeking;
    {
        // Position 0 is a replay. The event thread ended when the stream completed, so a new one
        // is needed to report the next completion; if one still counts as running, nothing is
        // started.
        CritSecGuard guard(m_lock);
        if (position == 0)
            StartEventThreadLocked();
        seeking = m_seeking;
    }
    if (!seeking)
        return;
    LONGLONG current = 0, stop = 0;
    seeking->GetPositions(&current, &stop);
    seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
}

// Without an open graph the caller's value stays untouched, so it should be set beforehand.
// GetPosition behaves the same way.
void CPlayGraph::GetDuration(LONGLONG* duration) {
    ComPointer<IMediaSeeking> seeking;
    {
        CritSecGuard guard(m_lock);
        seeking = m_seeking;
    }
    if (seeking && duration)
        seeking->GetDuration(duration);
}

void CPlayGraph::GetPosition(LONGLONG* position) {
    ComPointer<IMediaSeeking> seeking;
    {
        CritSecGuard guard(m_lock);
        seeking = m_seeking;
    }
    if (seeking && position)
        seeking->GetCurrentPosition(position);
}

// Reports the type the grabber was really connected with. With no grabber it returns S_OK and
// writes nothing, and a format without a readable frame size leaves width and height alone, so
// callers must preset them. The three pointers must not be null.
HRESULT CPlayGraph::GetVideoType(GUID* subtype, int* width, int* height) {
    ComPointer<ISampleGrabber> grabber;
    {
        CritSecGuard guard(m_lock);
        grabber = m_grabber;
    }
    if (!grabber)
        return S_OK;
    AM_MEDIA_TYPE type = {};
    HRESULT hr = grabber->GetConnectedMediaType(&type);
    if (FAILED(hr))
        return hr;
    *subtype = type.subtype;
    // The block is read only when it is as large as the header it claims to hold.
    LONG frameWidth = 0, frameHeight = 0;
    if (MediaTypes::GetFrameSize(type, &frameWidth, &frameHeight)) {
        *width = static_cast<int>(frameWidth);
        *height = static_cast<int>(frameHeight);
    }
    // GetConnectedMediaType allocates the format block for the caller, so it is freed here whether
    // or not a size was read.
    FreeMediaType(type);
    return hr;
}

// For the log only: every failure returns quietly and has no effect on the open.
void CPlayGraph::LogAudioRenderers() {
    ComPointer<IMMDeviceEnumerator> enumerator;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  OutSlot(enumerator));
    if (FAILED(hr))
        return;
    ComPointer<IMMDeviceCollection> renderers;
    if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, renderers.ReleaseAndGetAddressOf())))
        return;
    UINT count = 0;
    if (FAILED(renderers->GetCount(&count)))
        return;
    WriteLog("Active Audio Render Count:%d", static_cast<int>(count));
    ComPointer<IMMDevice> device;
    if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, device.ReleaseAndGetAddressOf())))
        return;
    ComPointer<IPropertyStore> properties;
    if (FAILED(device->OpenPropertyStore(STGM_READ, properties.ReleaseAndGetAddressOf())))
        return;
    PROPVARIANT name;
    PropVariantInit(&name);
    if (SUCCEEDED(properties->GetValue(kDeviceFriendlyName, &name)) && name.vt == VT_LPWSTR && name.pwszVal) {
        char ansi[256] = {};
        // One byte less than the array is offered, so the last byte stays zero and the text is
        // terminated even when the name does not fit.
        WideCharToMultiByte(CP_ACP, 0, name.pwszVal, -1, ansi, sizeof(ansi) - 1, nullptr, nullptr);
        WriteLog("Current Audio Render Name:%s", ansi);
    }
    PropVariantClear(&name);
}

void CPlayGraph::SaveGraph() {
    ComPointer<IGraphBuilder> graph;
    {
        CritSecGuard guard(m_lock);
        graph = m_graph;
    }
    wchar_t folder[MAX_PATH + 1] = {};
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, hence
    // both tests below. The folder ends in a backslash, so the file name can follow directly.
    DWORD length = GetTempPathW(MAX_PATH, folder);
    if (!graph || length == 0 || length > MAX_PATH)
        return;
    std::wstring path = std::wstring(folder) + L"MorvaneSoftPlay.GRF";
    HRESULT hr = SaveGraphFile(graph, path.c_str());
    if (FAILED(hr))
        WriteLog("SaveGraphFile failed. hr = 0x%X", Hex(hr));
}

// The caller must hold m_lock. Besides guarding the members, this holds the new thread at its
// first lock until both handles below are in place.
void CPlayGraph::StartEventThreadLocked() {
    if (m_eventThreadRunning || !m_events)
        return;
    // The last thread has decided to end but may not be gone yet: the new one waits for it
    // before anything else, so that each is waited for until it has ended.
    UniqueKernelHandle previous = std::move(m_eventThread);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, EventThreadProc, this, 0, &id);
    if (!thread) {
        WriteLog("Create play event thread failed. error = %u", static_cast<unsigned>(GetLastError()));
        // The old handle goes back, so that EndEventThread can still wait for that thread.
        m_eventThread = std::move(previous);
        return;
    }
    // This slot is empty by now: a new thread starts only after the last one stopped counting as
    // running, and that one had already taken the handle left here for it.
    m_endingEventThread = std::move(previous);
    m_eventThread.Reset(thread);
    m_eventThreadRunning = true;
}

// The handle is taken under the lock but waited for outside it, because the thread needs m_lock to
// decide to end. Must not be reached from the event thread itself, hooks and completion notice
// included, as it would wait for itself forever.
void CPlayGraph::EndEventThread() {
    UniqueKernelHandle thread;
    {
        CritSecGuard guard(m_lock);
        m_stopFlag = 1;
        thread = std::move(m_eventThread);
    }
    SetEvent(m_wakeEvent.Get());
    // The thread works on this object: it is waited for until it has ended, never let go.
    if (thread && WaitForSingleObject(thread.Get(), kEventThreadEndWait) != WAIT_OBJECT_0) {
        LOG_AT_HERE("play event thread did not end within %u ms; still waiting for it",
                    static_cast<unsigned>(kEventThreadEndWait));
        WaitForSingleObject(thread.Get(), INFINITE);
        LOG_AT_HERE("play event thread ended");
    }
}

DWORD WINAPI CPlayGraph::EventThreadProc(void* parameter) {
    static_cast<CPlayGraph*>(parameter)->EventThread();
    return 0;
}

void CPlayGraph::EventThread() {
    // The thread keeps its own reference, so a teardown cannot release the interface under it.
    ComPointer<IMediaEvent> events;
    UniqueKernelHandle previous;
    {
        CritSecGuard guard(m_lock);
        events = m_events;
        previous = std::move(m_endingEventThread);
    }
    // Threads form a chain: each waits for the one before it, so EndEventThread need only wait for
    // the newest to know that all have ended.
    if (previous)
        WaitForSingleObject(previous.Get(), INFINITE);
    // The handle belongs to the graph and is not closed here. Without it the loop still works,
    // looking at the event queue after each wait of up to a second.
    HANDLE queue = nullptr;
    if (events && FAILED(events->GetEventHandle(reinterpret_cast<OAEVENT*>(&queue))))
        queue = nullptr;

    bool complete = false;
    for (;;) {
        {
            CritSecGuard guard(m_lock);
            // Deciding to end and no longer counting as running are one step: a play that comes
            // after it starts a new thread instead of counting on this one.
            if (complete || !m_events || m_stopFlag) {
                m_eventThreadRunning = false;
                break;
            }
        }
        // Waits for the graph's next event or for a request to end; never spins.
        HANDLE waits[2] = {m_wakeEvent.Get(), queue};
        WaitForMultipleObjects(queue ? 2 : 1, waits, FALSE, 1000);
        long code = 0;
        LONG_PTR first = 0, second = 0;
        // Empties the queue without waiting, as one signal can stand for several events. Each
        // event's parameters must be freed, whatever its code.
        while (events->GetEvent(&code, &first, &second, 0) == S_OK) {
            events->FreeEventParams(code, first, second);
            if (code == EC_COMPLETE)
                complete = true;
        }
    }
    // From here on m_lock is free and the thread no longer counts as running, so a Seek to 0 made
    // in response can start the next thread.
    if (const auto hook = PlayerCurrentHooks().eventThreadEnding)
        hook();
    // A thread that ended because of Pause, Stop or Reset without having seen EC_COMPLETE reports
    // nothing.
    if (complete)
        PlayerNotifyComplete();
}
