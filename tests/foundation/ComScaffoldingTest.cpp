// Reference counting, identity and interface lookup of the object scaffolding.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/ComBase.h"
#include "foundation/CritSec.h"
#include "foundation/SharedObject.h"

namespace {

// Checks reference counts, object lifetime and interface lookup for two ways of building COM
// objects: SharedObject with an InterfaceList, and ComBase with a QiList chain. The small test
// classes tick counters that live in the test body, so a test can still read them once the object
// is gone. Objects are reached through ComPointer or raw pointers, and CountOf reads the current
// count between steps. The closing test uses the same idea of a counter that must come out exact
// to show that the critical-section guard shuts out other threads.
MIDL_INTERFACE("6E1F0C41-1B7A-4C1E-9A55-0E3B0D7A1001")
IAlpha : public IUnknown{virtual int STDMETHODCALLTYPE Alpha() = 0;};
MIDL_INTERFACE("6E1F0C41-1B7A-4C1E-9A55-0E3B0D7A1002")
IBeta : public IUnknown{virtual int STDMETHODCALLTYPE Beta() = 0;};
MIDL_INTERFACE("6E1F0C41-1B7A-4C1E-9A55-0E3B0D7A1003")
IGamma : public IUnknown{virtual int STDMETHODCALLTYPE Gamma() = 0;};
MIDL_INTERFACE("6E1F0C41-1B7A-4C1E-9A55-0E3B0D7A1004")
IUnlisted : public IUnknown{};

} // namespace

// Explicit specializations have to sit outside the unnamed namespace, which is why it closes here
// and reopens below. The numbers repeat the ids in the MIDL_INTERFACE strings; change both
// together, or __uuidof may not match the declared id.
__CRT_UUID_DECL(IAlpha, 0x6E1F0C41, 0x1B7A, 0x4C1E, 0x9A, 0x55, 0x0E, 0x3B, 0x0D, 0x7A, 0x10, 0x01)
__CRT_UUID_DECL(IBeta, 0x6E1F0C41, 0x1B7A, 0x4C1E, 0x9A, 0x55, 0x0E, 0x3B, 0x0D, 0x7A, 0x10, 0x02)
__CRT_UUID_DECL(IGamma, 0x6E1F0C41, 0x1B7A, 0x4C1E, 0x9A, 0x55, 0x0E, 0x3B, 0x0D, 0x7A, 0x10, 0x03)
__CRT_UUID_DECL(IUnlisted, 0x6E1F0C41, 0x1B7A, 0x4C1E, 0x9A, 0x55, 0x0E, 0x3B, 0x0D, 0x7A, 0x10, 0x04)

namespace {

struct Counters {
    int constructed = 0;
    int destroyed = 0;
    int initialized = 0;
};

// Three listed interfaces plus IInitializable, whose Initialize returns a chosen result.
class Sample : public IBeta, public IAlpha, public IInitializable, public IGamma {
public:
    using Interfaces = InterfaceList<IBeta, IAlpha, IInitializable, IGamma>;

    // Create passes on whatever follows its out pointer, so the tests choose the counters and the
    // Initialize result in the Create call.
    Sample(Counters* counters, HRESULT initResult) : m_counters(counters), m_initResult(initResult) {
        ++m_counters->constructed;
    }
    virtual ~Sample() { ++m_counters->destroyed; }

    // The three methods return different numbers, so a call through a wrongly adjusted interface
    // pointer shows up as the wrong value, for example 2 where 1 was expected.
    int STDMETHODCALLTYPE Alpha() override { return 1; }
    int STDMETHODCALLTYPE Beta() override { return 2; }
    int STDMETHODCALLTYPE Gamma() override { return 3; }
    HRESULT STDMETHODCALLTYPE Initialize() override {
        // Counted before the result is returned, so a failing call is counted too.
        ++m_counters->initialized;
        return m_initResult;
    }

private:
    Counters* m_counters;
    HRESULT m_initResult;
};

// No IInitializable: handed out as constructed.
class Plain : public IAlpha {
public:
    using Interfaces = InterfaceList<IAlpha>;
    explicit Plain(Counters* counters) : m_counters(counters) { ++m_counters->constructed; }
    virtual ~Plain() { ++m_counters->destroyed; }
    int STDMETHODCALLTYPE Alpha() override { return 7; }

private:
    Counters* m_counters;
};

// Reads the count without changing it: with one reference, AddRef makes it 2 and Release returns
// 1. The pointer must be non-null, and the value only means something while no other thread is
// changing the count.
ULONG CountOf(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

} // namespace

TEST(SharedObject, CreateInitializesOnceAndHandsOutTheOnlyReference) {
    // Declared before the smart pointer so that it is destroyed after it; the destructor of the
    // object writes to it.
    Counters c;
    ComPointer<IAlpha> alpha;
    ASSERT_EQ(S_OK, SharedObject<Sample>::Create(alpha.ReleaseAndGetAddressOf(), &c, S_OK));
    EXPECT_EQ(1, c.constructed);
    EXPECT_EQ(1, c.initialized);
    // A result of 2 proves that the smart pointer held the only reference, so creation and
    // Initialize left none behind.
    EXPECT_EQ(2u, alpha->AddRef());
    EXPECT_EQ(1u, alpha->Release());
    IAlpha* raw = alpha.Get();
    // The raw pointer takes its own reference. Clearing the smart pointer then lowers the count
    // from 2 to 1 and the object lives on until the raw Release returns 0; raw must not be used
    // after that.
    raw->AddRef();
    alpha = nullptr;
    EXPECT_EQ(0, c.destroyed);
    EXPECT_EQ(0u, raw->Release());
    EXPECT_EQ(1, c.destroyed);
}

TEST(SharedObject, FailedInitializeReturnsItsErrorAndLeavesNoObject) {
    // Several distinct codes show that the error from Initialize is passed through as it is and
    // not replaced by one general failure.
    const HRESULT errors[] = {E_FAIL, E_OUTOFMEMORY, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)};
    for (HRESULT error : errors) {
        Counters c;
        // Starts as a non-null junk value, so the null check below proves that Create wrote to it
        // on failure.
        IAlpha* out = reinterpret_cast<IAlpha*>(0x1234);
        EXPECT_EQ(error, SharedObject<Sample>::Create(&out, &c, error));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(1, c.constructed);
        EXPECT_EQ(1, c.destroyed);
    }
}

TEST(SharedObject, ObjectWithoutInitializableIsHandedOutAsConstructed) {
    Counters c;
    ComPointer<IAlpha> p;
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(p.ReleaseAndGetAddressOf(), &c));
    EXPECT_EQ(7, p->Alpha());
    p = nullptr;
    EXPECT_EQ(1, c.destroyed);
}

TEST(SharedObject, QueryInterfaceAnswersTheListAndIdentityIsTheFirstInterface) {
    Counters c;
    ComPointer<IBeta> beta;
    ASSERT_EQ(S_OK, SharedObject<Sample>::Create(beta.ReleaseAndGetAddressOf(), &c, S_OK));
    ComPointer<IAlpha> alpha;
    ASSERT_EQ(S_OK, beta->QueryInterface(__uuidof(IAlpha), reinterpret_cast<void**>(alpha.ReleaseAndGetAddressOf())));
    ComPointer<IGamma> gamma;
    ASSERT_EQ(S_OK, beta->QueryInterface(__uuidof(IGamma), reinterpret_cast<void**>(gamma.ReleaseAndGetAddressOf())));

    // Each element converts through a different base, so these are three different addresses
    // inside one object. The lookups below must give the same answers from any of them.
    IUnknown* through[] = {beta.Get(), alpha.Get(), gamma.Get()};
    struct Case {
        REFIID iid;
        HRESULT expected;
        // Compared as a plain address. The IID_IUnknown row expects the IBeta pointer because
        // IBeta comes first in the list; COM identity needs that one address whichever interface
        // is asked.
        void* expectedPointer;
    } cases[] = {
        {IID_IUnknown, S_OK, static_cast<IBeta*>(beta.Get())},
        {__uuidof(IBeta), S_OK, beta.Get()},
        {__uuidof(IAlpha), S_OK, alpha.Get()},
        {__uuidof(IGamma), S_OK, gamma.Get()},
        {__uuidof(IUnlisted), E_NOINTERFACE, nullptr},
        {IID_IDispatch, E_NOINTERFACE, nullptr},
    };
    for (IUnknown* from : through) {
        for (const Case& k : cases) {
            // Three smart pointers hold the object here, so this is 3; a successful lookup raises
            // it to 4, and a refused one must leave it at 3.
            ULONG before = CountOf(from);
            void* out = reinterpret_cast<void*>(0x1);
            EXPECT_EQ(k.expected, from->QueryInterface(k.iid, &out));
            EXPECT_EQ(k.expectedPointer, out);
            if (out) {
                EXPECT_EQ(before + 1, CountOf(from));
                // The cast from void* is valid because the listed interfaces derive singly from
                // IUnknown, so its table is at the returned address.
                static_cast<IUnknown*>(out)->Release();
            }
            EXPECT_EQ(before, CountOf(from));
        }
        EXPECT_EQ(E_POINTER, from->QueryInterface(IID_IUnknown, nullptr));
    }
    EXPECT_EQ(1, alpha->Alpha());
    EXPECT_EQ(2, beta->Beta());
    EXPECT_EQ(3, gamma->Gamma());
}

TEST(SharedObject, CountsChangedFromManyThreadsBalance) {
    Counters c;
    ComPointer<IAlpha> p;
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(p.ReleaseAndGetAddressOf(), &c));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&p] {
            for (int i = 0; i < 20000; ++i) {
                // Each pass adds one reference by copying and one by lookup, then drops both at
                // the closing brace. Over 8 threads of 20000 passes that makes 320000 pairs; a
                // single lost update would leave the final count off 1 or destroy the object
                // early.
                ComPointer<IAlpha> copy(p);
                ComPointer<IUnknown> unk;
                copy->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unk.ReleaseAndGetAddressOf()));
            }
        });
    }
    // The threads use p by reference, so they must have ended before the count is read and p is
    // cleared.
    for (auto& t : threads) t.join();
    EXPECT_EQ(1u, CountOf(p.Get()));
    p = nullptr;
    EXPECT_EQ(1, c.destroyed);
}

TEST(ComPointer, AssignmentCopyAndReleaseKeepCountsRight) {
    Counters c;
    ComPointer<IAlpha> a;
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(a.ReleaseAndGetAddressOf(), &c));
    IAlpha* raw = a.Get();

    // The count is 1 here. Releasing the old pointer before adding a reference to the new one
    // would destroy the object in both of these assignments.
    a = a; // self-assignment through the smart pointer
    a = raw; // and through the raw pointer already held
    EXPECT_EQ(0, c.destroyed);
    EXPECT_EQ(1u, CountOf(raw));

    {
        ComPointer<IAlpha> b(a);
        EXPECT_EQ(2u, CountOf(raw));
        EXPECT_TRUE(b == raw);
        EXPECT_FALSE(b != raw);
    }
    EXPECT_EQ(1u, CountOf(raw));

    ComPointer<IAlpha> empty;
    EXPECT_TRUE(!empty);
    EXPECT_FALSE(!a);

    // ReleaseAndGetAddressOf releases the old object before the slot is refilled.
    Counters c2;
    // The slot is the storage inside a, so the Create call that writes through it refills a
    // without a further assignment.
    IAlpha** slot = a.ReleaseAndGetAddressOf();
    EXPECT_EQ(1, c.destroyed);
    EXPECT_EQ(nullptr, *slot);
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(slot, &c2));
    EXPECT_EQ(7, a->Alpha());
}

TEST(ComPointer, FreeHelpers) {
    Counters c;
    ComPointer<IAlpha> a;
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(a.ReleaseAndGetAddressOf(), &c));
    IAlpha* out = nullptr;
    // The out pointer gets a reference of its own, which the caller has to release; the count goes
    // from 1 to 2.
    EXPECT_EQ(S_OK, CopyToOut(&out, a));
    EXPECT_EQ(a.Get(), out);
    EXPECT_EQ(2u, CountOf(out));
    // Returns the pointer it was given and adds a reference, making 3. The plain Release and the
    // first SafeRelease below bring it back to 1.
    EXPECT_EQ(out, SafeAddRef(out));
    EXPECT_EQ(3u, CountOf(out));
    out->Release();
    SafeRelease(&out);
    EXPECT_EQ(nullptr, out);
    SafeRelease(&out); // null stays null
    // The type is spelled out because it cannot be deduced from nullptr.
    EXPECT_EQ(nullptr, SafeAddRef<IAlpha>(nullptr));
    EXPECT_EQ(1u, CountOf(a.Get()));

    ComPointer<IAlpha> empty;
    out = reinterpret_cast<IAlpha*>(0x1);
    // Copying an empty pointer counts as success and overwrites the junk value with null.
    EXPECT_EQ(S_OK, CopyToOut(&out, empty));
    EXPECT_EQ(nullptr, out);
}

namespace {

// The interfaces are a nested chain ended by QiListNil. Lookup answers just the ids in the chain,
// so even IID_IUnknown is refused because it is not named.
class TwoFaced : public ComBase<QiList<IAlpha, QiList<IBeta, QiListNil>>> {
public:
    explicit TwoFaced(int* destroyed) : m_destroyed(destroyed) {}
    ~TwoFaced() override { ++*m_destroyed; }
    int STDMETHODCALLTYPE Alpha() override { return 1; }
    int STDMETHODCALLTYPE Beta() override { return 2; }

private:
    int* m_destroyed;
};

} // namespace


// QiListSelf makes the class answer to its own id with a pointer to itself, next to the interface
// in the rest of the chain.
class SelfListed : public ComBase<QiListSelf<SelfListed, QiList<IGamma, QiListNil>>> {
public:
    int STDMETHODCALLTYPE Gamma() override { return 3; }
};
__CRT_UUID_DECL(SelfListed, 0x6E1F0C41, 0x1B7A, 0x4C1E, 0x9A, 0x55, 0x0E, 0x3B, 0x0D, 0x7A, 0x10, 0x05)

TEST(ComBase, AnswersExactlyTheNamedInterfaces) {
    int destroyed = 0;
    TwoFaced* two = new TwoFaced(&destroyed);
    // A new ComBase object starts at zero references: after this AddRef the single Release at the
    // end returns 0 and destroys it.
    two->AddRef();
    SelfListed* self = new SelfListed();
    self->AddRef();

    struct Case {
        // TwoFaced contains two IUnknown bases, so its rows must first cast to IAlpha to pick one.
        // SelfListed has a single one and converts directly.
        IUnknown* object;
        REFIID iid;
        HRESULT expected;
        void* pointer;
    } cases[] = {
        {static_cast<IAlpha*>(two), __uuidof(IAlpha), S_OK, static_cast<IAlpha*>(two)},
        {static_cast<IAlpha*>(two), __uuidof(IBeta), S_OK, static_cast<IBeta*>(two)},
        {static_cast<IAlpha*>(two), IID_IUnknown, E_NOINTERFACE, nullptr},
        {static_cast<IAlpha*>(two), __uuidof(IGamma), E_NOINTERFACE, nullptr},
        {self, __uuidof(SelfListed), S_OK, self},
        {self, __uuidof(IGamma), S_OK, static_cast<IGamma*>(self)},
        {self, IID_IUnknown, E_NOINTERFACE, nullptr},
    };
    for (const Case& k : cases) {
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(k.expected, k.object->QueryInterface(k.iid, &out));
        EXPECT_EQ(k.pointer, out);
        if (out) static_cast<IUnknown*>(k.object)->Release();
        EXPECT_EQ(E_POINTER, k.object->QueryInterface(k.iid, nullptr));
    }

    EXPECT_EQ(0u, two->Release());
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(0u, self->Release());
}

TEST(CritSec, GuardExcludesOtherThreads) {
    CCritSec lock;
    long long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50000; ++i) {
                CritSecGuard guard(lock);
                // Read and write are separate steps on purpose. Without the guard, two threads
                // could read the same value and one increment would be lost.
                long long v = counter;
                // Gives up the time slice while the lock is held, once every 1024 passes, so other
                // threads get a chance to run into the guard.
                if ((i & 1023) == 0) Sleep(0);
                counter = v + 1;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(4 * 50000, counter);
}
