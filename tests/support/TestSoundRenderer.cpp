/*
 * Accepts sound, drops it when it is due, and serves as a reference clock based on the performance
 * counter. Advises go into a list guarded by m_clockLock, and one thread, started by the
 * constructor and joined by the destructor, signals them as they fall due. Each new advise wakes
 * that thread through an event so that it works out its sleep again. Volume and balance are only
 * checked and stored.
 */
#include "tests/support/TestSoundRenderer.h"

#include <algorithm>
#include <list>
#include <new>

#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"
#include "platform/BaseRenderer.h"
#include "tests/support/HandOutFilter.h"

namespace TestSupport {

namespace {

constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;
constexpr REFERENCE_TIME kUnitsPerMillisecond = 10000;
constexpr LONG kSilence = -10000; // IBasicAudio's lowest volume
constexpr LONG kFullBalance = 10000;

// The performance counter in 100 ns units.
REFERENCE_TIME Now() {
    LARGE_INTEGER frequency = {}, counter = {};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    // Whole seconds and the remainder are converted apart, because multiplying the full counter by
    // 10000000 could overflow 64 bits. With a frequency of 3000000 and a counter of 7500000 this
    // gives 20000000 + 1500000 x 10000000 / 3000000 = 25000000, or 2.5 seconds.
    return counter.QuadPart / frequency.QuadPart * kUnitsPerSecond +
           counter.QuadPart % frequency.QuadPart * kUnitsPerSecond / frequency.QuadPart;
}

class TestSoundRendererFilter : public CBaseRenderer, public IReferenceClock, public IBasicAudio {
public:
    explicit TestSoundRendererFilter(HRESULT* result)
        : CBaseRenderer(CLSID_AudioRender, L"Test sound renderer", nullptr, result),
          m_clockWake(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        // Started in the constructor's body, when the list, the flag and the lock the thread uses
        // are already initialized.
        if (m_clockWake)
            m_clockThread.Reset(CreateThread(nullptr, 0, ClockThreadProc, this, 0, nullptr));
        // An error already reported by the base class is kept. Without a wake event no thread is
        // created, so this covers both failures.
        if (!m_clockThread && result && SUCCEEDED(*result))
            *result = HRESULT_FROM_WIN32(GetLastError());
    }
    ~TestSoundRendererFilter() override {
        {
            CritSecGuard guard(m_clockLock);
            // The flag goes up before the event is set, so the woken thread is sure to see it. The
            // wait keeps the list and the lock alive until the thread has left.
            m_clockStop = true;
        }
        if (m_clockThread) {
            SetEvent(m_clockWake.Get());
            WaitForSingleObject(m_clockThread.Get(), INFINITE);
        }
    }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IReferenceClock))
            return GetInterface(static_cast<IReferenceClock*>(this), out);
        if (IsEqualIID(iid, IID_IBasicAudio))
            return GetInterface(static_cast<IBasicAudio*>(this), out);
        return CBaseRenderer::NonDelegatingQueryInterface(iid, out);
    }

    HRESULT CheckMediaType(const CMediaType* type) override {
        return type && IsEqualGUID(type->majortype, MEDIATYPE_Audio) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }

    // IReferenceClock.
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override {
        if (!time)
            return E_POINTER;
        *time = Now();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME base, REFERENCE_TIME offset, HEVENT event,
                                         DWORD_PTR* cookie) override {
        // Only the sum has to be positive. A time already past is accepted and signalled on the
        // clock thread's next round.
        if (base + offset <= 0 || !event)
            return E_INVALIDARG;
        return AddSink(reinterpret_cast<HANDLE>(event), base + offset, 0, cookie);
    }
    HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME start, REFERENCE_TIME period, HSEMAPHORE semaphore,
                                             DWORD_PTR* cookie) override {
        if (start <= 0 || period <= 0 || !semaphore)
            return E_INVALIDARG;
        return AddSink(reinterpret_cast<HANDLE>(semaphore), start, period, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR cookie) override {
        CritSecGuard guard(m_clockLock);
        const auto sink =
            std::find_if(m_sinks.begin(), m_sinks.end(), [cookie](const Sink& s) { return s.cookie == cookie; });
        // A single advise is erased once it has been signalled, so cancelling it afterwards gives
        // S_FALSE. The thread needs no wake after a removal: at worst it wakes once for nothing
        // and sleeps again.
        if (sink == m_sinks.end())
            return S_FALSE;
        m_sinks.erase(sink);
        return S_OK;
    }

    // IBasicAudio.
    HRESULT STDMETHODCALLTYPE put_Volume(long volume) override {
        // Volume is an attenuation in hundredths of a decibel, so 0 is full volume and positive
        // values are refused. The stored value stays as it was.
        if (volume < kSilence || volume > 0)
            return E_INVALIDARG;
        m_volume = volume;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Volume(long* volume) override {
        if (!volume)
            return E_POINTER;
        *volume = m_volume;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Balance(long balance) override {
        if (balance < -kFullBalance || balance > kFullBalance)
            return E_INVALIDARG;
        m_balance = balance;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Balance(long* balance) override {
        if (!balance)
            return E_POINTER;
        *balance = m_balance;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

private:
    struct Sink {
        DWORD_PTR cookie;
        // An event for a single advise, a semaphore for a periodic one. It belongs to the caller
        // and is not closed here.
        HANDLE handle;
        REFERENCE_TIME due;
        REFERENCE_TIME period; // 0 for a single advise
    };

    HRESULT AddSink(HANDLE handle, REFERENCE_TIME due, REFERENCE_TIME period, DWORD_PTR* cookie) {
        if (!cookie)
            return E_POINTER;
        {
            CritSecGuard guard(m_clockLock);
            *cookie = ++m_lastCookie;
            m_sinks.push_back(Sink{*cookie, handle, due, period});
        }
        // Needed even while the thread sleeps with a timeout, since the new advise may be due
        // before the one it is waiting for.
        SetEvent(m_clockWake.Get());
        return S_OK;
    }

    static DWORD WINAPI ClockThreadProc(void* self) {
        static_cast<TestSoundRendererFilter*>(self)->ClockThread();
        return 0;
    }
    // Signals every advise that is due, then sleeps until the next one is or the list changes.
    // The stop flag is looked at before every wait, and the wake event keeps a wake given
    // while the thread runs.
    void ClockThread() {
        for (;;) {
            DWORD timeout = INFINITE;
            {
                // Held only while the list is gone through, not during the wait, so advises can be
                // added and removed while the thread sleeps.
                CritSecGuard guard(m_clockLock);
                if (m_clockStop)
                    return;
                const REFERENCE_TIME now = Now();
                for (auto sink = m_sinks.begin(); sink != m_sinks.end();) {
                    if (sink->due <= now) {
                        if (!sink->period) {
                            SetEvent(sink->handle);
                            sink = m_sinks.erase(sink);
                            continue;
                        }
                        // Periods missed during a late wake are made up in one go. With due 100,
                        // period 100 and now 350 this gives 250 / 100 + 1 = 3 releases, and the
                        // next due time is 400, always later than now.
                        const REFERENCE_TIME periods = (now - sink->due) / sink->period + 1;
                        ReleaseSemaphore(sink->handle, static_cast<LONG>(periods), nullptr);
                        sink->due += periods * sink->period;
                    }
                    // Rounded up to whole milliseconds: 15000 units become 2 ms. Rounding down
                    // would wake the thread early and make it loop with a timeout of 0 until the
                    // time came.
                    const REFERENCE_TIME wait = (sink->due - now + kUnitsPerMillisecond - 1) / kUnitsPerMillisecond;
                    // The limit of INFINITE - 1 is applied in 64 bits before narrowing, so a
                    // far-off advise neither wraps to a short wait nor turns into an endless one.
                    timeout =
                        std::min<DWORD>(timeout, static_cast<DWORD>(std::min<REFERENCE_TIME>(wait, INFINITE - 1)));
                    ++sink;
                }
            }
            WaitForSingleObject(m_clockWake.Get(), timeout);
        }
    }

    CCritSec m_clockLock;
    std::list<Sink> m_sinks;    // guarded by m_clockLock
    DWORD_PTR m_lastCookie = 0; // guarded by m_clockLock
    bool m_clockStop = false;   // guarded by m_clockLock
    // Resets itself after releasing one wait, and stays set if nobody is waiting at the time.
    UniqueKernelHandle m_clockWake;
    UniqueKernelHandle m_clockThread;
    volatile long m_volume = 0;
    volatile long m_balance = 0;
};

} // namespace

HRESULT CreateTestSoundRenderer(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = S_OK;
    auto* filter = new (std::nothrow) TestSoundRendererFilter(&hr);
    return HandOutFilter(filter, hr, iid, out);
}

} // namespace TestSupport
