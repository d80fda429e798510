// The plug-in's filter in a real filter graph: which types connect, what reaches the
// callback, and the control interface.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/renderer/RendererHarness.h"

using RendererHarness::ComTest;
using RendererHarness::Graph;
using RendererHarness::MakeFrame;
using TestSupport::FrameRecorder;
using TestSupport::MakeVideoType;

namespace {

const LONG kWidth = 640;
const LONG kHeight = 480;
// 640 * 480 pixels of 4 bytes each.
const long kFrameBytes = 1228800;
// Upper limit in milliseconds for each wait; a passing test goes on as soon as its condition
// holds.
const DWORD kWait = 10000;

class RendererFilterTest : public ComTest {};

// The index counts pixels, not bytes. Copying the four bytes avoids reading a DWORD through a BYTE
// pointer.
DWORD PixelAt(const std::vector<BYTE>& frame, size_t index) {
    DWORD value = 0;
    std::memcpy(&value, &frame[index * 4], 4);
    return value;
}

// Takes the type by value, so the caller's record keeps its full block. The length must not exceed
// the current block. The head is copied out first because SetFormat replaces the block that
// Format() points into.
CMediaType TruncatedFormat(CMediaType type, ULONG length) {
    std::vector<BYTE> head(type.Format(), type.Format() + length);
    type.SetFormat(head.data(), length);
    return type;
}

} // namespace

TEST_F(RendererFilterTest, RefusesEveryTypeButRgb32VideoWithAUsableHeader) {
    CMediaType noFormat = MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, kWidth, kHeight, 32);
    noFormat.SetFormatType(&FORMAT_None);
    noFormat.ResetFormatBuffer();
    CMediaType smallHeader = MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, kWidth, kHeight, 32);
    // A BITMAPINFOHEADER has 40 bytes. Here the block keeps its full length and only the size
    // stated inside it is too small.
    reinterpret_cast<VIDEOINFOHEADER*>(smallHeader.Format())->bmiHeader.biSize = 12;
    CMediaType audio = MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, kWidth, kHeight, 32);
    audio.SetType(&MEDIATYPE_Audio);

    // The block of 60 bytes ends 12 bytes into the bitmap header, which starts at offset 48 of
    // VIDEOINFOHEADER. The VideoInfo2 case has the 88 bytes of a VIDEOINFOHEADER where
    // VIDEOINFOHEADER2 needs 112. Both would make a filter that trusted the format GUID alone read
    // past the block.
    struct Case {
        const char* name;
        CMediaType type;
    } cases[] = {
        {"YUY2", MakeVideoType(MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, kWidth, kHeight, 16)},
        {"RGB24", MakeVideoType(MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kWidth, kHeight, 24)},
        {"RGB32 without a format block", noFormat},
        {"RGB32 VideoInfo block cut after the header start",
         TruncatedFormat(MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, kWidth, kHeight, 32), 60)},
        {"RGB32 VideoInfo2 block of VideoInfo size",
         TruncatedFormat(MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo2, kWidth, kHeight, 32),
                         sizeof(VIDEOINFOHEADER))},
        {"RGB32 with a 12-byte bitmap header", smallHeader},
        {"audio major type", audio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph graph;
        ASSERT_EQ(S_OK, graph.Build({c.type}, kFrameBytes));
        // Each type is tried both without naming it and as an explicit proposal, so neither way of
        // connecting gets round the check.
        EXPECT_TRUE(FAILED(graph.Connect()));
        EXPECT_TRUE(FAILED(graph.Connect(&c.type)));
        IPin* connected = nullptr;
        EXPECT_EQ(VFW_E_NOT_CONNECTED, graph.RendererPin()->ConnectedTo(&connected));
        // A refused type never becomes the connected type.
        AM_MEDIA_TYPE copy = {};
        ASSERT_EQ(S_OK, graph.rendererControl->GetMediaType(&copy));
        EXPECT_TRUE(IsEqualGUID(copy.majortype, GUID_NULL));
        EXPECT_EQ(nullptr, copy.pbFormat);
        FreeMediaType(copy);
    }
}

TEST_F(RendererFilterTest, EveryRgb32FrameReachesBufferCBWhole) {
    // A negative height marks a top-down image. The expected bytes are the same for both signs, so
    // the filter must pass the rows on as they arrive and not flip them.
    struct Case {
        const char* name;
        GUID formatType;
        LONG height;
    } cases[] = {
        {"VideoInfo, bottom-up", FORMAT_VideoInfo, kHeight},
        {"VideoInfo2, bottom-up", FORMAT_VideoInfo2, kHeight},
        {"VideoInfo, top-down", FORMAT_VideoInfo, -kHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph graph;
        CMediaType type = MakeVideoType(MEDIASUBTYPE_RGB32, c.formatType, kWidth, c.height, 32);
        ASSERT_EQ(S_OK, graph.Build({type}, kFrameBytes));
        ASSERT_EQ(S_OK, graph.Connect());
        ComPointer<FrameRecorder> recorder(new FrameRecorder);
        // Set before the graph runs, otherwise the first frames could pass without being recorded.
        ASSERT_EQ(S_OK, graph.rendererControl->SetCallback(recorder));

        // Different seeds tell the frames apart, so a lost, repeated or reordered frame shows up
        // in the comparison.
        const DWORD seeds[] = {11, 22, 33};
        REFERENCE_TIME at = 0;
        for (DWORD seed : seeds) {
            // Reference times count units of 100 ns, so the three samples start at 0, 100000 and
            // 200000.
            graph.source->QueueFrame(MakeFrame(kWidth, kHeight, seed), at, at + 100000, true);
            at += 100000; // 10 ms apart
        }
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        ASSERT_TRUE(recorder->WaitForFrames(3, kWait)) << "frames seen: " << recorder->Count();

        auto frames = recorder->Frames();
        ASSERT_EQ(3u, frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            std::vector<BYTE> expected = MakeFrame(kWidth, kHeight, seeds[i]);
            EXPECT_EQ(kFrameBytes, frames[i].length);
            // The callback gets time 0 for each frame, even though the samples were stamped 0, 10
            // and 20 ms.
            EXPECT_EQ(0.0, frames[i].time);
            // Earlier frames are checked by length and their two end pixels; the full content is
            // compared for the last frame only.
            EXPECT_EQ(PixelAt(expected, 0), frames[i].firstPixel);
            EXPECT_EQ(PixelAt(expected, kWidth * kHeight - 1), frames[i].lastPixel);
        }
        EXPECT_TRUE(recorder->LastFrame() == MakeFrame(kWidth, kHeight, seeds[2]));
        EXPECT_EQ(S_OK, graph.source->LastDeliverResult());
    }
}

TEST_F(RendererFilterTest, WithoutCallbackSamplesAreAcceptedAndACallbackSetLaterGetsTheNext) {
    Graph graph;
    ASSERT_EQ(S_OK,
              graph.Build({MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, kWidth, kHeight, 32)}, kFrameBytes));
    ASSERT_EQ(S_OK, graph.Connect());
    for (DWORD seed = 1; seed <= 3; ++seed)
        graph.source->QueueFrame(MakeFrame(kWidth, kHeight, seed));
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    // Without a recorder to wait on, the source's empty queue is the sign that the samples have
    // gone through.
    ASSERT_TRUE(graph.source->WaitUntilDrained(kWait));
    EXPECT_EQ(3, graph.source->DeliveredCount());
    EXPECT_EQ(S_OK, graph.source->LastDeliverResult());

    ComPointer<FrameRecorder> recorder(new FrameRecorder);
    // The graph is still running here, so a filter that looked up its callback only at the start
    // of a run would fail this test.
    ASSERT_EQ(S_OK, graph.rendererControl->SetCallback(recorder));
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 4));
    ASSERT_TRUE(recorder->WaitForFrames(1, kWait));
    EXPECT_TRUE(recorder->LastFrame() == MakeFrame(kWidth, kHeight, 4));
}

TEST_F(RendererFilterTest, ShortSampleIsDroppedAndTheCallbackResultGoesUpstream) {
    Graph graph;
    ASSERT_EQ(S_OK,
              graph.Build({MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, kWidth, kHeight, 32)}, kFrameBytes));
    ASSERT_EQ(S_OK, graph.Connect());
    ComPointer<FrameRecorder> recorder(new FrameRecorder);
    ASSERT_EQ(S_OK, graph.rendererControl->SetCallback(recorder));
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));

    // A sample shorter than a frame never reaches the callback, and its delivery does not
    // fail: a source stops streaming after a failed delivery, which would end the picture.
    std::vector<BYTE> shortFrame = MakeFrame(kWidth, kHeight, 5);
    // One pixel short: 1228796 bytes instead of 1228800.
    shortFrame.resize(kFrameBytes - 4);
    graph.source->QueueFrame(shortFrame);
    // Waiting for the drain first gives the zero count its meaning: the sample has been delivered
    // and is not merely late.
    ASSERT_TRUE(graph.source->WaitUntilDrained(kWait));
    EXPECT_EQ(S_OK, graph.source->LastDeliverResult());
    EXPECT_EQ(0u, recorder->Count());

    // The stream goes on with whole frames, and the callback's own failure is passed back.
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 6));
    ASSERT_TRUE(recorder->WaitForFrames(1, kWait));
    EXPECT_TRUE(recorder->LastFrame() == MakeFrame(kWidth, kHeight, 6));
    recorder->SetResult(E_ABORT);
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 7));
    // Waits for the source and not for the recorder, because the delivery result is known only
    // after the callback has returned.
    ASSERT_TRUE(graph.source->WaitUntilDrained(kWait));
    // Frames 6 and 7. The short sample is not counted, while the frame whose callback failed is.
    EXPECT_EQ(2u, recorder->Count());
    EXPECT_EQ(E_ABORT, graph.source->LastDeliverResult());
}

TEST_F(RendererFilterTest, UnconnectedRendererCompletesEachRun) {
    Graph graph;
    ASSERT_EQ(S_OK,
              graph.Build({MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, kWidth, kHeight, 32)}, kFrameBytes));
    // Nothing will ever reach an unconnected renderer: it has rendered all it will get, so a
    // graph waiting for its renderers to finish is not held up by it.
    auto completes = [&] {
        // The deadline covers the whole search, however many other events arrive before the
        // completion.
        const ULONGLONG deadline = GetTickCount64() + kWait;
        while (GetTickCount64() < deadline) {
            long code = 0;
            LONG_PTR first = 0, second = 0;
            // Waits in slices of 100 ms, so that a quiet event queue still lets the loop check its
            // deadline.
            if (graph.events->GetEvent(&code, &first, &second, 100) != S_OK)
                continue;
            // Event parameters may own strings or references, so they are freed for every event
            // taken, including those that are skipped.
            graph.events->FreeEventParams(code, first, second);
            if (code == EC_COMPLETE)
                return true;
        }
        return false;
    };
    // The second run shows that completion is signalled anew after a stop and not just once in the
    // filter's life.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        EXPECT_TRUE(completes()) << "no completion from the unconnected renderer";
        graph.control->Stop();
    }
}

TEST_F(RendererFilterTest, GetMediaTypeIsEmptyBeforeConnectionAndADeepCopyAfter) {
    Graph graph;
    CMediaType type = MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo2, kWidth, kHeight, 32);
    ASSERT_EQ(S_OK, graph.Build({type}, kFrameBytes));

    AM_MEDIA_TYPE before = {};
    // Having no connection is not an error: the call succeeds and hands out an empty record.
    ASSERT_EQ(S_OK, graph.rendererControl->GetMediaType(&before));
    EXPECT_TRUE(IsEqualGUID(before.majortype, GUID_NULL));
    EXPECT_TRUE(IsEqualGUID(before.subtype, GUID_NULL));
    EXPECT_EQ(0u, before.cbFormat);
    EXPECT_EQ(nullptr, before.pbFormat);
    FreeMediaType(before);
    EXPECT_EQ(E_POINTER, graph.rendererControl->GetMediaType(nullptr));

    ASSERT_EQ(S_OK, graph.Connect());
    AM_MEDIA_TYPE first = {};
    ASSERT_EQ(S_OK, graph.rendererControl->GetMediaType(&first));
    // Takes its own deep copy, so the comparison does not depend on the block that is overwritten
    // below.
    CMediaType received(first);
    EXPECT_TRUE(received == type);
    // The caller's copy is its own: scribbling on it changes nothing in the filter.
    ASSERT_NE(nullptr, first.pbFormat);
    // If the filter had handed out its own block, the second query would return these filler bytes
    // and the comparison would fail.
    std::memset(first.pbFormat, 0xCD, first.cbFormat);
    FreeMediaType(first);
    AM_MEDIA_TYPE second = {};
    ASSERT_EQ(S_OK, graph.rendererControl->GetMediaType(&second));
    EXPECT_TRUE(CMediaType(second) == type);
    FreeMediaType(second);
}

TEST_F(RendererFilterTest, SetVideoWindowTakesOnlyLiveWindowsAndShowsItOnRun) {
    Graph graph;
    ASSERT_EQ(S_OK,
              graph.Build({MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, kWidth, kHeight, 32)}, kFrameBytes));
    HWND gone = CreateWindowExW(0, L"STATIC", L"gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, gone);
    // Leaves a handle that was once valid, which a check against null alone would let through.
    DestroyWindow(gone);
    EXPECT_EQ(E_INVALIDARG, graph.rendererControl->SetVideoWindow(gone));
    EXPECT_EQ(E_INVALIDARG, graph.rendererControl->SetVideoWindow(nullptr));

    // Created without WS_VISIBLE, so the window can only become visible by being shown later.
    HWND window = CreateWindowExW(0, L"STATIC", L"video", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(S_OK, graph.rendererControl->SetVideoWindow(window));
    EXPECT_EQ(S_OK, graph.rendererControl->Reserved1(7));
    EXPECT_EQ(S_OK, graph.rendererControl->Reserved2());
    ASSERT_EQ(S_OK, graph.Connect());
    // Neither setting the window nor connecting may show it; that is left to running the graph.
    EXPECT_FALSE(IsWindowVisible(window));
    graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 1));
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ULONGLONG deadline = GetTickCount64() + kWait;
    // The window belongs to this thread. If another thread shows it, the messages sent to it are
    // handled only while this thread pumps, so a plain sleep could block both until the deadline.
    while (!IsWindowVisible(window) && GetTickCount64() < deadline) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(5);
    }
    EXPECT_TRUE(IsWindowVisible(window));
    // The graph goes first, so that the filter is not left holding the handle of a destroyed
    // window.
    graph.Release();
    DestroyWindow(window);
}

TEST_F(RendererFilterTest, CallbackIsHeldUntilReplacedOrTheFilterIsDestroyed) {
    // Both recorders are declared outside the inner scope and outlive the graph, which allows
    // their counts to be read after the filter is gone.
    ComPointer<FrameRecorder> first(new FrameRecorder);
    ComPointer<FrameRecorder> second(new FrameRecorder);
    {
        Graph graph;
        ASSERT_EQ(S_OK,
                  graph.Build({MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, kWidth, kHeight, 32)}, kFrameBytes));
        ASSERT_EQ(S_OK, graph.rendererControl->SetCallback(first));
        // One reference is the test's own pointer and the other the filter's.
        EXPECT_EQ(2u, TestSupport::RefCountOf(first));
        ASSERT_EQ(S_OK, graph.rendererControl->SetCallback(second));
        // Replacing the callback must release the old one at once, without waiting for the filter
        // to be destroyed.
        EXPECT_EQ(1u, TestSupport::RefCountOf(first));
        EXPECT_EQ(2u, TestSupport::RefCountOf(second));
        // A null callback is accepted and clears the current one.
        ASSERT_EQ(S_OK, graph.rendererControl->SetCallback(nullptr));
        EXPECT_EQ(1u, TestSupport::RefCountOf(second));
        // Set again so that the filter still holds a callback when it is destroyed. The delivered
        // frame also covers references taken while streaming.
        ASSERT_EQ(S_OK, graph.rendererControl->SetCallback(second));
        ASSERT_EQ(S_OK, graph.Connect());
        graph.source->QueueFrame(MakeFrame(kWidth, kHeight, 1));
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        ASSERT_TRUE(second->WaitForFrames(1, kWait));
    }
    // Leaving the scope destroyed the graph, and with it the filter's reference.
    EXPECT_EQ(1u, TestSupport::RefCountOf(second));
    // The server may unload only when none of its objects is left, so a leaked filter or pin would
    // show up here.
    EXPECT_EQ(S_OK, RendererHarness::DllCanUnloadNow());
}

TEST_F(RendererFilterTest, ControlInterfaceSharesTheFilterIdentity) {
    ComPointer<IBaseFilter> filter;
    ASSERT_EQ(S_OK, RendererHarness::CreateRenderer(filter.ReleaseAndGetAddressOf()));
    ComPointer<IVideoRendererControl> control;
    ASSERT_EQ(S_OK, filter->QueryInterface(__uuidof(IVideoRendererControl),
                                           reinterpret_cast<void**>(control.ReleaseAndGetAddressOf())));
    // COM compares objects by their IUnknown pointers: queries through two interfaces of one
    // object must give the same address.
    ComPointer<IUnknown> a, b;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.ReleaseAndGetAddressOf())));
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.ReleaseAndGetAddressOf())));
    EXPECT_EQ(a.Get(), b.Get());
    // The way back must work too: an interface reached from the filter has to lead to the filter
    // again.
    ComPointer<IBaseFilter> back;
    EXPECT_EQ(S_OK, control->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(back.ReleaseAndGetAddressOf())));
    EXPECT_EQ(filter.Get(), back.Get());
    CLSID clsid = {};
    EXPECT_EQ(S_OK, filter->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_D2DVideoRender));

    // The one pin: an input named "In" that offers no types of its own.
    ComPointer<IPin> pin;
    ASSERT_EQ(S_OK, filter->FindPin(L"In", pin.ReleaseAndGetAddressOf()));
    // Starts at the opposite value, so a call that succeeded without writing its result would be
    // noticed.
    PIN_DIRECTION direction = PINDIR_OUTPUT;
    EXPECT_EQ(S_OK, pin->QueryDirection(&direction));
    EXPECT_EQ(PINDIR_INPUT, direction);
    ComPointer<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, pin->EnumMediaTypes(types.ReleaseAndGetAddressOf()));
    AM_MEDIA_TYPE* none = nullptr;
    // A starting value other than zero shows that Next really writes the count. With no types to
    // offer it returns S_FALSE, meaning fewer items than requested, and sets the count to 0.
    ULONG fetched = 7;
    EXPECT_EQ(S_FALSE, types->Next(1, &none, &fetched));
    EXPECT_EQ(0u, fetched);
}
