// The canvas layout: letterbox, canvas size and scales, the smaller canvases, and re-layout
// requests folded into one deferred pass.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "WorkAreaFixture.h"
#include "foundation/UniqueHandle.h"

namespace {

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Waits up to five seconds for `done`, pumping messages. One message at a time: a timer whose
// ticks take longer than its period never lets the queue run dry.
template <class F> bool WaitUntil(F done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > 5000)
            return false;
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        else
            Sleep(5);
    }
    return true;
}

// Waits up to five seconds for `done`, answering only the messages other threads send to this
// one (posted messages and timers stay queued).
template <class F> bool WaitAnsweringSentMessages(F done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > 5000)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return true;
}

bool Ended(HANDLE thread) {
    return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
}

int g_sentinelTicks = 0;
void CALLBACK CountSentinelTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_sentinelTicks;
}

// A thread running one forced re-layout of `device`.
HANDLE StartRelayout(DrawDevice* device) {
    return CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            static_cast<DrawDevice*>(p)->Relayout(TRUE);
            return 0;
        },
        device, 0, nullptr);
}

} // namespace

TEST(LetterBoxRect, KeepsTheSourceAspectCentred) {
    struct Case {
        RECT source, destination, expected;
    } cases[] = {
        {{0, 0, 1920, 1080}, {0, 0, 1000, 1000}, {0, 218, 1000, 781}}, // 16:9 in a square, MulDiv rounds
        {{0, 0, 640, 480}, {0, 0, 1600, 900}, {200, 0, 1400, 900}},    // 4:3 in 16:9: bars left and right
        {{0, 0, 1280, 720}, {0, 0, 800, 600}, {0, 75, 800, 525}},      // 16:9 in 4:3: bars above and below
        {{0, 0, 1, 1}, {0, 0, 300, 200}, {50, 0, 250, 200}},           // one pixel: a square
        {{0, 0, 641, 479}, {10, 20, 333, 257}, {13, 20, 330, 257}},    // odd sizes, offset destination
        {{0, 0, 0, 0}, {0, 0, 300, 200}, {0, 0, 300, 200}},            // no source size: the whole area
    };
    for (const Case& c : cases) {
        RECT got = LetterBoxRect(c.source, c.destination);
        EXPECT_TRUE(got == c.expected) << Describe(c.source) << " in " << Describe(c.destination) << " gave "
                                       << Describe(got);
    }
}

TEST_F(WorkAreaTest, CanvasAndLetterboxFollowFrameAndWindow) {
    struct Case {
        int windowWidth, windowHeight;
        UINT32 frameWidth, frameHeight;
        UINT32 canvasWidth, canvasHeight;
        RECT dest;
        float canvasScale;
    } cases[] = {
        {640, 360, 640, 480, 1920, 1440, {80, 0, 560, 360}, 4.0f},         // 4:3 in 16:9
        {400, 300, 1280, 720, 1920, 1080, {0, 37, 400, 262}, 4.8f},        // 16:9 in 4:3
        {400, 300, 1920, 1080, 1920, 1080, {0, 37, 400, 262}, 4.8f},       // the canvas of a full HD frame
        {300, 200, 1, 1, 1920, 1920, {50, 0, 250, 200}, 9.6f},             // 1 × 1
        {333, 237, 641, 479, 1920, 1435, {8, 0, 325, 237}, 1435.0f / 237}, // odd sizes
        {400, 300, 0, 0, 1920, 1080, {0, 0, 400, 300}, 4.8f},              // no frame size: base height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameWidth << "x" << c.frameHeight << " in " << c.windowWidth << "x"
                                        << c.windowHeight);
        Open(c.windowWidth, c.windowHeight, c.frameWidth, c.frameHeight);
        auto access = Access();
        EXPECT_EQ(c.canvasWidth, access.CanvasWidth());
        EXPECT_EQ(c.canvasHeight, access.CanvasHeight());
        EXPECT_TRUE(access.DestRect() == c.dest) << Describe(access.DestRect());
        EXPECT_NEAR(c.canvasScale, access.CanvasScale(), 0.01f);
        // The canvas target is made at the canvas size.
        ASSERT_NE(nullptr, access.CanvasTarget());
        D2D1_SIZE_U size = access.CanvasTarget()->GetPixelSize();
        EXPECT_EQ(c.canvasWidth, size.width);
        EXPECT_EQ(c.canvasHeight, size.height);
    }
}

TEST_F(WorkAreaTest, WindowSizeChangesFollowOnResize) {
    Open(400, 300, 1280, 720);
    SetWindowPos(m_window->Handle(), nullptr, 0, 0, 800, 450, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_EQ(S_OK, m_device->OnResize(0, 0));
    auto access = Access();
    EXPECT_TRUE(access.DestRect() == (RECT{0, 0, 800, 450})) << Describe(access.DestRect());
    EXPECT_NEAR(2.4f, access.CanvasScale(), 0.001f);
    D2D1_SIZE_U target = access.WindowTarget()->GetPixelSize();
    EXPECT_EQ(800u, target.width);
    EXPECT_EQ(450u, target.height);
}

TEST(DrawDeviceLayout, OnResizeWithoutAWindowTargetFails) {
    DrawDevice device;
    EXPECT_EQ(E_FAIL, device.OnResize(0, 0));
}

TEST(DrawDeviceLayout, ShrinkCanvasStepsDownOneSize) {
    struct Case {
        UINT32 width, height, expectedWidth, expectedHeight;
    } cases[] = {
        {1920, 1080, 1280, 720}, {1280, 720, 1080, 607}, {1080, 607, 960, 539},
        {960, 540, 720, 405},    {720, 405, 640, 360},   {2560, 1440, 1280, 720}, // above 1920: halved
        {640, 360, 320, 180},                                                     // 640 and below: halved
    };
    for (const Case& c : cases) {
        DrawDevice device;
        DrawDeviceTestAccess access(device);
        access.SetCanvasSize(c.width, c.height);
        device.ShrinkCanvas(400, 300);
        EXPECT_EQ(c.expectedWidth, access.CanvasWidth()) << c.width;
        EXPECT_EQ(c.expectedHeight, access.CanvasHeight()) << c.width;
        EXPECT_NEAR(static_cast<float>(c.expectedWidth) / 400.0f > static_cast<float>(c.expectedHeight) / 300.0f
                        ? c.expectedWidth / 400.0f
                        : c.expectedHeight / 300.0f,
                    access.CanvasScale(), 0.001f);
    }
}

// A request made by one work area while another one's pass runs is carried out afterwards.
TEST_F(WorkAreaTest, RequestDuringAnotherWorkAreasPassIsNotLost) {
    Open(400, 300, 1280, 720);
    TestSupport::PixelWindow otherWindow(320, 240, 420, 0);
    DrawDevice other;
    ASSERT_EQ(S_OK, other.CreateDevice(otherWindow.Handle()));
    other.SetFrameSize(1280, 720);
    DrawDeviceTestAccess otherAccess(other);
    ASSERT_EQ(1080u, otherAccess.CanvasHeight());

    // Hold the first renderer's lock so that a pass started on it stays open.
    auto access = Access();
    access.Lock().Lock();
    struct Context {
        DrawDevice* device;
    } context{m_device.get()};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            static_cast<Context*>(p)->device->Relayout(TRUE);
            return 0;
        },
        &context, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // The pass has begun and now waits for the lock.
    EXPECT_TRUE(WaitUntil([] { return DrawDeviceTestAccess::LayoutPassRunning(); }));

    // The other work area's stream changes size meanwhile: the pass is deferred...
    other.SetFrameSize(640, 480);
    EXPECT_EQ(1080u, otherAccess.CanvasHeight());
    access.Lock().Unlock();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
    CloseHandle(thread);
    // ...and carried out once the running pass has ended.
    EXPECT_TRUE(WaitUntil([&] { return otherAccess.CanvasHeight() == 1440u; }))
        << "canvas height stayed " << otherAccess.CanvasHeight();
}

// A deferred pass is forced only when a request it stands for was: an unforced one with nothing
// changed keeps the canvas targets, which a forced one makes again.
TEST_F(WorkAreaTest, DeferredRequestsKeepWhetherTheyWereForced) {
    Open(400, 300, 1280, 720);
    struct Case {
        std::vector<BOOL> requests; // made while another work area's pass runs
        bool remade;
    } cases[] = {
        {{FALSE}, false},
        {{TRUE}, true},
        {{FALSE, TRUE}, true},
        {{TRUE, FALSE}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requests.size() << " requests, the first forced: " << c.requests[0]);
        TestSupport::PixelWindow otherWindow(320, 240, 420, 0);
        DrawDevice other;
        ASSERT_EQ(S_OK, other.CreateDevice(otherWindow.Handle()));
        other.SetActiveState(true);
        ASSERT_EQ(S_OK, other.SetFrameSize(1280, 720));
        // Held, so that a new target could not take the old one's address.
        ComPointer<ID2D1BitmapRenderTarget> before(DrawDeviceTestAccess(other).CanvasTarget());
        ASSERT_NE(nullptr, before.Get());
        // Asks for a forced pass after the other's, to show when the worker is past them.
        TestSupport::PixelWindow markerWindow(160, 120, 760, 0);
        DrawDevice marker;
        ASSERT_EQ(S_OK, marker.CreateDevice(markerWindow.Handle()));
        ASSERT_EQ(S_OK, marker.SetFrameSize(1280, 720));
        ComPointer<ID2D1BitmapRenderTarget> markerBefore(DrawDeviceTestAccess(marker).CanvasTarget());

        auto access = Access();
        access.Lock().Lock();
        HANDLE thread = StartRelayout(m_device.get());
        ASSERT_NE(nullptr, thread);
        EXPECT_TRUE(WaitUntil([] { return DrawDeviceTestAccess::LayoutPassRunning(); }));
        for (BOOL force : c.requests)
            other.Relayout(force);
        marker.Relayout(TRUE);
        access.Lock().Unlock();
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
        CloseHandle(thread);
        EXPECT_TRUE(WaitUntil([&] { return DrawDeviceTestAccess(marker).CanvasTarget() != markerBefore.Get(); }))
            << "the deferred passes did not run";
        EXPECT_EQ(c.remade, DrawDeviceTestAccess(other).CanvasTarget() != before.Get());
        EXPECT_NE(nullptr, DrawDeviceTestAccess(other).CanvasTarget());
    }
}

TEST_F(WorkAreaTest, FailedCanvasTargetFallsBackToTheSmallerCanvas) {
    Open(400, 300, 1700, 10);
    auto access = Access();
    // A canvas wider than any bitmap cannot be made.
    access.SetCanvasBase(17000, 100);
    m_device->Relayout(TRUE);
    EXPECT_TRUE(WaitUntil([&] { return access.CanvasWidth() == 1280u && access.CanvasTarget() != nullptr; }))
        << "canvas " << access.CanvasWidth() << "x" << access.CanvasHeight();
    EXPECT_EQ(8u, access.CanvasHeight());
    D2D1_SIZE_U size = access.CanvasTarget()->GetPixelSize();
    EXPECT_EQ(1280u, size.width);
}

namespace {

// A renderer in storage of its own, which is filled with a poison pattern once the renderer is
// destroyed: any later use of it by a deferred pass reads the poison and fails.
class PoisonedRenderer {
public:
    PoisonedRenderer() : m_storage(new unsigned char[sizeof(DrawDevice) + alignof(DrawDevice)]) {
        void* place = m_storage.get();
        size_t room = sizeof(DrawDevice) + alignof(DrawDevice);
        m_device = new (std::align(alignof(DrawDevice), sizeof(DrawDevice), place, room)) DrawDevice();
    }
    ~PoisonedRenderer() { Destroy(); }
    DrawDevice* operator->() { return m_device; }
    DrawDevice& operator*() { return *m_device; }
    void Destroy() {
        if (!m_device)
            return;
        m_device->~DrawDevice();
        memset(static_cast<void*>(m_device), 0xDD, sizeof(DrawDevice));
        m_device = nullptr;
    }

private:
    std::unique_ptr<unsigned char[]> m_storage;
    DrawDevice* m_device = nullptr;
};

} // namespace

TEST_F(WorkAreaTest, WorkAreaDestroyedWhileItsDeferredLayoutWaitsIsLeftOut) {
    Open(400, 300, 1920, 1080);
    TestSupport::PixelWindow window(200, 150, 420, 0);
    PoisonedRenderer doomed;
    ASSERT_EQ(S_OK, doomed->CreateDevice(window.Handle()));
    ASSERT_EQ(S_OK, doomed->SetFrameSize(1280, 720));

    // A pass on this work area stays open while it waits for the lock...
    auto access = Access();
    access.Lock().Lock();
    HANDLE thread = StartRelayout(m_device.get());
    ASSERT_NE(nullptr, thread);
    EXPECT_TRUE(WaitUntil([] { return DrawDeviceTestAccess::LayoutPassRunning(); }));
    // ...so the doomed one's request is deferred, and then the doomed one goes.
    doomed->SetFrameSize(640, 480);
    doomed.Destroy();
    access.Lock().Unlock();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
    CloseHandle(thread);
    // The deferred worker finds nothing left to lay out; a new request runs at once.
    EXPECT_TRUE(WaitUntil([] { return !DrawDeviceTestAccess::LayoutPassRunning(); }));
    m_device->SetFrameSize(640, 480);
    EXPECT_EQ(1440u, access.CanvasHeight());
}

TEST_F(WorkAreaTest, WorkAreaDestroyedDuringItsDeferredPassAnswersWhatThePassWaitsFor) {
    Open(400, 300, 1920, 1080);
    TestSupport::PixelWindow window(200, 150, 420, 0);
    PoisonedRenderer doomed;
    ASSERT_EQ(S_OK, doomed->CreateDevice(window.Handle()));
    ASSERT_EQ(S_OK, doomed->SetFrameSize(1280, 720));

    // A pass on this work area waits for its lock, so the doomed one's request is deferred.
    auto access = Access();
    access.Lock().Lock();
    HANDLE pass = StartRelayout(m_device.get());
    ASSERT_NE(nullptr, pass);
    EXPECT_TRUE(WaitUntil([] { return DrawDeviceTestAccess::LayoutPassRunning(); }));
    doomed->SetFrameSize(640, 480);

    // Another thread holds the doomed one's lock until this thread, its window's, answers a
    // message: the deferred pass on the doomed one waits for this thread through that lock.
    struct Holder {
        CCritSec* lock;
        HWND window;
        UniqueKernelHandle locked{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        UniqueKernelHandle send{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        LRESULT answered = 0;
    } holder{&DrawDeviceTestAccess(*doomed).Lock(), window.Handle()};
    HANDLE holderThread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* h = static_cast<Holder*>(p);
            h->lock->Lock();
            SetEvent(h->locked.Get());
            WaitForSingleObject(h->send.Get(), 10000);
            DWORD_PTR result = 0;
            h->answered = SendMessageTimeoutW(h->window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
            h->lock->Unlock();
            return 0;
        },
        &holder, 0, nullptr);
    ASSERT_NE(nullptr, holderThread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holder.locked.Get(), 5000));

    // This work area's pass ends; the worker takes the doomed one and waits for its lock.
    access.Lock().Unlock();
    EXPECT_TRUE(WaitAnsweringSentMessages([&] { return Ended(pass); }));
    CloseHandle(pass);
    EXPECT_TRUE(WaitAnsweringSentMessages([] { return DrawDeviceTestAccess::LayoutPassRunning(); }));

    // Destroyed now, the work area waits for its pass: it must answer the message meanwhile.
    SetEvent(holder.send.Get());
    doomed.Destroy();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holderThread, 15000));
    CloseHandle(holderThread);
    EXPECT_NE(0, holder.answered)
        << "the destroyed work area waited for its pass without answering this thread's messages";
    EXPECT_TRUE(WaitUntil([] { return !DrawDeviceTestAccess::LayoutPassRunning(); }));
}

TEST_F(WorkAreaTest, WorkAreaDestroyedWithItsTimersRunningIsNeverTickedAgain) {
    Open(200, 150, 64, 48);
    TestSupport::PixelWindow window(200, 150, 420, 0);
    PoisonedRenderer doomed;
    ASSERT_EQ(S_OK, doomed->CreateDevice(window.Handle()));
    doomed->SetActiveState(true);
    ASSERT_EQ(S_OK, doomed->SetFrameSize(64, 48));
    DrawDeviceTestAccess doomedAccess(*doomed);
    ASSERT_EQ(S_OK, doomed->ZoomIn(TRUE));
    doomed->ShowOverlay();
    // The timers run: the zoom has grown by a tick.
    ASSERT_TRUE(WaitUntil([&] { return doomedAccess.Zoom() > 1.0f; }));
    ASSERT_EQ(S_OK, doomed->ZoomOut(TRUE));
    ASSERT_TRUE(doomedAccess.OverlayVisible());
    doomed.Destroy();

    // A timer of this thread started now, with the zoom timers' period, ticks five times; a
    // timer left running on the destroyed work area would have ticked into its poisoned
    // memory meanwhile.
    g_sentinelTicks = 0;
    const UINT_PTR sentinel = SetTimer(nullptr, 0, 30, CountSentinelTick);
    ASSERT_NE(0u, sentinel);
    EXPECT_TRUE(WaitUntil([] { return g_sentinelTicks >= 5; })) << g_sentinelTicks << " ticks";
    KillTimer(nullptr, sentinel);
}
