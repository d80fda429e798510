#include "foundation/GraphicsFactories.h"

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"

namespace {

// The getters are first called on the user-interface thread during start-up; later calls
// come from the widgets' resource threads as well, so each holder is guarded.
CCritSec& FactoryLock() {
    static CCritSec lock;
    return lock;
}

// Released when the process exits.
ComPointer<ID2D1Factory>& D2DHolder() {
    static ComPointer<ID2D1Factory> holder; // guarded by FactoryLock()
    return holder;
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
