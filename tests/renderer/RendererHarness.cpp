/*
 * Gives the renderer tests access to the plug-in DLL and a ready filter graph around it. Exports
 * are looked up in a module loaded once per process, so the filter is created from the DLL's own
 * class factory and not through the registry. A Graph is built, then connected, then driven
 * through its control interface, and Release may be called early because the destructor repeats it
 * harmlessly. COM has to be initialised on the thread before a graph is built.
 */
#include <gtest/gtest.h>

#include "tests/renderer/RendererHarness.h"

namespace RendererHarness {

namespace {

HMODULE LoadPlugin() {
    // The static is initialised on the first call only, so a failed load is remembered too and is
    // not tried again. The module is not freed here, which lets DllCanUnloadNow be asked after the
    // graph is gone.
    static HMODULE module = LoadLibraryW(DllPath().c_str());
    return module;
}

template <class F> F PluginExport(const char* name) {
    HMODULE module = LoadPlugin();
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

} // namespace

std::wstring DllPath() {
    wchar_t buffer[1024] = {};
    // The call returns 0 when the variable is unset, and the size it needs when the buffer is too
    // small, so both cases give an empty path.
    DWORD n = GetEnvironmentVariableW(L"PELLATIX_RENDERER_DLL", buffer, ARRAYSIZE(buffer));
    if (n == 0 || n >= ARRAYSIZE(buffer))
        return std::wstring();
    std::wstring path(buffer);
    for (auto& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    // A leading separator means a Unix path, which Wine shows under drive Z: by default. For
    // example, /build/x.dll becomes Z:\build\x.dll, while C:/build/x.dll only has its slashes
    // turned.
    if (!path.empty() && path[0] == L'\\')
        path = L"Z:" + path;
    return path;
}

HRESULT GetClassObject(REFCLSID clsid, IClassFactory** factory) {
    using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject = PluginExport<GetClassObjectFunction>("DllGetClassObject");
    // A DLL that did not load and an export that is absent both end here.
    if (!getClassObject)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    return getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory));
}

HRESULT CreateRenderer(IBaseFilter** filter) {
    ComPointer<IClassFactory> factory;
    HRESULT hr = GetClassObject(CLSID_D2DVideoRender, factory.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

HRESULT DllCanUnloadNow() {
    using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
    auto canUnloadNow = PluginExport<CanUnloadNow>("DllCanUnloadNow");
    return canUnloadNow ? canUnloadNow() : E_FAIL;
}

std::vector<BYTE> MakeFrame(LONG width, LONG height, DWORD seed) {
    // A negative height counts by its size, so 64 by -48 gives 3072 pixels and 12288 bytes.
    size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height < 0 ? -height : height);
    std::vector<BYTE> frame(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        // Pixel 0 is just the seed times an odd constant, so different seeds always differ in
        // their first pixel.
        DWORD value = (seed * 0x9E3779B1u) ^ static_cast<DWORD>(i * 2654435761u);
        memcpy(&frame[i * 4], &value, 4);
    }
    return frame;
}

Graph::~Graph() {
    Release();
}

HRESULT Graph::Build(const std::vector<CMediaType>& types, long bufferSize) {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(graph.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    hr = graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    hr = graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(events.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;

    hr = CreateRenderer(renderer.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    hr = renderer->QueryInterface(__uuidof(IVideoRendererControl),
                                  reinterpret_cast<void**>(rendererControl.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;

    TestSupport::TestSourceFilter* created = nullptr;
    hr = TestSupport::TestSourceFilter::Create(types, bufferSize, &created);
    if (FAILED(hr))
        return hr;
    // sourceFilter takes its own reference before the one from Create is dropped; source stays a
    // plain pointer, valid only while sourceFilter holds the filter.
    sourceFilter = static_cast<IBaseFilter*>(created);
    created->Release();
    source = created;

    hr = graph->AddFilter(sourceFilter, L"Test source");
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(renderer, L"Renderer");
    return hr;
}

IPin* Graph::RendererPin() {
    ComPointer<IEnumPins> pins;
    if (FAILED(renderer->EnumPins(pins.ReleaseAndGetAddressOf())))
        return nullptr;
    IPin* pin = nullptr;
    ULONG fetched = 0;
    if (pins->Next(1, &pin, &fetched) != S_OK)
        return nullptr;
    pin->Release(); // the filter keeps its pin
    return pin;
}

HRESULT Graph::Connect(const AM_MEDIA_TYPE* type) {
    return graph->ConnectDirect(source->OutputPin(), RendererPin(), type);
}

HRESULT Graph::WaitForState(FILTER_STATE wanted, DWORD milliseconds) {
    OAFilterState state = State_Stopped;
    HRESULT hr = control->GetState(static_cast<LONG>(milliseconds), &state);
    // VFW_S_STATE_INTERMEDIATE is a success code, so FAILED alone would let an unfinished state
    // change through.
    if (FAILED(hr) || hr == VFW_S_STATE_INTERMEDIATE)
        return hr;
    return state == wanted ? S_OK : E_FAIL;
}

void Graph::Release() {
    // Streaming is stopped before any reference is dropped. After a first Release control is null,
    // so a second call skips this.
    if (control)
        control->Stop();
    control = nullptr;
    events = nullptr;
    rendererControl = nullptr;
    renderer = nullptr;
    source = nullptr;
    sourceFilter = nullptr;
    graph = nullptr;
}

void ComTest::SetUp() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
}

void ComTest::TearDown() {
    CoUninitialize();
}

} // namespace RendererHarness
