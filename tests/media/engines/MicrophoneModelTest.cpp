// The microphone model on fake endpoints: which microphones are listed and in what order, their
// formats, hot-plug through the endpoint notifications, records that stay valid while held, and
// the list read while the notification thread changes it.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <mfapi.h>

#include "media/AudioEnumerator.h"
#include "tests/support/FakeAudioEndpoints.h"

using TestSupport::FakeAudioEndpoints;
using TestSupport::FakeEndpoint;
using TestSupport::FakeMicrophoneFormat;

namespace {

// Keeps the (index, change) pairs the model reports, in the order they arrive, until Take empties
// the list. The lock is needed because the callback runs on whichever thread delivers the endpoint
// notification, and in the threaded test that is not the test's own.
class RecordingListener : public ComBase<QiList<IAudioChangeListener, QiListNil>> {
public:
    HRESULT STDMETHODCALLTYPE OnAudioDeviceChange(int index, int change) override {
        CritSecGuard guard(m_lock);
        calls.emplace_back(index, change);
        return S_OK;
    }
    // Swapping under the lock hands each call out exactly once, so a step that checks the result
    // sees only the calls made since the previous Take.
    std::vector<std::pair<int, int>> Take() {
        CritSecGuard guard(m_lock);
        std::vector<std::pair<int, int>> out;
        out.swap(calls);
        return out;
    }

private:
    CCritSec m_lock;
    std::vector<std::pair<int, int>> calls;
};

// Only the id and the name are set. The tests count on the other defaults describing an active
// capture endpoint with at least two readable formats, and change single fields from there.
FakeEndpoint Mic(const wchar_t* id, const wchar_t* name) {
    FakeEndpoint e;
    e.id = id;
    e.name = name;
    return e;
}

// The fake endpoints are installed before any model exists, because the model reads its list while
// it is being constructed. A test sets its endpoints through Build, then changes them and notifies
// the model by hand.
class MicrophoneModel : public testing::Test {
protected:
    void SetUp() override {
        m_endpoints = new FakeAudioEndpoints();
        FakeAudioEndpoints::Install(m_endpoints);
    }
    // The model goes first, while the fake is still installed, because its destruction ends its
    // registration with the endpoints.
    void TearDown() override {
        m_model.reset();
        FakeAudioEndpoints::Uninstall();
        m_endpoints = nullptr;
    }

    // May be called several times in a test: each call replaces the endpoints, the model and the
    // listener, so nothing carries over from the case before.
    void Build(const std::vector<FakeEndpoint>& endpoints) {
        m_endpoints->SetEndpoints(endpoints);
        // reset constructs the new model before it destroys the old one, so on a repeated Build
        // both exist for a moment.
        m_model.reset(new AudioEnumerator());
        m_listener = new RecordingListener();
        ASSERT_EQ(S_OK, m_model->AddListener(m_listener));
    }

    // Reads the list through the public calls, in index order. A record that cannot be had becomes
    // "?", so the later names keep their positions in a failed comparison.
    std::vector<std::wstring> Names() {
        std::vector<std::wstring> names;
        for (int i = 0; i < m_model->GetDeviceCount(); ++i) {
            ComPointer<AudioDevice> device;
            EXPECT_EQ(S_OK, m_model->GetDevice(i, device.ReleaseAndGetAddressOf()));
            names.push_back(device ? device->GetFriendlyName() : L"?");
        }
        return names;
    }

    // This reference keeps the fake alive after Uninstall, which lets a test take it away and
    // install it again.
    ComPointer<FakeAudioEndpoints> m_endpoints;
    std::unique_ptr<AudioEnumerator> m_model;
    ComPointer<RecordingListener> m_listener;
};

TEST_F(MicrophoneModel, ListsActiveMicrophonesWithTheDocumentCameraFirst) {
    FakeEndpoint speaker = Mic(L"{render}", L"Speakers");
    speaker.flow = eRender;
    // An unreadable name does not drop a microphone: it is listed as "Unknown".
    FakeEndpoint unreadable = Mic(L"{noname}", L"");
    unreadable.nameReadable = false;
    // Without a source no format can be read, and a microphone like that is left out of the list.
    FakeEndpoint noFormats = Mic(L"{broken}", L"Broken Mic");
    noFormats.sourceFails = true;
    FakeEndpoint disabled = Mic(L"{off}", L"Disabled Mic");
    disabled.state = DEVICE_STATE_DISABLED;
    // Each document camera found while the list is built goes to the front, the others to the end.
    // With Document Camera 1, Line In, Document Camera 2 the list grows from [1] to [1, Line In]
    // to [2, 1, Line In], hence the reversed pair. The two words must come in that order, with or
    // without the space and in either case.
    struct Case {
        const char* name;
        std::vector<FakeEndpoint> endpoints;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"document camera enumerated last",
         {Mic(L"{a}", L"USB Audio"), Mic(L"{b}", L"Document Camera Mic")},
         {L"Document Camera Mic", L"USB Audio"}},
        {"document camera enumerated first",
         {Mic(L"{b}", L"Document Camera Mic"), Mic(L"{a}", L"USB Audio")},
         {L"Document Camera Mic", L"USB Audio"}},
        {"lower case, no spaces",
         {Mic(L"{a}", L"USB Audio"), Mic(L"{b}", L"my documentcamera")},
         {L"my documentcamera", L"USB Audio"}},
        {"two document cameras end up reversed",
         {Mic(L"{a}", L"Document Camera 1"), Mic(L"{c}", L"Line In"), Mic(L"{b}", L"Document Camera 2")},
         {L"Document Camera 2", L"Document Camera 1", L"Line In"}},
        {"not a document camera",
         {Mic(L"{a}", L"Document Cam"), Mic(L"{b}", L"Camera Document")},
         {L"Document Cam", L"Camera Document"}},
        {"render, disabled and unreadable endpoints",
         {speaker, unreadable, noFormats, disabled, Mic(L"{a}", L"USB Audio")},
         {L"Unknown", L"USB Audio"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.endpoints);
        EXPECT_EQ(c.expected, Names());
    }
}

TEST_F(MicrophoneModel, RecordsCarryTheirFormatsAndMakeANewSourceEachTime) {
    FakeEndpoint three = Mic(L"{three}", L"Three Formats");
    three.formats = 3;
    FakeEndpoint skips = Mic(L"{skip}", L"One Unreadable Format");
    skips.formats = 3;
    // The index counts from 0, so this is the middle one of three: only that format is lost and
    // two remain.
    skips.failingFormat = 1;
    FakeEndpoint lastFails = Mic(L"{last}", L"Last Format Unreadable");
    lastFails.formats = 2;
    // Here the failing format is the last of two, and the whole microphone is left out although
    // its first format could be read. That is why the PCM microphone is at index 2 below, not 3.
    lastFails.failingFormat = 1;
    FakeEndpoint pcm = Mic(L"{pcm}", L"PCM Microphone");
    pcm.formats = 1;
    pcm.format = FakeMicrophoneFormat::Pcm16(44100, 1);
    Build({three, skips, lastFails, pcm});
    ASSERT_EQ((std::vector<std::wstring>{L"Three Formats", L"One Unreadable Format", L"PCM Microphone"}), Names());

    ComPointer<AudioDevice> device;
    ASSERT_EQ(S_OK, m_model->GetDevice(0, device.ReleaseAndGetAddressOf()));
    EXPECT_EQ(L"{three}", device->GetId());
    // A shared-mode microphone's float stereo at 48 kHz first, as the system lists it.
    ASSERT_EQ(3, device->GetFormatCount());
    const UINT32 rates[] = {48000, 44100, 96000};
    for (int i = 0; i < 3; ++i) {
        AudioFormat* format = nullptr;
        // The format comes as a plain pointer that is not released here; `device` is held for as
        // long as it is read.
        ASSERT_EQ(S_OK, device->GetFormat(i, &format));
        EXPECT_EQ(L"IEEE_FLOAT", format->name);
        UINT32 rate = 0, channels = 0;
        format->type->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate);
        format->type->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels);
        EXPECT_EQ(rates[i], rate);
        EXPECT_EQ(2u, channels);
    }
    AudioFormat* none = nullptr;
    EXPECT_EQ(E_INVALIDARG, device->GetFormat(3, &none));
    EXPECT_EQ(E_INVALIDARG, device->GetFormat(-1, &none));
    EXPECT_EQ(E_INVALIDARG, device->GetFormat(0, nullptr));
    EXPECT_EQ(0, device->GetSelectedFormatIndex());
    // A refused selection must leave the earlier one in place, which the next line checks.
    EXPECT_EQ(E_INVALIDARG, device->SelectFormat(3));
    EXPECT_EQ(0, device->GetSelectedFormatIndex());
    EXPECT_EQ(S_OK, device->SelectFormat(2));
    EXPECT_EQ(2, device->GetSelectedFormatIndex());

    ComPointer<AudioDevice> skipping;
    ASSERT_EQ(S_OK, m_model->GetDevice(1, skipping.ReleaseAndGetAddressOf()));
    EXPECT_EQ(2, skipping->GetFormatCount());
    ComPointer<AudioDevice> pcmDevice;
    ASSERT_EQ(S_OK, m_model->GetDevice(2, pcmDevice.ReleaseAndGetAddressOf()));
    AudioFormat* pcmFormat = nullptr;
    ASSERT_EQ(S_OK, pcmDevice->GetFormat(0, &pcmFormat));
    EXPECT_EQ(L"PCM", pcmFormat->name);

    // Reading the formats made one source per record and shut each down again.
    EXPECT_EQ(4, m_endpoints->SourcesCreated());
    // Four, though only three microphones are listed: the one with the unreadable last format had
    // its source made and shut down as well.
    EXPECT_EQ(4, m_endpoints->SourcesShutDown());

    // Both sources are held at once, so different addresses prove two objects and not one address
    // used again.
    ComPointer<IMFMediaSource> first, second;
    ASSERT_EQ(S_OK, device->CreateMediaSource(first.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, device->CreateMediaSource(second.ReleaseAndGetAddressOf()));
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_TRUE(IsEqualGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_GUID, m_endpoints->LastSourceType()));
    EXPECT_EQ(L"{three}", m_endpoints->LastSourceEndpoint());
    EXPECT_EQ(E_POINTER, device->CreateMediaSource(nullptr));
}

TEST_F(MicrophoneModel, FollowsUnplugAndReplugAndTellsItsListeners) {
    FakeEndpoint speaker = Mic(L"{render}", L"Speakers");
    speaker.flow = eRender;
    Build({Mic(L"{a}", L"Mic A"), Mic(L"{b}", L"Mic B"), Mic(L"{c}", L"Mic C"), speaker});
    IMMNotificationClient* client = m_endpoints->RegisteredClient();
    ASSERT_EQ(static_cast<IMMNotificationClient*>(m_model.get()), client);

    // The steps build on one another, so their order matters. In a call, change 2 is a removal
    // with the index the microphone had before it, and 1 an arrival with its new index: taking {b}
    // from A, B, C reports {1, 2}, and adding it back to A, C reports {2, 1}.
    struct Step {
        const char* name;
        const wchar_t* id;
        DWORD state;
        std::vector<std::pair<int, int>> calls;
        std::vector<std::wstring> after;
    } steps[] = {
        {"unplug index 1", L"{b}", DEVICE_STATE_UNPLUGGED, {{1, 2}}, {L"Mic A", L"Mic C"}},
        {"unknown endpoint", L"{nothing}", DEVICE_STATE_NOTPRESENT, {}, {L"Mic A", L"Mic C"}},
        {"render endpoint active", L"{render}", DEVICE_STATE_ACTIVE, {}, {L"Mic A", L"Mic C"}},
        {"replug at the end", L"{b}", DEVICE_STATE_ACTIVE, {{2, 1}}, {L"Mic A", L"Mic C", L"Mic B"}},
        {"active again: not listed twice", L"{b}", DEVICE_STATE_ACTIVE, {}, {L"Mic A", L"Mic C", L"Mic B"}},
        {"disable index 0", L"{a}", DEVICE_STATE_DISABLED, {{0, 2}}, {L"Mic C", L"Mic B"}},
        {"absent index 1", L"{b}", DEVICE_STATE_NOTPRESENT, {{1, 2}}, {L"Mic C"}},
        {"other state", L"{c}", 0x10, {}, {L"Mic C"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The state changes before the notice is given, so a model that looks the endpoint up
        // while handling it finds the new state.
        m_endpoints->SetState(s.id, s.state);
        client->OnDeviceStateChanged(s.id, s.state);
        // Taken straight after the notice: the listeners must have been called before
        // OnDeviceStateChanged returns.
        EXPECT_EQ(s.calls, m_listener->Take());
        EXPECT_EQ(s.after, Names());
    }

    // A document camera plugged in while the program runs goes to the end.
    m_endpoints->Add(Mic(L"{doc}", L"Document Camera Mic"));
    // An arrival is appended even if it is a document camera, so the indices of the microphones
    // already listed do not shift.
    client->OnDeviceStateChanged(L"{doc}", DEVICE_STATE_ACTIVE);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}}), m_listener->Take());
    EXPECT_EQ((std::vector<std::wstring>{L"Mic C", L"Document Camera Mic"}), Names());

    // The model ends its registration with the model.
    m_model.reset();
    EXPECT_EQ(nullptr, m_endpoints->RegisteredClient());
}

TEST_F(MicrophoneModel, ARecordStaysValidWhileHeldAfterItsMicrophoneIsRemoved) {
    Build({Mic(L"{a}", L"Mic A"), Mic(L"{b}", L"Mic B")});
    ComPointer<AudioDevice> held;
    ASSERT_EQ(S_OK, m_model->GetDevice(1, held.ReleaseAndGetAddressOf()));
    m_endpoints->SetState(L"{b}", DEVICE_STATE_UNPLUGGED);
    m_model->OnDeviceStateChanged(L"{b}", DEVICE_STATE_UNPLUGGED);
    ASSERT_EQ(1, m_model->GetDeviceCount());
    EXPECT_EQ(L"Mic B", held->GetFriendlyName());
    EXPECT_EQ(L"{b}", held->GetId());
    AudioFormat* format = nullptr;
    ASSERT_EQ(S_OK, held->GetFormat(1, &format));
    EXPECT_EQ(L"IEEE_FLOAT", format->name);

    // Indices outside the list and a null out are refused.
    AudioDevice* out = reinterpret_cast<AudioDevice*>(1);
    // `out` starts as a non-null value, so the null check after this call shows that a refused
    // index clears it.
    EXPECT_EQ(E_INVALIDARG, m_model->GetDevice(-1, &out));
    EXPECT_EQ(nullptr, out);
    // Index 1 was valid until {b} was removed; with one microphone left only 0 is.
    EXPECT_EQ(E_INVALIDARG, m_model->GetDevice(1, &out));
    EXPECT_EQ(E_INVALIDARG, m_model->GetDevice(0, nullptr));
    EXPECT_EQ(E_INVALIDARG, m_model->AddListener(nullptr));
}

TEST_F(MicrophoneModel, TheListIsReadSafelyWhileTheNotificationThreadChangesIt) {
    Build({Mic(L"{a}", L"Mic A"), Mic(L"{b}", L"Mic B"), Mic(L"{c}", L"Mic C")});
    std::atomic<bool> stop(false);
    std::thread notifications([&] {
        // `stop` is looked at only between passes, and each pass ends with its microphone active
        // again. However early the loop ends, all three are listed, which the last check relies
        // on.
        for (int i = 0; i < 300 && !stop; ++i) {
            const wchar_t* id = (i % 2) ? L"{b}" : L"{a}";
            m_endpoints->SetState(id, DEVICE_STATE_UNPLUGGED);
            m_model->OnDeviceStateChanged(id, DEVICE_STATE_UNPLUGGED);
            m_endpoints->SetState(id, DEVICE_STATE_ACTIVE);
            m_model->OnDeviceStateChanged(id, DEVICE_STATE_ACTIVE);
        }
    });
    int reads = 0;
    for (int i = 0; i < 3000; ++i) {
        const int count = m_model->GetDeviceCount();
        for (int k = 0; k < count; ++k) {
            ComPointer<AudioDevice> device;
            // The count may be out of date by now: with three counted and one just unplugged,
            // index 2 is refused. That is a normal outcome here, so a failure is skipped rather
            // than reported.
            if (SUCCEEDED(m_model->GetDevice(k, device.ReleaseAndGetAddressOf()))) {
                EXPECT_EQ(5u, device->GetFriendlyName().size()); // "Mic X", read whole
                ++reads;
            }
        }
    }
    stop = true;
    // The thread uses the test's locals and the model, so it must end before they go and before
    // the final count.
    notifications.join();
    // Guards against a run in which every lookup was refused and nothing was checked.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(3, m_model->GetDeviceCount());
}

TEST_F(MicrophoneModel, IdentityAndAnEnumeratorThatCannotBeMade) {
    Build({Mic(L"{a}", L"Mic A")});
    ComPointer<IMMNotificationClient> client;
    ASSERT_EQ(S_OK, m_model->QueryInterface(__uuidof(IMMNotificationClient),
                                            reinterpret_cast<void**>(client.ReleaseAndGetAddressOf())));
    ComPointer<IUnknown> unknown;
    EXPECT_EQ(S_OK, m_model->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())));
    ComPointer<IMMDeviceEnumerator> other;
    EXPECT_EQ(E_NOINTERFACE, m_model->QueryInterface(__uuidof(IMMDeviceEnumerator),
                                                     reinterpret_cast<void**>(other.ReleaseAndGetAddressOf())));
    EXPECT_EQ(nullptr, other.Get());
    // Releasing every reference handed out leaves the model alive.
    client = nullptr;
    unknown = nullptr;
    // The count reaching zero does not delete the model: its owner is the fixture's unique_ptr,
    // and the next line still uses it.
    EXPECT_EQ(0u, m_model->Release());
    EXPECT_EQ(1, m_model->GetDeviceCount());

    FakeAudioEndpoints::Uninstall(); // the endpoint enumerator cannot be made
    AudioEnumerator empty;
    // Without an endpoint enumerator the model is still constructed, with an empty list.
    EXPECT_EQ(0, empty.GetDeviceCount());
    // Put back so that TearDown destroys the fixture's model with the fake installed, as in the
    // other tests.
    FakeAudioEndpoints::Install(m_endpoints);
}

} // namespace
