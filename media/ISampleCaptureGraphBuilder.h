#pragma once
// ISampleCaptureGraphBuilder: a small owning wrapper of the system's capture graph builder,
// used by the camera graph under its device lock. A plain class: no COM identity.

#include <windows.h>

#include <dshow.h>

#include <vector>

#include "foundation/ComPointer.h"

class ISampleCaptureGraphBuilder {
public:
    // Creates the system builder; a failure shows at the first forwarded call (E_POINTER).
    ISampleCaptureGraphBuilder();
    ~ISampleCaptureGraphBuilder();
    ISampleCaptureGraphBuilder(const ISampleCaptureGraphBuilder&) = delete;
    ISampleCaptureGraphBuilder& operator=(const ISampleCaptureGraphBuilder&) = delete;

    HRESULT SetFiltergraph(IGraphBuilder* graph);
    HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID iid, void** out);
    // Success codes such as VFW_S_NOPREVIEWPIN come back unchanged.
    HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* intermediate,
                         IBaseFilter* sink);
    // Releases the filters and pins held for the graph being built (not the system builder).
    void ReleaseFilters();

private:
    ComPointer<ICaptureGraphBuilder2> m_builder;
    std::vector<ComPointer<IUnknown>> m_heldFilters; // filters and pins kept for the graph
};
