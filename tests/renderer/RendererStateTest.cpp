// The renderer's state machine in a real graph: Pause completes on the first sample, samples
// are presented by their time stamps, end of stream, flushing, Stop with a sample waiting,
// long Run/Pause/Stop runs with samples in flight, and no filter outlives its graph.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <evcode.h>

#include "foundation/ComBase.h"
#include "foundation/CritSec.h"
#include "platform/Unknown.h"
#include "tests/renderer/RendererHarness.h"

using RendererHarness::ComTest;
using RendererHarness::Graph;
using RendererHarness::MakeFrame;
using TestSupport::FrameRecorder;
using TestSupport::MakeVideoType;

namespace {

// Small frames keep hundreds of state changes quick.
const LONG kWidth = 64;
const LONG kHeight = 48;
const long kFrameBytes = kWidth * kHeight * 4;
const DWORD kWait = 10000;
// The tests' own event, put into the graph's queue to order what the renderer sends.
const long kMarker = EC_USER + 1;

// A reference clock on the performance counter that counts the advises asked of it: the renderer
// asks for one when it holds a stamped sample until that sample's time. An advise for a time
// already passed fires at once; a later one stays pending until it is withdrawn.
class CountingClock : public ComBase<QiList<IReferenceClock, QiListNil>> {
public:
    LONG Advises() {
        CritSecGuard guard(m_lock);
        return m_advises;
    }

    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override {
        if (!time)
            return E_POINTER;
        LARGE_INTEGER counter = {}, frequency = {};
        QueryPerformanceCounter(&counter);
        QueryPerformanceFrequency(&frequency);
        *time = static_cast<REFERENCE_TIME>(static_cast<double>(counter.QuadPart) * 10000000.0 /
                                            static_cast<double>(frequency.QuadPart));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME base, REFERENCE_TIME offset, HEVENT event,
                                         DWORD_PTR* cookie) override {
        if (!cookie)
            return E_POINTER;
        REFERENCE_TIME now = 0;
        GetTime(&now);
        CritSecGuard guard(m_lock);
        ++m_advises;
        *cookie = static_cast<DWORD_PTR>(m_advises);
        if (base + offset <= now)
            SetEvent(reinterpret_cast<HANDLE>(event));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR) override { return S_OK; }

private:
    CCritSec m_lock;
    LONG m_advises = 0; // guarded by m_lock
};

// Waits up to `milliseconds` for `done`.
template <class F> bool WaitFor(F done, DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!done()) {
        if (GetTickCount64() > deadline)
            return false;
        Sleep(1);
    }
    return true;
}

class RendererStateTest : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        ASSERT_EQ(S_OK,
                  graph.Build({MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, kWidth, kHeight, 32)}, kFrameBytes));
        ASSERT_EQ(S_OK, graph.Connect());
        recorder = new FrameRecorder;
        ASSERT_EQ(S_OK, graph.rendererControl->SetCallback(recorder));
    }
    void TearDown() override {
        graph.Release();
        recorder = nullptr;
        // Nothing of the plug-in or of the test source outlives the graph.
        EXPECT_EQ(S_OK, RendererHarness::DllCanUnloadNow());
        EXPECT_EQ(0, CBaseObject::ObjectsActive());
        ComTest::TearDown();
    }

    // Whether the graph reports EC_COMPLETE within `milliseconds`. The event queue is read
    // rather than WaitForCompletion, whose state may outlive a stop under some graphs.
    bool Completed(DWORD milliseconds) { return !EventsToCompletion(milliseconds).empty(); }

    // Puts a marker into the graph's event queue behind everything the filters sent so far.
    void PostMarker() {
        ComPointer<IMediaEventSink> sink;
        ASSERT_EQ(S_OK, graph.graph->QueryInterface(IID_IMediaEventSink,
                                                    reinterpret_cast<void**>(sink.ReleaseAndGetAddressOf())));
        ASSERT_EQ(S_OK, sink->Notify(kMarker, 0, 0));
    }

    // The codes of the graph's events, in order, up to and including the first EC_COMPLETE;
    // empty when none came within `milliseconds`. Wine's queue may answer E_ABORT before the
    // time is up when it has just been emptied: that is read as "none yet".
    std::vector<long> EventsToCompletion(DWORD milliseconds) {
        std::vector<long> codes;
        const ULONGLONG deadline = GetTickCount64() + milliseconds;
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            if (now > deadline)
                return {};
            long code = 0;
            LONG_PTR first = 0, second = 0;
            if (graph.events->GetEvent(&code, &first, &second, static_cast<long>(deadline - now)) != S_OK) {
                Sleep(1);
                continue;
            }
            graph.events->FreeEventParams(code, first, second);
            codes.push_back(code);
            if (code == EC_COMPLETE)
                return codes;
        }
    }

    // Whether the marker came before the first EC_COMPLETE, which came within `milliseconds`.
    bool MarkerThenCompletion(DWORD milliseconds) {
        const std::vector<long> codes = EventsToCompletion(milliseconds);
        const auto marker = std::find(codes.begin(), codes.end(), kMarker);
        return !codes.empty() && marker != codes.end();
    }

    // Takes every queued graph event.
    void DrainEvents() {
        long code = 0;
        LONG_PTR first = 0, second = 0;
        while (graph.events->GetEvent(&code, &first, &second, 0) == S_OK) {
            graph.events->FreeEventParams(code, first, second);
        }
    }

    Graph graph;
    ComPointer<FrameRecorder> recorder;
};

DWORD FirstPixel(DWORD seed) {
    const std::vector<BYTE> frame = MakeFrame(kWidth, kHeight, seed);
    DWORD pixel = 0;
    memcpy(&pixel, frame.data(), sizeof(pixel));
    return pixel;
}

} // namespace

TEST_F(RendererStateTest, PauseCompletesOnTheFirstSampleWhichWaitsForRun) {
    graph.control->Pause();
    EXPECT_EQ(VFW_S_STATE_INTERMEDIATE, graph.WaitForState(State_Paused, 0));

    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 1));
    EXPECT_EQ(S_OK, graph.WaitForState(State_Paused, kWait));

    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    EXPECT_EQ(S_OK, graph.WaitForState(State_Running, kWait));
    // A second frame marks the end of what the first one caused: it was presented once.
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 2));
    ASSERT_TRUE(recorder->WaitForFrames(2, kWait));
    const auto frames = recorder->Frames();
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ(FirstPixel(1), frames[0].firstPixel);
    EXPECT_EQ(FirstPixel(2), frames[1].firstPixel);
}

TEST_F(RendererStateTest, StampedSampleWaitsForItsPresentationTime) {
    const REFERENCE_TIME at = 4000000; // 400 ms of stream time
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 1), 0, 100000, true);
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 2), at, at + 100000, true);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ULONGLONG started = GetTickCount64();
    ASSERT_TRUE(recorder->WaitForFrames(2, kWait));
    auto frames = recorder->Frames();
    // The stream starts no earlier than Run was called; allow for the tick's granularity.
    EXPECT_GE(frames[1].tick - started + 20, 400u);
    EXPECT_TRUE(recorder->LastFrame() == MakeFrame(kWidth, kHeight, 2));
}

TEST_F(RendererStateTest, EndOfStreamCompletesOnlyAfterTheLastFrameAndOnlyWhileRunning) {
    graph.control->Pause();
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 1));
    graph.source->QueueEndOfStream();
    ASSERT_EQ(S_OK, graph.WaitForState(State_Paused, kWait));
    PostMarker();

    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    EXPECT_TRUE(MarkerThenCompletion(kWait)) << "paused, the frame and the end of stream wait for Run";
    EXPECT_EQ(1u, recorder->Count());

    // A new run starts a new stream.
    graph.control->Stop();
    DrainEvents();
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 2));
    ASSERT_TRUE(recorder->WaitForFrames(2, kWait));
    // The renderer is done with the frame before the marker goes in: a completion the frame
    // caused comes first.
    ASSERT_TRUE(graph.source->WaitUntilDrained(kWait));
    PostMarker();
    graph.source->QueueEndOfStream();
    EXPECT_TRUE(MarkerThenCompletion(kWait)) << "the stream completed before its end";
}

TEST_F(RendererStateTest, EndOfStreamAloneCompletesPause) {
    graph.control->Pause();
    graph.source->QueueEndOfStream();
    EXPECT_EQ(S_OK, graph.WaitForState(State_Paused, kWait));
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    EXPECT_TRUE(Completed(kWait));
    EXPECT_EQ(0u, recorder->Count());
}

TEST_F(RendererStateTest, FlushWithdrawsTheWaitingSampleAndPauseWaitsForANewOne) {
    graph.control->Pause();
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 1));
    ASSERT_EQ(S_OK, graph.WaitForState(State_Paused, kWait));

    ASSERT_EQ(S_OK, graph.source->Flush());
    ASSERT_TRUE(graph.source->WaitUntilDrained(kWait)) << "the streaming thread is still held";
    // The streaming thread has left the renderer: whatever it presented is counted.
    EXPECT_EQ(0u, recorder->Count()) << "a paused renderer presents nothing";
    EXPECT_EQ(VFW_S_STATE_INTERMEDIATE, graph.WaitForState(State_Paused, 0));

    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 2));
    EXPECT_EQ(S_OK, graph.WaitForState(State_Paused, kWait));
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    // A marker frame after the new one: the two are all that is presented.
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 3));
    ASSERT_TRUE(recorder->WaitForFrames(2, kWait));
    const auto frames = recorder->Frames();
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ(FirstPixel(2), frames[0].firstPixel) << "the flushed frame was presented";
    EXPECT_EQ(FirstPixel(3), frames[1].firstPixel);
}

TEST_F(RendererStateTest, FlushWhileRunningDropsAFrameWaitingForItsTime) {
    // The graph's clock tells when the renderer holds the stamped frame until its time.
    ComPointer<CountingClock> clock(new CountingClock);
    ComPointer<IMediaFilter> graphFilter;
    ASSERT_EQ(S_OK, graph.graph->QueryInterface(IID_IMediaFilter,
                                                reinterpret_cast<void**>(graphFilter.ReleaseAndGetAddressOf())));
    ASSERT_EQ(S_OK, graphFilter->SetSyncSource(clock));

    // The graph runs once the renderer has completed its pause with a first frame.
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 1));
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_EQ(S_OK, graph.WaitForState(State_Running, kWait));
    ASSERT_TRUE(recorder->WaitForFrames(1, kWait));
    const REFERENCE_TIME farAway = 600000000; // one minute of stream time
    const LONG advisesBefore = clock->Advises();
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 2), farAway, farAway + 100000, true);
    ASSERT_TRUE(WaitFor([&] { return clock->Advises() > advisesBefore; }, kWait))
        << "the renderer never waited for the stamped frame's time";
    ASSERT_EQ(S_OK, graph.source->Flush());
    ASSERT_TRUE(graph.source->WaitUntilDrained(kWait)) << "the streaming thread is still held";
    EXPECT_EQ(1u, recorder->Count());
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 3));
    ASSERT_TRUE(recorder->WaitForFrames(2, kWait));
    EXPECT_TRUE(recorder->LastFrame() == MakeFrame(kWidth, kHeight, 3));
}

TEST_F(RendererStateTest, StopReleasesAStreamingThreadThatWaitsWithASample) {
    graph.control->Pause();
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 1));
    ASSERT_EQ(S_OK, graph.WaitForState(State_Paused, kWait));
    // The test source joins its streaming thread in Stop, bounded, and fails the test if the
    // renderer kept it.
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    EXPECT_EQ(S_OK, graph.WaitForState(State_Stopped, kWait));
    EXPECT_TRUE(graph.source->WaitUntilDrained(kWait));
    EXPECT_EQ(0u, recorder->Count());
}

TEST_F(RendererStateTest, StopWaitsForACallbackInProgressAndNoneFollows) {
    recorder->SetDelay(40);
    graph.source->SetRepeatFrame(MakeFrame(kWidth, kHeight, 3));
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(recorder->WaitForFrames(2, kWait));
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    EXPECT_FALSE(recorder->InsideCallback()) << "Stop returned while the callback still ran";
    const size_t atStop = recorder->Count();
    // The next run streams another frame: the first one presented after Stop must be that one.
    graph.source->SetRepeatFrame(MakeFrame(kWidth, kHeight, 4));
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(recorder->WaitForFrames(atStop + 1, kWait));
    const auto frames = recorder->Frames();
    ASSERT_GT(frames.size(), atStop);
    EXPECT_EQ(FirstPixel(4), frames[atStop].firstPixel) << "a frame reached the callback after Stop";
}

TEST_F(RendererStateTest, HundredsOfStateChangesWithSamplesInFlight) {
    graph.source->SetRepeatFrame(MakeFrame(kWidth, kHeight, 9));
    const FILTER_STATE sequence[] = {State_Running, State_Paused,  State_Running, State_Stopped,
                                     State_Paused,  State_Stopped, State_Running, State_Stopped};
    const int cycles = 300;
    for (int i = 0; i < cycles; ++i) {
        FILTER_STATE wanted = sequence[i % ARRAYSIZE(sequence)];
        HRESULT hr = wanted == State_Running  ? graph.control->Run()
                     : wanted == State_Paused ? graph.control->Pause()
                                              : graph.control->Stop();
        ASSERT_TRUE(SUCCEEDED(hr)) << "change " << i << " hr=0x" << std::hex << hr;
        ASSERT_EQ(S_OK, graph.WaitForState(wanted, kWait)) << "change " << i << " did not complete";
    }
    graph.control->Stop();
    EXPECT_GT(recorder->Count(), 0u);
    for (const auto& frame : recorder->Frames()) {
        ASSERT_EQ(kFrameBytes, frame.length);
    }
}
