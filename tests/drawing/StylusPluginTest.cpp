// The stylus plug-in: what it forwards to its listener and what it drops, its identity, the
// creation of the real-time stylus (absent here, so also through a stand-in stylus object),
// pen strokes through a listener into a work area, and the listener's end.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ToolsFixture.h"
#include "drawing/CSyncEventHandlerRTS.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"

namespace {

// Every call a listener receives, with the first point it carries.
struct Call {
    std::string name;
    // For pen down and up these are the first two values of the packet. For a packets call they
    // come from the last packet in the buffer, taken before any shift.
    LONG x, y;
    // The first number the plug-in passes on: values in the packet for down and up, packets in the
    // buffer for a packets call.
    ULONG count;
};

// Lives on the test's stack and ignores reference counting, so it must outlive its registration.
// Tests clear it with SetListener(nullptr) before it goes out of scope.
class RecordingListener : public ISyncEventHandlerRTS {
public:
    std::vector<Call> calls;
    // Each packet call moves the packets' first x by this much, in place.
    LONG shiftX = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: neither AddRef nor Release keeps a tally, and Release does not delete the
    // object.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE StylusDown(IRealTimeStylus*, const StylusInfo*, ULONG count, LONG* packet,
                                         LONG**) override {
        calls.push_back({"down", packet[0], packet[1], count});
        return E_FAIL; // results are not looked at
    }
    HRESULT STDMETHODCALLTYPE Packets(IRealTimeStylus*, const StylusInfo*, ULONG count, ULONG length, LONG* packets,
                                      ULONG*, LONG**) override {
        // The last packet in the buffer is the newest point.
        const ULONG last = count ? (count - 1) * (length / count) : 0;
        // With count 3 and length 9, each packet has 3 values and the last starts at (3 - 1) * 3 =
        // 6, so buffer[6] and buffer[7] are recorded. A count of 0 falls back to index 0, which
        // still needs two readable values.
        calls.push_back({"packets", packets[last], packets[last + 1], count});
        // Done after recording, so even with a single packet the recorded x is the one that
        // arrived.
        packets[0] += shiftX;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE StylusUp(IRealTimeStylus*, const StylusInfo*, ULONG count, LONG* packet,
                                       LONG**) override {
        calls.push_back({"up", packet[0], packet[1], count});
        return S_OK;
    }
};

// Returns an empty pointer when creation fails, so callers assert on the result before using it.
// The check inside is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
// value.
ComPointer<CSyncEventHandlerRTS> NewPlugin() {
    ComPointer<CSyncEventHandlerRTS> plugin;
    CSyncEventHandlerRTS* created = nullptr;
    EXPECT_EQ(S_OK, CSyncEventHandlerRTS::Create(&created));
    plugin = created;
    // Create hands over one reference and the smart pointer holds its own, so the first is given
    // back here. Without this the plug-in would outlive every test.
    if (created)
        created->Release();
    return plugin;
}

// Tablet context 1, stylus 7, not inverted. The in-range and out-of-range calls below use the same
// two ids.
const StylusInfo kPen = {1, 7, FALSE};

// Declare it before any COM pointer in a test: locals are destroyed in reverse order, so the
// pointers are released before CoUninitialize runs.
class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

} // namespace

TEST(StylusPluginTest, ForwardsPenDownPacketsAndUpOnlyAndInOrder) {
    ComApartment com;
    ComPointer<CSyncEventHandlerRTS> plugin = NewPlugin();
    ASSERT_TRUE(plugin);
    RecordingListener listener;
    LONG packet[3] = {2540, 1270, 512}; // x, y (HIMETRIC), pressure
    // Three packets of x, y and pressure, oldest first, which is why the calls pass 3 packets and
    // a length of 9.
    LONG buffer[9] = {100, 200, 300, 400, 500, 600, 2000, 3000, 700};
    ULONG inOut = 0;
    LONG* inOutPackets = nullptr;
    POINT where = {1, 2};
    const GUID button = {};

    // Nothing is listening yet: dropped.
    EXPECT_EQ(S_OK, plugin->StylusDown(nullptr, &kPen, 3, packet, nullptr));

    plugin->SetListener(&listener);
    // Hovering, buttons, tablets and system events reach no listener.
    EXPECT_EQ(S_OK, plugin->StylusInRange(nullptr, 1, 7));
    EXPECT_EQ(S_OK, plugin->InAirPackets(nullptr, &kPen, 3, 9, buffer, &inOut, &inOutPackets));
    EXPECT_EQ(S_OK, plugin->StylusButtonDown(nullptr, 7, &button, &where));
    EXPECT_EQ(S_OK, plugin->StylusButtonUp(nullptr, 7, &button, &where));
    EXPECT_EQ(S_OK, plugin->TabletAdded(nullptr, nullptr));
    EXPECT_EQ(S_OK, plugin->TabletRemoved(nullptr, 0));
    EXPECT_EQ(S_OK, plugin->SystemEvent(nullptr, 1, 7, 0, SYSTEM_EVENT_DATA{}));
    EXPECT_EQ(S_OK, plugin->CustomStylusDataAdded(nullptr, &button, 0, nullptr));
    EXPECT_EQ(S_OK, plugin->UpdateMapping(nullptr));
    EXPECT_EQ(S_OK, plugin->Error(nullptr, nullptr, RTSDI_Error, E_FAIL, nullptr));
    EXPECT_EQ(S_OK, plugin->RealTimeStylusEnabled(nullptr, 0, nullptr));
    EXPECT_EQ(S_OK, plugin->RealTimeStylusDisabled(nullptr, 0, nullptr));
    // Covers the pen down sent before SetListener as well: an event that was held back and
    // delivered later would show up here.
    EXPECT_TRUE(listener.calls.empty());

    // A stroke: the listener's failure does not reach the stylus, and the listener may change
    // the packets in place.
    listener.shiftX = 5;
    EXPECT_EQ(S_OK, plugin->StylusDown(nullptr, &kPen, 3, packet, nullptr));
    EXPECT_EQ(S_OK, plugin->Packets(nullptr, &kPen, 3, 9, buffer, &inOut, &inOutPackets));
    // 100 + 5. Had the plug-in handed the listener a copy of the buffer, the stylus side would
    // still see 100.
    EXPECT_EQ(105, buffer[0]);
    EXPECT_EQ(S_OK, plugin->StylusOutOfRange(nullptr, 1, 7));
    EXPECT_EQ(S_OK, plugin->StylusUp(nullptr, &kPen, 3, packet, nullptr));

    // An ASSERT, because the lines below index the three entries. The out-of-range event sent
    // between the packets and the up must not add a fourth.
    ASSERT_EQ(3u, listener.calls.size());
    EXPECT_EQ("down", listener.calls[0].name);
    EXPECT_EQ(2540, listener.calls[0].x);
    EXPECT_EQ(1270, listener.calls[0].y);
    EXPECT_EQ("packets", listener.calls[1].name);
    EXPECT_EQ(2000, listener.calls[1].x);
    EXPECT_EQ(3000, listener.calls[1].y);
    EXPECT_EQ(3u, listener.calls[1].count);
    EXPECT_EQ("up", listener.calls[2].name);

    // Cleared: nothing more arrives.
    plugin->SetListener(nullptr);
    EXPECT_EQ(S_OK, plugin->StylusUp(nullptr, &kPen, 3, packet, nullptr));
    EXPECT_EQ(3u, listener.calls.size());
}

TEST(StylusPluginTest, AsksForPenEventsAndAnswersMarshalingThroughTheFreeThreadedMarshaler) {
    ComApartment com;
    ComPointer<CSyncEventHandlerRTS> plugin = NewPlugin();
    ASSERT_TRUE(plugin);
    // Starts with every bit set, so the comparison below also proves that DataInterest overwrites
    // the value rather than adding to it.
    RealTimeStylusDataInterest interest = RTSDI_AllData;
    EXPECT_EQ(S_OK, plugin->DataInterest(&interest));
    // Down 0x80, packets 0x100 and up 0x200 add up to 0x380. Asking for more would bring in events
    // that the plug-in drops anyway.
    EXPECT_EQ(0x380, static_cast<int>(interest));

    ComPointer<IUnknown> unknown;
    ComPointer<IStylusSyncPlugin> sync;
    ASSERT_EQ(S_OK, plugin->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())));
    ASSERT_EQ(S_OK, plugin->QueryInterface(__uuidof(IStylusSyncPlugin),
                                           reinterpret_cast<void**>(sync.ReleaseAndGetAddressOf())));
    // COM identity: asking for IUnknown must give one and the same address for an object, so the
    // raw pointers are compared. The plug-in has to answer with the IUnknown of its
    // IStylusSyncPlugin base.
    EXPECT_EQ(static_cast<IUnknown*>(sync.Get()), unknown.Get());

    ComPointer<IMarshal> marshal;
    ASSERT_EQ(S_OK, plugin->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(marshal.ReleaseAndGetAddressOf())));
    CLSID unmarshaler = {};
    // Success is all that is checked here; the class id that comes back is not compared.
    EXPECT_EQ(S_OK, marshal->GetUnmarshalClass(__uuidof(IStylusSyncPlugin), sync.Get(), MSHCTX_INPROC, nullptr,
                                               MSHLFLAGS_NORMAL, &unmarshaler));
    // The marshaler is aggregated: it leads back to the plug-in.
    ComPointer<IUnknown> back;
    ASSERT_EQ(S_OK, marshal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(back.ReleaseAndGetAddressOf())));
    EXPECT_EQ(unknown.Get(), back.Get());

    // A non-null start value, so that the null check below proves the failed query cleared the
    // pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, plugin->QueryInterface(__uuidof(IRealTimeStylus), &other));
    EXPECT_EQ(nullptr, other);
}

// ---- creating the stylus ----

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// The parameter list is passed in its own parentheses, so its commas do not split the macro
// argument. A creation step that came to depend on one of these methods would get E_NOTIMPL.
#define FAKE_STYLUS_STUB(name, parameters)                                                                             \
    HRESULT STDMETHODCALLTYPE name parameters override {                                                               \
        return E_NOTIMPL;                                                                                              \
    }

// A stylus object that keeps what it was given and fails the step it is told to.
class FakeStylus : public IRealTimeStylus {
public:
    // Names the one call that fails. None lets the whole creation succeed.
    enum Step { None, Attach, AddPlugin, Enable };
    Step failing = None;
    HANDLE_PTR window = 0;
    // Differs from the expected index 0, so a test can tell a plug-in added at 0 from one that was
    // not added.
    ULONG pluginIndex = 99;
    ComPointer<IStylusSyncPlugin> plugin;
    BOOL enabled = FALSE;
    // The 1 stands for the test's own local object. Release counts down without deleting, so the
    // number left after a creation shows which references were kept.
    LONG references = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, __uuidof(IRealTimeStylus)))
            return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    // Stores the handle even when told to fail, unlike the two steps below, which leave their
    // fields untouched on failure.
    HRESULT STDMETHODCALLTYPE put_HWND(HANDLE_PTR value) override {
        window = value;
        return failing == Attach ? E_ACCESSDENIED : S_OK;
    }
    // Holds its own reference to the plug-in, so the plug-in stays alive after the creator
    // releases it, until this field is cleared.
    HRESULT STDMETHODCALLTYPE AddStylusSyncPlugin(ULONG index, IStylusSyncPlugin* added) override {
        if (failing == AddPlugin)
            return E_INVALIDARG;
        pluginIndex = index;
        plugin = added;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Enabled(BOOL value) override {
        if (failing == Enable)
            return E_UNEXPECTED;
        enabled = value;
        return S_OK;
    }
    FAKE_STYLUS_STUB(get_Enabled, (BOOL * value))
    FAKE_STYLUS_STUB(get_HWND, (HANDLE_PTR * value))
    FAKE_STYLUS_STUB(get_WindowInputRectangle, (RECT * rectangle))
    FAKE_STYLUS_STUB(put_WindowInputRectangle, (const RECT* rectangle))
    FAKE_STYLUS_STUB(RemoveStylusSyncPlugin, (ULONG index, IStylusSyncPlugin** removed))
    FAKE_STYLUS_STUB(RemoveAllStylusSyncPlugins, ())
    FAKE_STYLUS_STUB(GetStylusSyncPlugin, (ULONG index, IStylusSyncPlugin** out))
    FAKE_STYLUS_STUB(GetStylusSyncPluginCount, (ULONG * count))
    FAKE_STYLUS_STUB(AddStylusAsyncPlugin, (ULONG index, IStylusAsyncPlugin* added))
    FAKE_STYLUS_STUB(RemoveStylusAsyncPlugin, (ULONG index, IStylusAsyncPlugin** removed))
    FAKE_STYLUS_STUB(RemoveAllStylusAsyncPlugins, ())
    FAKE_STYLUS_STUB(GetStylusAsyncPlugin, (ULONG index, IStylusAsyncPlugin** out))
    FAKE_STYLUS_STUB(GetStylusAsyncPluginCount, (ULONG * count))
    FAKE_STYLUS_STUB(get_ChildRealTimeStylusPlugin, (IRealTimeStylus * *child))
    FAKE_STYLUS_STUB(putref_ChildRealTimeStylusPlugin, (IRealTimeStylus * child))
    FAKE_STYLUS_STUB(AddCustomStylusDataToQueue, (StylusQueue queue, const GUID* id, ULONG size, BYTE* data))
    FAKE_STYLUS_STUB(ClearStylusQueues, ())
    FAKE_STYLUS_STUB(SetAllTabletsMode, (BOOL useMouse))
    FAKE_STYLUS_STUB(SetSingleTabletMode, (IInkTablet * tablet))
    FAKE_STYLUS_STUB(GetTablet, (IInkTablet * *tablet))
    FAKE_STYLUS_STUB(GetTabletContextIdFromTablet, (IInkTablet * tablet, TABLET_CONTEXT_ID* tcid))
    FAKE_STYLUS_STUB(GetTabletFromTabletContextId, (TABLET_CONTEXT_ID tcid, IInkTablet** tablet))
    FAKE_STYLUS_STUB(GetAllTabletContextIds, (ULONG * count, TABLET_CONTEXT_ID** tcids))
    FAKE_STYLUS_STUB(GetStyluses, (IInkCursors * *cursors))
    FAKE_STYLUS_STUB(GetStylusForId, (STYLUS_ID id, IInkCursor** cursor))
    FAKE_STYLUS_STUB(SetDesiredPacketDescription, (ULONG count, const GUID* properties))
    FAKE_STYLUS_STUB(GetDesiredPacketDescription, (ULONG * count, GUID** properties))
    FAKE_STYLUS_STUB(GetPacketDescriptionData,
                     (TABLET_CONTEXT_ID tcid, FLOAT* scaleX, FLOAT* scaleY, ULONG* count, PACKET_PROPERTY** properties))
};
#undef FAKE_STYLUS_STUB
#pragma GCC diagnostic pop

// The factory receives nothing but the out pointer, so the object to hand out travels through this
// global. It must be set before each creation that gets as far as the factory.
FakeStylus* g_fakeStylus = nullptr;
HRESULT MakeFakeStylus(IRealTimeStylus** out) {
    *out = g_fakeStylus;
    // The caller receives a reference of its own, which takes the fake from 1 to 2.
    g_fakeStylus->AddRef();
    return S_OK;
}

// Swaps the factory for one scope and puts the previous one back. If it stayed replaced, later
// creations would be handed a fake whose stack frame is gone, and the test of an absent stylus
// would not reach the real factory.
class StylusFactoryOverride {
public:
    explicit StylusFactoryOverride(CSyncEventHandlerRTS::StylusFactory factory)
        : m_previous(CSyncEventHandlerRTS::ReplaceStylusFactory(factory)) {}
    ~StylusFactoryOverride() { CSyncEventHandlerRTS::ReplaceStylusFactory(m_previous); }

private:
    CSyncEventHandlerRTS::StylusFactory m_previous;
};

} // namespace

TEST(StylusPluginTest, CreationAttachesEnablesAndFailsEveryStepCleanly) {
    ComApartment com;
    const std::wstring folder = TestSupport::MakeScratchDirectory(L"stylus-create");
    TestSupport::TempFolderOverride temp(folder);
    StylusFactoryOverride override(MakeFakeStylus);
    // No such window has to exist, since the fake stylus just stores the handle.
    HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234));

    // This test has not set a fake yet, so the null check has to come before the factory is
    // called.
    EXPECT_EQ(E_POINTER, CreateRealTimeStylus(window, nullptr));

    struct Case {
        FakeStylus::Step failing;
        HWND window;
        // Text the log must contain. A failed attach or add logs its own code, 80070005 for
        // E_ACCESSDENIED and 80070057 for E_INVALIDARG. A failed enable logs nothing, so there the
        // add step with result 0 is expected instead.
        const char* lastLogged;
    } cases[] = {
        {FakeStylus::None, window, "Enable RTS object. Result: hr = 0"},
        {FakeStylus::None, nullptr, "Enable RTS object. Result: hr = 0"},
        {FakeStylus::Attach, window, "Attach RTS object to a window. Result: hr = 80070005"},
        {FakeStylus::AddPlugin, window, "synchronous plugins in the RTS object. Result: hr = 80070057"},
        {FakeStylus::Enable, window, "synchronous plugins in the RTS object. Result: hr = 0"},
    };
    for (const Case& c : cases) {
        // Prints the step as a number: 0 for none, 1 attach, 2 add plug-in, 3 enable.
        SCOPED_TRACE(static_cast<int>(c.failing));
        FakeStylus stylus;
        stylus.failing = c.failing;
        g_fakeStylus = &stylus;
        // Each case starts without a log. Otherwise the enable line of a successful case could be
        // found in a failing one, where its absence is checked.
        DeleteFileW((folder + L"MorvaneSoftLog.txt").c_str());
        CSyncEventHandlerRTS* plugin = reinterpret_cast<CSyncEventHandlerRTS*>(1);
        const HRESULT hr = CreateRealTimeStylus(c.window, &plugin);
        const std::string log = TestSupport::ReadFileBytes(folder + L"MorvaneSoftLog.txt");
        EXPECT_NE(std::string::npos, log.find("<VADereraroruZERurize:")) << log;
        EXPECT_NE(std::string::npos, log.find("Create free-threaded marshaller for this object and aggregate it. "
                                              "Result: hr = 0"))
            << log;
        EXPECT_NE(std::string::npos, log.find(c.lastLogged)) << log;
        if (c.failing == FakeStylus::None) {
            ASSERT_EQ(S_OK, hr);
            ASSERT_NE(nullptr, plugin);
            // In the case with a null window the expected value is 0, which is also the fake's
            // initial value, so that case does not show whether put_HWND was called.
            EXPECT_EQ(reinterpret_cast<HANDLE_PTR>(c.window), stylus.window);
            EXPECT_EQ(0u, stylus.pluginIndex);
            EXPECT_EQ(static_cast<IStylusSyncPlugin*>(plugin), stylus.plugin.Get());
            EXPECT_TRUE(stylus.enabled);
            // The stylus object is kept for good.
            EXPECT_EQ(2, stylus.references);
            // Gives back the creator's reference. The fake still holds one, so the plug-in lives
            // until the field is cleared at the end of the round.
            plugin->Release();
        } else {
            // Whatever code the failing step returned, the caller sees E_FAIL; the step's own code
            // is found in the log.
            EXPECT_EQ(E_FAIL, hr);
            EXPECT_EQ(nullptr, plugin);
            // The factory raised the count to 2, so 1 means that its reference was released on the
            // way out.
            EXPECT_EQ(1, stylus.references) << "a failed creation keeps no stylus object";
            EXPECT_EQ(std::string::npos, log.find("Enable RTS object")) << log;
        }
        // Needed after a failed enable as well as after success, because in both the plug-in had
        // already been added to the fake.
        stylus.plugin = nullptr;
    }
    TestSupport::RemoveTree(folder);
}

// ---- into a work area ----

namespace {

// The pen handling of the work-area window: HIMETRIC to pixels at 96 DPI, every stroke a pen.
class WorkAreaListener : public RecordingListener {
public:
    // The device is borrowed: it must outlive the listener's registration.
    explicit WorkAreaListener(DrawDevice* device) : m_device(device) {}
    // The cursor the strokes are drawn with: "Pen" or "Eraser".
    const wchar_t* cursor = L"Pen";
    // One pixel is 2540 / 96, about 26.46 units, and the result is cut to a whole pixel. For
    // example 2646 gives 100.006 and so 100.
    static float Pixels(LONG himetric) { return static_cast<float>(static_cast<LONG>(himetric / (2540.0 / 96.0))); }

    HRESULT STDMETHODCALLTYPE StylusDown(IRealTimeStylus* s, const StylusInfo* i, ULONG count, LONG* packet,
                                         LONG** io) override {
        // Recorded before the device is called, because the device may block on the renderer's
        // lock. The lock test relies on seeing this entry while the call is still waiting.
        RecordingListener::StylusDown(s, i, count, packet, io);
        return m_device->OnStylusDown(Pixels(packet[0]), Pixels(packet[1]), cursor);
    }
    HRESULT STDMETHODCALLTYPE Packets(IRealTimeStylus* s, const StylusInfo* i, ULONG count, ULONG length, LONG* packets,
                                      ULONG* ioCount, LONG** io) override {
        RecordingListener::Packets(s, i, count, length, packets, ioCount, io);
        // The entry just added by the base class holds the newest point. Older packets in the same
        // buffer are not passed to the device.
        const Call& last = calls.back();
        return m_device->OnStylusMove(Pixels(last.x), Pixels(last.y), cursor);
    }
    HRESULT STDMETHODCALLTYPE StylusUp(IRealTimeStylus* s, const StylusInfo* i, ULONG count, LONG* packet,
                                       LONG** io) override {
        RecordingListener::StylusUp(s, i, count, packet, io);
        return m_device->OnStylusUp(Pixels(packet[0]), Pixels(packet[1]), cursor);
    }

private:
    DrawDevice* m_device;
};

// Rounds to the nearest unit, for coordinates from zero up. 100 pixels are 2645.83 units and
// become 2646, which Pixels turns back into 100; cutting to 2645 would give 99.
LONG Himetric(float pixels) {
    return static_cast<LONG>(pixels * 2540.0f / 96.0f + 0.5f);
}

} // namespace

class StylusWorkAreaTest : public ToolsTest {
protected:
    // The stroke through the plug-in, on a thread of its own as the stylus delivers it: one
    // packet of (x, y, pressure) per step, two steps per packet call.
    void PenStroke(CSyncEventHandlerRTS* plugin, const std::vector<Step>& steps) {
        // The listener runs on this thread. It is joined before PenStroke returns, so the caller
        // can read the recorded calls and the drawing without further waiting.
        std::thread stylus([&] {
            std::vector<LONG> pending;
            for (const Step& s : steps) {
                LONG packet[3] = {Himetric(s.x), Himetric(s.y), 300};
                if (s.action == Action::Down) {
                    plugin->StylusDown(nullptr, &kPen, 3, packet, nullptr);
                } else if (s.action == Action::Move) {
                    pending.insert(pending.end(), packet, packet + 3);
                    // Six values are two packets. With an odd number of moves the last one stays
                    // in pending and is not sent; the up packet still carries the end point.
                    if (pending.size() == 6) {
                        ULONG count = 0;
                        LONG* out = nullptr;
                        plugin->Packets(nullptr, &kPen, 2, 6, pending.data(), &count, &out);
                        pending.clear();
                    }
                } else {
                    plugin->StylusUp(nullptr, &kPen, 3, packet, nullptr);
                }
            }
        });
        stylus.join();
    }
};

TEST_F(StylusWorkAreaTest, PenStrokeThroughTheListenerDrawsWhatTheMouseDraws) {
    // The same steps feed the mouse and the pen, so a difference in the results comes from the way
    // they are delivered.
    const auto stroke = Drag(100, 100, 700, 400, 6);

    OpenCanvas();
    m_device->SetTool(AnnotationKind::Pencil);
    Run(stroke);
    m_device->SetTool(AnnotationKind::None);
    ASSERT_EQ(1u, Tools().LayerCount());
    int mouseKind = 0;
    std::vector<D2D1_POINT_2F> mousePoints;
    ASSERT_TRUE(Tools().LayerEntry(0, &mouseKind, &mousePoints));
    const int mouseInk = CountNearInOutput(kBlue, 0, 0, 1920, 1080);

    // A second canvas for the pen, expected to hold one layer again at the end. No tool is
    // selected this time: the cursor name passed by the listener has to lead to the same kind of
    // stroke.
    OpenCanvas();
    ComPointer<CSyncEventHandlerRTS> plugin = NewPlugin();
    ASSERT_TRUE(plugin);
    WorkAreaListener listener(m_device.get());
    plugin->SetListener(&listener);
    PenStroke(plugin, stroke);
    plugin->SetListener(nullptr);

    ASSERT_EQ(5u, listener.calls.size()); // down, three packet calls, up
    EXPECT_EQ(Himetric(100), listener.calls[0].x);
    EXPECT_EQ(Himetric(300), listener.calls[1].x); // the newer of the two points
    ASSERT_EQ(1u, Tools().LayerCount());
    int penKind = 0;
    std::vector<D2D1_POINT_2F> penPoints;
    ASSERT_TRUE(Tools().LayerEntry(0, &penKind, &penPoints));
    EXPECT_EQ(mouseKind, penKind);
    ASSERT_FALSE(penPoints.empty());
    // The pen's points pass through HIMETRIC and are cut to whole pixels, so the ends may differ
    // slightly from the mouse's.
    EXPECT_NEAR(mousePoints.front().x, penPoints.front().x, 2.0f);
    EXPECT_NEAR(mousePoints.front().y, penPoints.front().y, 2.0f);
    EXPECT_NEAR(mousePoints.back().x, penPoints.back().x, 2.0f);
    EXPECT_NEAR(mousePoints.back().y, penPoints.back().y, 2.0f);
    const int penInk = CountNearInOutput(kBlue, 0, 0, 1920, 1080);
    // Guards the next comparison: two empty canvases would also agree, at 0 and 0.
    EXPECT_GT(mouseInk, 500);
    EXPECT_NEAR(mouseInk, penInk, mouseInk / 10);
    EXPECT_TRUE(Near(OutputPixel(800, 500), kBlue)) << std::hex << OutputPixel(800, 500); // mid-stroke
}

TEST_F(StylusWorkAreaTest, PenDownWaitsForTheRenderersLock) {
    OpenCanvas();
    ComPointer<CSyncEventHandlerRTS> plugin = NewPlugin();
    ASSERT_TRUE(plugin);
    WorkAreaListener listener(m_device.get());
    plugin->SetListener(&listener);

    std::atomic<bool> delivered{false};
    std::atomic<bool> released{false};
    std::atomic<bool> returnedBeforeRelease{false};
    // Declared outside the block so that it can be joined after the lock is released. Joining
    // while the guard is held would deadlock with the waiting pen down.
    std::thread stylus;
    {
        // A frame being drawn holds the renderer's lock.
        CritSecGuard drawing(Access().Lock());
        stylus = std::thread([&] {
            LONG packet[3] = {Himetric(200), Himetric(200), 300};
            plugin->StylusDown(nullptr, &kPen, 3, packet, nullptr);
            // Read straight after the call returns: if released is still false, the pen down got
            // through while the lock was held.
            returnedBeforeRelease = !released;
            delivered = true;
        });
        // Waits up to a minute for the listener's record. The unsigned subtraction stays right
        // when the tick count wraps around.
        const DWORD start = GetTickCount();
        while (listener.calls.empty() && GetTickCount() - start < 60000)
            Sleep(1);
        ASSERT_EQ(1u, listener.calls.size()) << "the pen down did not reach the listener";
        // The listener is inside the work area's handler, waiting for the lock.
        EXPECT_EQ(nullptr, Tools().Current());
        // Set while the lock is still held. Set after the guard's end, the stylus thread could
        // finish first and read false although it had waited correctly.
        released = true;
    }
    stylus.join();
    EXPECT_FALSE(returnedBeforeRelease) << "the pen down went on while the renderer held its lock";
    EXPECT_TRUE(delivered);
    // No up was sent, so the stroke is still in progress, and the pen cursor made it a pencil
    // without a tool being selected.
    EXPECT_EQ(AnnotationKind::Pencil, Tools().CurrentKind());
    plugin->SetListener(nullptr);
}

TEST(StylusPluginTest, ClearedListenerIsNeverCalledAgainWhileEventsKeepComing) {
    ComApartment com;
    ComPointer<CSyncEventHandlerRTS> plugin = NewPlugin();
    ASSERT_TRUE(plugin);

    // A listener that notices a call after its owner has let it go.
    struct Guarded : RecordingListener {
        std::atomic<bool> gone{false};
        std::atomic<int> lateCalls{0};
        std::atomic<int> received{0};
        HRESULT STDMETHODCALLTYPE Packets(IRealTimeStylus*, const StylusInfo*, ULONG, ULONG, LONG*, ULONG*,
                                          LONG**) override {
            ++received;
            // Gives up the time slice between the arrival and the check, which makes it likelier
            // that a clear lands in the middle of a call.
            Sleep(0);
            if (gone)
                ++lateCalls;
            return S_OK;
        }
    };
    // Whether the clear meets a running call depends on timing, so it is tried 20 times, each with
    // a new listener and a new thread.
    for (int round = 0; round < 20; ++round) {
        Guarded listener;
        plugin->SetListener(&listener);
        std::atomic<bool> stop{false};
        std::atomic<long> returned{0};
        std::thread stylus([&] {
            LONG buffer[3] = {1, 2, 3};
            ULONG count = 0;
            LONG* out = nullptr;
            while (!stop) {
                plugin->Packets(nullptr, &kPen, 1, 3, buffer, &count, &out);
                ++returned;
            }
        });
        const DWORD start = GetTickCount();
        // The clear should hit a stream that is already flowing, so three calls have to arrive
        // first. This wait and the one below share a single limit of a minute.
        while (listener.received < 3 && GetTickCount() - start < 60000)
            Sleep(0);
        // Must not return while a call is still inside the listener: such a call would then see
        // gone set and be counted as late.
        plugin->SetListener(nullptr);
        listener.gone = true; // the listener's owner is gone from here on
        // Two more calls returned: the one in progress at the clear has ended, and a whole one
        // began after it.
        const long atClear = returned;
        while (returned < atClear + 2 && GetTickCount() - start < 60000)
            Sleep(0);
        // An EXPECT, so that a failure still reaches the stop and join below. Leaving the scope
        // with the thread unjoined would end the whole process.
        EXPECT_GE(returned.load(), atClear + 2) << "the stylus thread stopped";
        stop = true;
        // The thread uses stop, returned and the plug-in by reference, so it has to end before
        // this round's locals do.
        stylus.join();
        ASSERT_GE(listener.received.load(), 3);
        ASSERT_EQ(0, listener.lateCalls.load()) << "round " << round;
    }
}

TEST_F(StylusWorkAreaTest, WithoutAStylusCreationFailsLoggedAndTheMouseStillDraws) {
    const std::wstring folder = TestSupport::MakeScratchDirectory(L"stylus-absent");
    TestSupport::TempFolderOverride temp(folder);
    OpenCanvas();
    CSyncEventHandlerRTS* plugin = reinterpret_cast<CSyncEventHandlerRTS*>(1);
    // Uses the factory in place by default, so the test expects a machine on which the real-time
    // stylus cannot be created.
    EXPECT_EQ(E_FAIL, CreateRealTimeStylus(m_window->Handle(), &plugin));
    EXPECT_EQ(nullptr, plugin);
    const std::string log = TestSupport::ReadFileBytes(folder + L"MorvaneSoftLog.txt");
    // Just the first digit of the code is matched, so the test accepts different failure codes
    // that begin with 8.
    EXPECT_NE(std::string::npos, log.find("Create real time stylus(RTS) object. Result: hr = 8")) << log;
    EXPECT_EQ(std::string::npos, log.find("Enable RTS object")) << log;

    m_device->SetTool(AnnotationKind::Pencil);
    Run(Drag(100, 100, 700, 400));
    m_device->SetTool(AnnotationKind::None);
    EXPECT_EQ(1u, Tools().LayerCount());
    // The middle of the drag is window (400, 250), which is (800, 500) in the output at twice the
    // size.
    EXPECT_TRUE(Near(OutputPixel(800, 500), kBlue));
    TestSupport::RemoveTree(folder);
}

TEST_F(StylusWorkAreaTest, EraserStrokeThroughTheListenerClearsThePenStrokeItCrosses) {
    OpenCanvas();
    ComPointer<CSyncEventHandlerRTS> plugin = NewPlugin();
    ASSERT_TRUE(plugin);
    WorkAreaListener listener(m_device.get());
    plugin->SetListener(&listener);
    PenStroke(plugin, Drag(100, 200, 700, 200, 6)); // canvas y 400
    ASSERT_TRUE(Near(OutputPixel(800, 400), kBlue));
    // Read by the listener on each event. Changing it here is in order because the first stroke's
    // thread has already been joined.
    listener.cursor = L"Eraser";
    PenStroke(plugin, Drag(400, 100, 400, 300, 4)); // a packet at window (400, 200)
    plugin->SetListener(nullptr);

    // The eraser stroke is kept as a layer of its own above the pen stroke instead of removing it.
    EXPECT_EQ(2u, Tools().LayerCount());
    EXPECT_FALSE(Near(OutputPixel(800, 400), kBlue)) << "the crossing was not erased";
    // This point and the next are window (200, 200) and (600, 200), both on the pen line and 200
    // pixels to either side of the crossing.
    EXPECT_TRUE(Near(OutputPixel(400, 400), kBlue)) << "the eraser went beyond its stroke";
    EXPECT_TRUE(Near(OutputPixel(1200, 400), kBlue)) << "the eraser went beyond its stroke";
}
