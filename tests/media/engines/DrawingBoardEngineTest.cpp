// The drawing-board engine and what every engine shares: drawing on the page through the
// forwarders (on the screen and in a snapshot), the notification channel, closing, the choice
// between the camera's own zoom and digital zoom, and the source-reader callback adapter.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "drawing/AnnotationKind.h"
#include "media/CPreview.h"
#include "media/SourceReaderCallback.h"
#include "tests/drawing/DrawDeviceTestAccess.h"
#include "tests/support/PixelWindow.h"
#include "tests/support/TestPaths.h"

using namespace EngineTests;
using TestSupport::PixelWindow;

namespace {

// The property set that the zoom requests to the extension unit must carry.
const GUID kZoomSet = {0x63610682, 0x5070, 0x49AB, {0xB8, 0xCC, 0xB3, 0x85, 0x5E, 0x8D, 0x22, 0x1D}};

// An engine with a camera that answers extension-unit requests from a script and records them.
class ExtensionUnitEngine : public CPreview {
public:
    // The value is copied out during the call, because the data pointer belongs to the caller and
    // may be gone by the time a test looks.
    struct Request {
        GUID set;
        ULONG selector, node, size;
        DWORD value;
        bool get;
    };

    // CreateEngine comes from CPreview and builds the derived class, which is why CPreview is a
    // friend below: the constructors and the destructor are not public.
    static HRESULT Make(HWND window, HWND notify, ExtensionUnitEngine** out) {
        return CreateEngine(window, notify, out);
    }

    HRESULT ExtensionUnit(GUID set, ULONG selector, ULONG node, void* data, ULONG size, bool get) override {
        // Data shorter than four bytes is recorded as 0 rather than read as a DWORD.
        requests.push_back({set, selector, node, size, size >= 4 ? *static_cast<DWORD*>(data) : 0u, get});
        // Compared after the push, so the failing request is recorded too and the first one counts
        // as 1. The size is at least 1 here, so failAt 0 matches nothing.
        return requests.size() == failAt ? E_FAIL : S_OK;
    }
    // Sets the choice directly, so that the zoom can be tested without a path of a listed camera
    // model.
    void SetHardwareZoom(bool on) { m_hardwareZoom = on; }
    TipInfo Tip() const { return m_tip.Get(); }
    // The address matters, not just the content: the ShowTip notification carries this pointer,
    // and the test compares against it.
    const EngineNotification::PostedTip* TipRecord() const { return &m_tip; }

    std::vector<Request> requests;
    size_t failAt = 0; // the request (counted from 1) that fails; 0: none

protected:
    friend class CPreview;
    using CPreview::CPreview;
    // Not public, so an engine ends through Release and can't be deleted or placed on the stack
    // from outside.
    ~ExtensionUnitEngine() override = default;
};

// One window serves as both drawing surface and notify window. It is 960 x 540, while the canvas
// has twice that size in both directions, so the window's centre (480, 270) is (960, 540) on the
// canvas and in a snapshot.
class DrawingBoardEngine : public testing::Test {
protected:
    void SetUp() override {
        m_window.reset(new PixelWindow(960, 540));
        ASSERT_EQ(S_OK, CPreview::Create(m_window->Handle(), m_window->Handle(), m_engine.ReleaseAndGetAddressOf()));
    }
    void TearDown() override {
        // The reader callbacks hold references to their owner, so dropping m_engine alone would
        // not bring its count to zero. They go first, then the engine, and last the window it
        // draws on. The check covers a SetUp in which creation failed.
        if (m_engine)
            m_engine->ReleaseReaderCallbacks();
        m_engine = nullptr;
        m_window.reset();
    }

    // Active with a page of this colour, shown until the window presents it.
    void ShowPage(unsigned rgb) {
        // The same colour is used for the page, the hover border and the canvas background, so no
        // edge or uncovered area shows a different one.
        const D2D1_COLOR_F page = D2D1::ColorF(rgb);
        ASSERT_EQ(S_OK, m_engine->SetActive(true, &page, false));
        m_engine->SetHoverBorderColor(page);
        m_engine->SetCanvasBackground(page);
        std::string report;
        const ULONGLONG end = GetTickCount64() + 3000;
        bool shown = false;
        // Presenting may take several attempts, so the page is redrawn on each round until the
        // centre pixel has the colour or 3000 ms have passed.
        while (!shown && GetTickCount64() < end) {
            m_engine->Redraw();
            shown = m_window->WaitForColors({{480, 270, rgb}}, &report, 100, 8);
        }
        ASSERT_TRUE(shown) << report;
        // Discards what activation and drawing have posted, so that later checks see the
        // notifications of their own steps.
        m_window->TakeCommands();
    }

    std::unique_ptr<PixelWindow> m_window;
    ComPointer<CPreview> m_engine;
};

TEST_F(DrawingBoardEngine, IdentityAnswersTheReaderCallbackAndKeepsOneCount) {
    EXPECT_EQ(E_POINTER, CPreview::Create(m_window->Handle(), m_window->Handle(), nullptr));
    ComPointer<IReaderCallBack> callback;
    ASSERT_EQ(S_OK, m_engine->QueryInterface(__uuidof(IReaderCallBack),
                                             reinterpret_cast<void**>(callback.ReleaseAndGetAddressOf())));
    // Querying leads to the same interface pointer as a plain conversion; no separate object
    // answers for the engine.
    EXPECT_EQ(static_cast<IReaderCallBack*>(m_engine.Get()), callback.Get());
    ComPointer<IUnknown> unknown;
    ASSERT_EQ(S_OK, m_engine->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())));
    ComPointer<IMFSourceReaderCallback> notOurs;
    // Media Foundation's callback interface is answered by the adapter, SourceReaderCallback, and
    // not by the engine itself.
    EXPECT_EQ(E_NOINTERFACE, m_engine->QueryInterface(__uuidof(IMFSourceReaderCallback),
                                                      reinterpret_cast<void**>(notOurs.ReleaseAndGetAddressOf())));
    // Ours (2), the reader callback's and the one just added.
    const ULONG count = m_engine->AddRef();
    m_engine->Release();
    // The pointers m_engine, callback and unknown account for three and AddRef for the fourth,
    // which leaves one reference that the test doesn't hold. The refused query must add none.
    EXPECT_EQ(5u, count);
    // The base's camera operations do nothing.
    EXPECT_EQ(S_OK, m_engine->SetBrightness(500));
    EXPECT_EQ(S_OK, m_engine->SetAutoFocus(true));
    EXPECT_EQ(S_OK, m_engine->OnReadSample(S_OK, 0, 0, 0, nullptr, nullptr));
}

TEST_F(DrawingBoardEngine, DrawsAnnotationsOnThePageOnScreenAndInASnapshot) {
    ShowPage(0xFFFFFF);
    const D2D1_COLOR_F red = D2D1::ColorF(0xFF0000);
    ASSERT_EQ(S_OK, m_engine->SetLineColor(&red));
    ASSERT_EQ(S_OK, m_engine->SetStrokeWidth(20));
    ASSERT_EQ(S_OK, m_engine->SetTool(AnnotationKind::Line));
    // Window (100, 270) to (860, 270): canvas (200, 540) to (1720, 540).
    EXPECT_EQ(S_OK, m_engine->OnLButtonDown(100, 270));
    // Moves to x = 200, 420, 640 and 860, so the last move already lies on the point where the
    // button is released.
    for (int x = 200; x <= 860; x += 220)
        EXPECT_EQ(S_OK, m_engine->OnMouseMove(static_cast<float>(x), 270));
    EXPECT_EQ(S_OK, m_engine->OnLButtonUp(860, 270));
    m_engine->SetTool(AnnotationKind::None); // commits the line
    m_engine->Redraw();

    std::string report;
    // One point on the line and one on either side of it: the page must stay white 170 pixels
    // above and 180 below the stroke.
    EXPECT_TRUE(
        m_window->WaitForColors({{480, 270, 0xFF0000}, {480, 100, 0xFFFFFF}, {480, 450, 0xFFFFFF}}, &report, 3000))
        << report;
    const auto notes = Notifications(*m_window);
    EXPECT_TRUE(Has(notes, EngineNotification::UndoAvailable, 1));

    const std::wstring folder = TestSupport::MakeScratchDirectory(L"board-snapshot");
    ASSERT_EQ(S_OK, m_engine->Snapshot(folder, 2));
    // The picture is decoded before its folder is deleted, and the result is asserted after that,
    // so a failed decode doesn't leave the folder behind.
    const Picture picture = DecodePicture(m_engine->GetDrawDevice().GetLastSnapshotPath());
    TestSupport::RemoveTree(folder);
    ASSERT_EQ(S_OK, picture.hr);
    EXPECT_EQ(1920u, picture.width);
    // Canvas coordinates: the same centre point as on the screen, doubled.
    EXPECT_TRUE(Near(picture.At(960, 540), 0xFF0000)) << std::hex << picture.At(960, 540);
    EXPECT_TRUE(Near(picture.At(960, 200), 0xFFFFFF)) << std::hex << picture.At(960, 200);

    // Undo through the engine takes the line away and offers redo.
    EXPECT_EQ(S_OK, m_engine->Undo());
    m_engine->Redraw();
    EXPECT_TRUE(m_window->WaitForColors({{480, 270, 0xFFFFFF}}, &report, 3000)) << report;
    EXPECT_TRUE(Has(Notifications(*m_window), EngineNotification::RedoAvailable, 1));
    EXPECT_EQ(S_OK, m_engine->Redo());
}

TEST_F(DrawingBoardEngine, CloseReportsRecordingStoppedAndANullNotifyWindowHearsNothing) {
    // Empties the record, so that a RecordStopped found below can't stem from anything before
    // Close.
    m_window->TakeCommands();
    EXPECT_EQ(S_OK, m_engine->Close());
    // The notification channel still works after Close.
    EXPECT_EQ(S_OK, m_engine->Notify(EngineNotification::CameraOpened, 1));
    // Notifications are posted, so they appear in the window's record after its messages have been
    // pumped.
    m_window->Pump(50);
    const auto notes = Notifications(*m_window);
    EXPECT_TRUE(Has(notes, EngineNotification::RecordStopped, 1));
    EXPECT_TRUE(Has(notes, EngineNotification::CameraOpened, 1));

    // Without a notify window the engine works and posts nothing of its own.
    ComPointer<CPreview> silent;
    // Draws on the same window, so a notification sent there by mistake would be noticed below.
    ASSERT_EQ(S_OK, CPreview::Create(m_window->Handle(), nullptr, silent.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, silent->Close());
    EXPECT_EQ(S_OK, silent->Notify(EngineNotification::CameraOpened, 1));
    m_window->Pump(50);
    const auto none = Notifications(*m_window);
    // HasCode looks for the code alone; a notification with any value would fail this check.
    EXPECT_FALSE(HasCode(none, EngineNotification::RecordStopped));
    EXPECT_FALSE(HasCode(none, EngineNotification::CameraOpened));
    // The fixture releases the callbacks of its own engine only, so engines made inside a test
    // have to do this themselves.
    silent->ReleaseReaderCallbacks();
}

TEST_F(DrawingBoardEngine, ZoomGoesDigitalOnTheBoardAndToTheExtensionUnitOnAZoomCamera) {
    // The drawing board zooms digitally.
    const float before = DrawDeviceTestAccess(m_engine->GetDrawDevice()).Zoom();
    ShowPage(0xFFFFFF);
    EXPECT_EQ(S_OK, m_engine->ZoomIn(true));
    // The window's messages are pumped during the wait, until the zoom has risen above its
    // starting value. The 60000 ms are an upper limit, not a fixed delay.
    EXPECT_TRUE(
        m_window->PumpUntil([&] { return DrawDeviceTestAccess(m_engine->GetDrawDevice()).Zoom() > before; }, 60000))
        << "the digital zoom did not run";
    EXPECT_EQ(S_OK, m_engine->ZoomIn(false));

    ComPointer<ExtensionUnitEngine> camera;
    ASSERT_EQ(S_OK, ExtensionUnitEngine::Make(m_window->Handle(), m_window->Handle(), camera.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, camera->ZoomIn(true));
    EXPECT_TRUE(camera->requests.empty()); // no hardware zoom chosen

    // Pressing and releasing both send two requests: the command word to selector 19, which tells
    // in from out, and then the state to selector 20, 1 for held and 0 for let go. The word is the
    // same for press and release; zooming in sends 0x010000A1 both times.
    struct Case {
        const char* name;
        bool in, pressed;
        DWORD command, held;
        int tipNumber;
        const wchar_t* icon;
    } cases[] = {
        {"zoom in pressed", true, true, 0x010000A1, 1, 239, L"Resources\\button_zoom_in.png"},
        {"zoom in released", true, false, 0x010000A1, 0, 239, L"Resources\\button_zoom_in.png"},
        {"zoom out pressed", false, true, 0x010000A2, 1, 240, L"Resources\\button_zoom_out.png"},
        {"zoom out released", false, false, 0x010000A2, 0, 240, L"Resources\\button_zoom_out.png"},
    };
    camera->SetHardwareZoom(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are emptied for each case, since the code below counts requests from index
        // 0 and looks for a fresh ShowTip.
        camera->requests.clear();
        m_window->TakeCommands();
        EXPECT_EQ(S_OK, c.in ? camera->ZoomIn(c.pressed) : camera->ZoomOut(c.pressed));
        ASSERT_EQ(2u, camera->requests.size());
        const auto& command = camera->requests[0];
        EXPECT_TRUE(IsEqualGUID(kZoomSet, command.set));
        EXPECT_EQ(19u, command.selector);
        EXPECT_EQ(2u, command.node);
        EXPECT_EQ(4u, command.size);
        EXPECT_EQ(c.command, command.value);
        EXPECT_FALSE(command.get);
        EXPECT_EQ(20u, camera->requests[1].selector);
        EXPECT_EQ(c.held, camera->requests[1].value);
        EXPECT_EQ(c.tipNumber, camera->Tip().iconNumber);
        const std::wstring icon = camera->Tip().iconPath;
        // Compares the end of the path, because the part in front of "Resources" is not fixed by
        // the test.
        EXPECT_EQ(c.icon, icon.substr(icon.size() - wcslen(c.icon)));
        m_window->Pump(20);
        // The notification carries the address of the engine's tip record, so the engine must be
        // alive when a receiver reads it.
        EXPECT_TRUE(Has(Notifications(*m_window), EngineNotification::ShowTip,
                        EngineNotification::Pack<EngineNotification::ShowTip>(camera->TipRecord())));
    }
    // A failing command word ends the zoom with its failure; the press is not sent.
    camera->requests.clear();
    // The requests were just cleared, so number 1 is the command word of the next zoom.
    camera->failAt = 1;
    EXPECT_EQ(E_FAIL, camera->ZoomIn(true));
    EXPECT_EQ(1u, camera->requests.size());
    // Closing clears the choice.
    camera->Close();
    EXPECT_FALSE(camera->IsHardwareZoom());
    camera->ReleaseReaderCallbacks();
}

// The flag is set to a known state before each call, so the table shows both directions: a listed
// model turns it on, another camera turns it off again, and a null path leaves it as it was. The
// match ignores case and needs the full product id; pid_200 is not enough for pid_200f.
TEST_F(DrawingBoardEngine, HardwareZoomIsChosenAfreshForEveryCamera) {
    struct Case {
        const char* name;
        const wchar_t* path; // null: no path
        bool before;
        bool after;
    } cases[] = {
        {"listed model, lower case", L"\\\\?\\usb#vid_5043&pid_200f#5&1a2b#{65e8773d-8f56-11d0-a3b9-00a0c9223196}",
         false, true},
        {"listed model, mixed case", L"\\\\?\\USB#Vid_5043&Pid_200F#x", false, true},
        {"another camera after a listed one", L"\\\\?\\usb#vid_046d&pid_0825#x", true, false},
        {"a null path changes nothing", nullptr, true, true},
        {"a null path changes nothing (off)", nullptr, false, false},
        {"near miss", L"\\\\?\\usb#vid_5043&pid_200#x", false, false},
    };
    ComPointer<ExtensionUnitEngine> camera;
    // No notify window is needed, because the choice can be read back from the engine.
    ASSERT_EQ(S_OK, ExtensionUnitEngine::Make(m_window->Handle(), nullptr, camera.ReleaseAndGetAddressOf()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera->SetHardwareZoom(c.before);
        IsZoomCameraModel(camera, c.path);
        EXPECT_EQ(c.after, camera->IsHardwareZoom());
    }
    IsZoomCameraModel(nullptr, L"\\\\?\\usb#vid_5043&pid_200f#x"); // no engine: nothing happens
    camera->ReleaseReaderCallbacks();
}

// An owner that records what its adapter forwards.
class RecordingOwner : public IReaderCallBack {
public:
    // Answers its own interface and IUnknown, adding a reference for the caller as COM requires,
    // and clears the out pointer for anything else.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IReaderCallBack))) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs); }
    // Counts without deleting, because the owner lives on the test's stack. The count can then be
    // read after the adapter has gone.
    ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&refs); }
    HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD stream, DWORD flags, LONGLONG time, IMFSample* sample,
                                           void* tag) override {
        calls.push_back({1, status, stream, flags, time, sample, tag});
        return result;
    }
    HRESULT STDMETHODCALLTYPE OnFlush(DWORD stream, void* tag) override {
        calls.push_back({2, S_OK, stream, 0, 0, nullptr, tag});
        return result;
    }
    HRESULT STDMETHODCALLTYPE OnEvent(DWORD stream, IMFMediaEvent*, void* tag) override {
        calls.push_back({3, S_OK, stream, 0, 0, nullptr, tag});
        return result;
    }

    // The field which tells the methods apart: 1 for a sample, 2 for a flush, 3 for an event.
    // Fields that a method has no argument for are 0, null or S_OK.
    struct Call {
        int which;
        HRESULT status;
        DWORD stream, flags;
        LONGLONG time;
        IMFSample* sample;
        void* tag;
    };
    LONG refs = 1;
    // A failure code by default, so that an adapter passing on the owner's answer can be told from
    // one that returns S_OK by itself.
    HRESULT result = E_UNEXPECTED;
    std::vector<Call> calls;
};

TEST(SourceReaderCallbackAdapter, ForwardsEveryReportWithItsTagAndHoldsItsOwner) {
    EXPECT_EQ(E_POINTER, SourceReaderCallback::Create(nullptr, nullptr, nullptr));
    RecordingOwner owner;
    int tagObject = 0;
    {
        // The inner scope ends the adapter before the owner, which makes it possible to check the
        // owner's count afterwards.
        ComPointer<IMFSourceReaderCallback> adapter;
        ASSERT_EQ(S_OK, SourceReaderCallback::Create(&owner, &tagObject, adapter.ReleaseAndGetAddressOf()));
        // The owner starts at 1 and the adapter adds its own reference.
        EXPECT_EQ(2, owner.refs);
        ComPointer<IUnknown> unknown;
        EXPECT_EQ(S_OK,
                  adapter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())));
        ComPointer<IReaderCallBack> notOurs;
        // The two interfaces stay apart: the adapter answers the source reader's and the owner
        // answers its own.
        EXPECT_EQ(E_NOINTERFACE, adapter->QueryInterface(__uuidof(IReaderCallBack),
                                                         reinterpret_cast<void**>(notOurs.ReleaseAndGetAddressOf())));

        // An address that points to no object. It works because adapter and owner pass the pointer
        // along and don't call through it; an AddRef on the sample would crash here.
        IMFSample* const fakeSample = reinterpret_cast<IMFSample*>(0x1000);
        // Distinct values for status, stream, flags and time, so that swapped arguments would show
        // in the record.
        EXPECT_EQ(E_UNEXPECTED, adapter->OnReadSample(E_ABORT, 1, 2, 1234, fakeSample));
        EXPECT_EQ(S_OK, adapter->OnFlush(3)); // always S_OK
        EXPECT_EQ(E_UNEXPECTED, adapter->OnEvent(4, nullptr));
        ASSERT_EQ(3u, owner.calls.size());
        EXPECT_EQ(1, owner.calls[0].which);
        EXPECT_EQ(E_ABORT, owner.calls[0].status);
        EXPECT_EQ(1u, owner.calls[0].stream);
        EXPECT_EQ(2u, owner.calls[0].flags);
        EXPECT_EQ(1234, owner.calls[0].time);
        EXPECT_EQ(fakeSample, owner.calls[0].sample);
        EXPECT_EQ(2, owner.calls[1].which);
        EXPECT_EQ(3u, owner.calls[1].stream);
        EXPECT_EQ(3, owner.calls[2].which);
        for (const auto& call : owner.calls)
            EXPECT_EQ(&tagObject, call.tag);
    }
    EXPECT_EQ(1, owner.refs); // the adapter let its owner go

    // Without an owner every report is answered S_OK.
    ComPointer<IMFSourceReaderCallback> orphan;
    // Both the owner and the tag may be null, unlike the out pointer, which was refused above with
    // E_POINTER.
    ASSERT_EQ(S_OK, SourceReaderCallback::Create(nullptr, nullptr, orphan.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, orphan->OnReadSample(S_OK, 0, 0, 0, nullptr));
    EXPECT_EQ(S_OK, orphan->OnEvent(0, nullptr));
}

} // namespace
