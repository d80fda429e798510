// The plug-in's COM server: its class object, server locks and an aggregated filter.

#include <gtest/gtest.h>

#include "tests/renderer/RendererHarness.h"

using RendererHarness::ComTest;

namespace {

MIDL_INTERFACE("5C2B7E10-4A3F-4E0B-8D6A-1F2E3D4C5B6A")
IOuterMarker : public IUnknown {
    virtual int STDMETHODCALLTYPE Mark() = 0;
};

} // namespace

// Attaches the same identifier for __uuidof on MinGW. The macro specialises a template at global
// scope, which is why the unnamed namespace is closed around it; its value must match the one in
// the declaration above.
__CRT_UUID_DECL(IOuterMarker, 0x5C2B7E10, 0x4A3F, 0x4E0B, 0x8D, 0x6A, 0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A)

namespace {

// An outer object that aggregates the renderer filter and exposes its IBaseFilter.
class Outer : public IOuterMarker {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The outer object answers for IUnknown itself, since under aggregation it is the identity
        // of the whole.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IOuterMarker))) {
            *out = static_cast<IOuterMarker*>(this);
            AddRef();
            return S_OK;
        }
        // Only IBaseFilter is passed on to the inner object, which also takes the reference for
        // the caller. Other inner interfaces have to be requested through the inner pointer
        // directly.
        if (IsEqualIID(iid, IID_IBaseFilter) && inner)
            return inner->QueryInterface(iid, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    // Reaching zero deletes nothing, because the object is not on the heap; the count exists to be
    // checked by the test.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
    int STDMETHODCALLTYPE Mark() override { return 42; }

    LONG refs = 1; // lives on the test's stack
    // The filter's own non-delegating IUnknown. Dropping it is what destroys the filter.
    ComPointer<IUnknown> inner;
};

class ClassFactoryTest : public ComTest {};

} // namespace

TEST_F(ClassFactoryTest, ServesOnlyItsClassAndHonoursServerLocks) {
    ComPointer<IClassFactory> factory;
    // The interface's identifier serves here as a class identifier the server does not know.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
              RendererHarness::GetClassObject(__uuidof(IOuterMarker), factory.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, RendererHarness::GetClassObject(CLSID_D2DVideoRender, factory.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_FALSE, RendererHarness::DllCanUnloadNow()) << "a class object is alive";

    ComPointer<IBaseFilter> filter;
    // The failed creation must not leave a filter behind, or the final unload check would fail.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, __uuidof(IOuterMarker),
                                                     reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf())));
    ASSERT_EQ(S_OK, factory->LockServer(TRUE));
    // With the class object gone, the lock alone keeps the server loaded.
    factory = nullptr;
    EXPECT_EQ(S_FALSE, RendererHarness::DllCanUnloadNow()) << "the server is locked";
    // The lock belongs to the server and not to one class object, so a newly obtained one can undo
    // it.
    ASSERT_EQ(S_OK, RendererHarness::GetClassObject(CLSID_D2DVideoRender, factory.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, factory->LockServer(FALSE));
    factory = nullptr;
    EXPECT_EQ(S_OK, RendererHarness::DllCanUnloadNow());
}

TEST_F(ClassFactoryTest, AnAggregatedFilterDelegatesItsIdentityToTheOuterObject) {
    ComPointer<IClassFactory> factory;
    ASSERT_EQ(S_OK, RendererHarness::GetClassObject(CLSID_D2DVideoRender, factory.ReleaseAndGetAddressOf()));
    Outer outer;
    IUnknown* refused = nullptr;
    // An aggregated object may only be created through IUnknown, because the owner needs the
    // non-delegating pointer to control its lifetime.
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              factory->CreateInstance(&outer, IID_IBaseFilter, reinterpret_cast<void**>(&refused)));
    EXPECT_EQ(nullptr, refused);
    ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_IUnknown,
                                            reinterpret_cast<void**>(outer.inner.ReleaseAndGetAddressOf())));
    factory = nullptr;
    // A counted reference back to the owner would form a cycle that neither side could break.
    EXPECT_EQ(1, outer.refs) << "the inner object holds no reference on its owner";

    ComPointer<IBaseFilter> filter;
    ASSERT_EQ(S_OK, outer.QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf())));
    EXPECT_EQ(2, outer.refs) << "references to the filter count on the outer object";
    ComPointer<IOuterMarker> marker;
    // The filter does not implement this interface; the query succeeds because the filter forwards
    // it to the outer object.
    ASSERT_EQ(S_OK, filter->QueryInterface(__uuidof(IOuterMarker),
                                           reinterpret_cast<void**>(marker.ReleaseAndGetAddressOf())));
    EXPECT_EQ(42, marker->Mark());
    ComPointer<IVideoRendererControl> control;
    // Asks the inner object directly, as Outer would answer E_NOINTERFACE for this interface.
    ASSERT_EQ(S_OK, outer.inner->QueryInterface(__uuidof(IVideoRendererControl),
                                                reinterpret_cast<void**>(control.ReleaseAndGetAddressOf())));
    ComPointer<IUnknown> identity;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.ReleaseAndGetAddressOf())));
    EXPECT_EQ(static_cast<IUnknown*>(&outer), identity.Get());

    // The interface pointers go before the inner one: they point into the filter, which dies with
    // the inner reference.
    identity = nullptr;
    control = nullptr;
    marker = nullptr;
    filter = nullptr;
    EXPECT_EQ(1, outer.refs);
    outer.inner = nullptr;
    EXPECT_EQ(S_OK, RendererHarness::DllCanUnloadNow()) << "releasing the inner unknown destroys the filter";
}
