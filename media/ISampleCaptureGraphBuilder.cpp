/*
 * Owns a system capture graph builder and forwards calls to it with their results unchanged, or
 * answers E_POINTER when it could not be created.
 */
#include "media/ISampleCaptureGraphBuilder.h"

ISampleCaptureGraphBuilder::ISampleCaptureGraphBuilder() {
    // The result is dropped on purpose of the null test: a failure leaves m_builder null, which
    // each forwarding method checks. COM must already be initialised on the calling thread.
    CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_ALL, IID_ICaptureGraphBuilder2,
                     reinterpret_cast<void**>(m_builder.ReleaseAndGetAddressOf()));
}

ISampleCaptureGraphBuilder::~ISampleCaptureGraphBuilder() {
    ReleaseFilters();
    m_builder = nullptr;
}

HRESULT ISampleCaptureGraphBuilder::SetFiltergraph(IGraphBuilder* graph) {
    if (!m_builder)
        return E_POINTER;
    return m_builder->SetFiltergraph(graph);
}

HRESULT ISampleCaptureGraphBuilder::FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter,
                                                  REFIID iid, void** out) {
    if (!m_builder)
        return E_POINTER;
    return m_builder->FindInterface(category, type, filter, iid, out);
}

HRESULT ISampleCaptureGraphBuilder::RenderStream(const GUID* category, const GUID* type, IUnknown* source,
                                                 IBaseFilter* intermediate, IBaseFilter* sink) {
    if (!m_builder)
        return E_POINTER;
    return m_builder->RenderStream(category, type, source, intermediate, sink);
}

// The system builder stays, so forwarded calls keep working afterwards.
void ISampleCaptureGraphBuilder::ReleaseFilters() {
    m_heldFilters.clear();
}
