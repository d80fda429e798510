#pragma once
// Shared helpers of the renderer tests: the plug-in DLL under test, and a filter graph of a
// test source connected to the plug-in's filter.

#include <string>
#include <vector>

#include <dshow.h>

#include "foundation/ComPointer.h"
#include "renderer/IVideoRendererControl.h"
#include "tests/support/FrameRecorder.h"
#include "tests/support/TestSourceFilter.h"

namespace RendererHarness {

// The plug-in built with these tests, as a Windows path.
std::wstring DllPath();
// The plug-in's class object for `clsid`, from its DllGetClassObject.
HRESULT GetClassObject(REFCLSID clsid, IClassFactory** factory);
// A new filter from the plug-in's own class factory (no registration needed).
HRESULT CreateRenderer(IBaseFilter** filter);
// The plug-in's DllCanUnloadNow: S_OK once none of its objects is alive.
HRESULT DllCanUnloadNow();

// An RGB32 frame whose pixels depend on `seed` and the pixel index.
std::vector<BYTE> MakeFrame(LONG width, LONG height, DWORD seed);

// A graph holding a test source (offering `types`) and the plug-in's filter.
class Graph {
public:
    Graph() = default;
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    HRESULT Build(const std::vector<CMediaType>& types, long bufferSize);
    // ConnectDirect from the source's output to the renderer's input.
    HRESULT Connect(const AM_MEDIA_TYPE* type = nullptr);
    // Waits for the graph's state; VFW_S_STATE_INTERMEDIATE after `milliseconds`.
    HRESULT WaitForState(FILTER_STATE wanted, DWORD milliseconds);
    // Stops the graph and releases everything, the filters included.
    void Release();

    IPin* RendererPin();

    ComPointer<IGraphBuilder> graph;
    ComPointer<IMediaControl> control;
    ComPointer<IMediaEvent> events;
    ComPointer<IBaseFilter> renderer;
    ComPointer<IVideoRendererControl> rendererControl;
    ComPointer<IBaseFilter> sourceFilter;
    TestSupport::TestSourceFilter* source = nullptr; // held through sourceFilter
};

// Runs for each test: COM for the thread.
class ComTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace RendererHarness
