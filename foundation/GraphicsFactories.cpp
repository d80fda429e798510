#include "foundation/GraphicsFactories.h"

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"

#include <vector>

namespace {

// The getters are first called on the user-interface thread during start-up; later calls
// come from the widgets' resource threads as well, so each holder is guarded.
CCritSec& FactoryLock() {
    static CCritSec lock;
    return lock;
}

// Kept for the life of the process and never released: the process's end frees it. The
// factory holds the graphics device its window targets share; a release from a static
// destructor would tear that device down, and end its worker thread, while the process is
// already ending its other threads.
ComPointer<ID2D1Factory>& D2DHolder() {
    static ComPointer<ID2D1Factory>* holder = new ComPointer<ID2D1Factory>(); // guarded by FactoryLock()
    return *holder;
}

// Work-area factories given back and not yet taken again; kept for the life of the process
// for the same reason as the shared one.
std::vector<ComPointer<ID2D1Factory>>& WorkAreaFactoriesFree() {
    static auto* free = new std::vector<ComPointer<ID2D1Factory>>(); // guarded by FactoryLock()
    return *free;
}

ComPointer<IDWriteFactory>& DWriteHolder() {
    static ComPointer<IDWriteFactory> holder; // guarded by FactoryLock()
    return holder;
}

// Emptied by ReleaseWicFactory before COM goes away.
ComPointer<IWICImagingFactory> g_wicFactory; // guarded by FactoryLock()

} // namespace

HRESULT GetD2DFactory(ID2D1Factory** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CritSecGuard guard(&FactoryLock());
    ComPointer<ID2D1Factory>& holder = D2DHolder();
    if (!holder) {
        HRESULT hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory), nullptr,
                                       reinterpret_cast<void**>(holder.ReleaseAndGetAddressOf()));
        if (FAILED(hr))
            return hr;
    }
    return CopyToOut(out, holder);
}

HRESULT TakeWorkAreaD2DFactory(ID2D1Factory** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CritSecGuard guard(&FactoryLock());
    std::vector<ComPointer<ID2D1Factory>>& free = WorkAreaFactoriesFree();
    if (free.empty())
        return D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory), nullptr,
                                 reinterpret_cast<void**>(out));
    HRESULT hr = CopyToOut(out, free.back());
    free.pop_back();
    return hr;
}

void GiveBackWorkAreaD2DFactory(ID2D1Factory* factory) {
    if (!factory)
        return;
    CritSecGuard guard(&FactoryLock());
    WorkAreaFactoriesFree().emplace_back(factory);
}

HRESULT GetDWriteFactory(IDWriteFactory** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CritSecGuard guard(&FactoryLock());
    ComPointer<IDWriteFactory>& holder = DWriteHolder();
    if (!holder) {
        HRESULT hr = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                         reinterpret_cast<IUnknown**>(holder.ReleaseAndGetAddressOf()));
        if (FAILED(hr))
            return hr;
    }
    return CopyToOut(out, holder);
}

HRESULT GetWicFactory(IWICImagingFactory** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CritSecGuard guard(&FactoryLock());
    if (!g_wicFactory) {
        HRESULT hr =
            CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                             reinterpret_cast<void**>(g_wicFactory.ReleaseAndGetAddressOf()));
        if (FAILED(hr))
            return hr;
    }
    return CopyToOut(out, g_wicFactory);
}

HRESULT ReleaseWicFactory() {
    CritSecGuard guard(&FactoryLock());
    g_wicFactory = nullptr;
    return S_OK;
}
