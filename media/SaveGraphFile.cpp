/*
 * Saves a filter graph by having it serialise itself into one named stream of a new compound file,
 * the layout GraphEdit opens.
 */
#include "media/SaveGraphFile.h"

#include "foundation/ComPointer.h"

HRESULT SaveGraphFile(IGraphBuilder* graph, const wchar_t* path) {
    if (!graph || !path)
        return E_POINTER;
    ComPointer<IStorage> storage;
    HRESULT hr = StgCreateDocfile(path, STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                  storage.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPointer<IStream> stream;
    hr = storage->CreateStream(L"ActiveMovieGraph", STGM_WRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, 0,
                               stream.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPointer<IPersistStream> persist;
    hr = graph->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(persist.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    hr = persist->Save(stream, TRUE);
    if (FAILED(hr))
        return hr;
    // The storage is transacted, so nothing written above lasts until this commit; each earlier
    // return drops the storage uncommitted and leaves no saved graph.
    return storage->Commit(STGC_DEFAULT);
}
