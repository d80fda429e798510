// The preview window's end with the program's own live engine: what the engine had open when
// the main window went is closed with it, so that nothing keeps the engine alive.

#include <gtest/gtest.h>

#include "media/AudioEnumerator.h"
#include "media/CPreview.h"
#include "tests/app/PreviewFixture.h"
#include "tests/support/FakeAudioEndpoints.h"
#include "tests/support/FakeSourceReader.h"

namespace {

// The microphone model of this executable is built on fake endpoints, empty until a test plugs
// a microphone in: Wine has none, and its device source for a microphone ends the process.
class FakeMicrophoneEndpoints : public testing::Environment {
public:
    void SetUp() override {
        endpoints = new TestSupport::FakeAudioEndpoints();
        TestSupport::FakeAudioEndpoints::Install(endpoints);
    }
    static ComPointer<TestSupport::FakeAudioEndpoints> endpoints;
};
ComPointer<TestSupport::FakeAudioEndpoints> FakeMicrophoneEndpoints::endpoints;
const testing::Environment* const microphones = testing::AddGlobalTestEnvironment(new FakeMicrophoneEndpoints);

// A microphone plugged in for the life of the object, as Core Audio reports it to the model.
class PluggedMicrophone {
public:
    explicit PluggedMicrophone(const wchar_t* id) : m_id(id) {
        TestSupport::FakeEndpoint endpoint;
        endpoint.id = id;
        endpoint.name = L"Teacher's Microphone";
        if (!FakeMicrophoneEndpoints::endpoints->SetState(id, DEVICE_STATE_ACTIVE))
            FakeMicrophoneEndpoints::endpoints->Add(endpoint);
        AudioEnumerator::GetInstance()->OnDeviceStateChanged(id, DEVICE_STATE_ACTIVE);
    }
    ~PluggedMicrophone() {
        FakeMicrophoneEndpoints::endpoints->SetState(m_id, DEVICE_STATE_NOTPRESENT);
        AudioEnumerator::GetInstance()->OnDeviceStateChanged(m_id.c_str(), DEVICE_STATE_NOTPRESENT);
    }

private:
    std::wstring m_id;
};

// Readers of the fake kind, which stream sound by themselves, while the object lives.
class StreamingReaders {
public:
    StreamingReaders() {
        m_previous = CPreview::ReplaceSourceReaderFactory(TestSupport::FakeSourceReader::Create);
        TestSupport::FakeSourceReader::StreamSound(true);
    }
    ~StreamingReaders() {
        TestSupport::FakeSourceReader::Reset();
        CPreview::ReplaceSourceReaderFactory(m_previous);
    }

private:
    CPreview::SourceReaderFactory m_previous;
};

} // namespace

TEST_F(PreviewWindowTest, TheWindowsEndClosesTheOpenMicrophoneAndLetsItsReaderGo) {
    // The program's live engine; the drawing board's and playback's stay recording ones.
    PreviewEngineFactory engines = CurrentPreviewEngineFactory();
    engines.createLive = DefaultPreviewEngineFactory().createLive;
    ReplacePreviewEngineFactory(engines); // the fixture puts the program's back
    StreamingReaders readers;
    Create();
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([this] { return m_preview.object->IsStarted(); }, 60000))
        << "the start-up thread did not finish";

    // A microphone comes while the window runs: the window opens it on the live engine, whose
    // reader then reads one sample after the other.
    PluggedMicrophone microphone(L"{teardown-microphone}");
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [] {
            const auto made = TestSupport::FakeSourceReader::Made();
            return !made.empty() && made.back()->Streamed() >= 3;
        },
        10000))
        << "the microphone was not opened";
    ComPointer<TestSupport::FakeSourceReader> reader(TestSupport::FakeSourceReader::Made().back());

    Stop();
    // Only the test's list and this test hold the reader now: a real one would be gone, and with
    // it the callback that holds the engine.
    EXPECT_EQ(1, reader->OtherReferences())
        << "the live engine still holds its microphone reader: neither is ever freed and the reader reads on";
    EXPECT_GE(reader->Flushes(), 1) << "the reader was let go without its reads being ended";
}
