// The live engine's microphone on fake endpoints and fake source readers: opened with the camera
// when it is not reading yet, read continuously, reopened by index and change kind, stopped on a
// failing read, and closed only after its reader's flush has completed.

#include "LiveCameraFixture.h"

#include <gtest/gtest.h>

#include "media/AudioEnumerator.h"

using namespace EngineTests;
using namespace TestSupport;

namespace {

using LiveMicrophone = LiveCameraTest;

TEST_F(LiveMicrophone, ACameraWithoutMicrophoneOpensWithoutSound) {
    const int index = Plug(kPlainCamera);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(SelectSize(index, 320, 240));
    ASSERT_EQ(0, AudioEnumerator::GetInstance()->GetDeviceCount());
    ASSERT_EQ(S_OK, m_engine->OpenCamera(index, 0));
    EXPECT_TRUE(HasEntry(m_sink->Take(), EngineNotification::CameraOpened, 1));
    EXPECT_FALSE(m_engine->IsAudioRunning());
    EXPECT_TRUE(FakeSourceReader::Made().empty());

    // A camera that is not in the list fails with nothing posted; one that cannot be opened
    // (unplugged behind the list's back) posts that it is not open.
    EXPECT_EQ(E_INVALIDARG, m_engine->OpenCamera(99, 0));
    EXPECT_FALSE(HasEntry(m_sink->Take(), EngineNotification::CameraOpened, 0));
    m_cameras.back()->Unplug();
    EXPECT_EQ(E_FAIL, m_engine->OpenCamera(index, 0));
    EXPECT_TRUE(HasEntry(m_sink->Take(), EngineNotification::CameraOpened, 0));
}

TEST_F(LiveMicrophone, IsReadContinuouslyFromTheCameraOpenOnAndReopenedByIndexAndChange) {
    PlugMicrophone(L"{m1}", L"USB Mic");
    PlugMicrophone(L"{m2}", L"Line In");
    const int index = Plug(kPlainCamera);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(SelectSize(index, 320, 240));

    // An index beyond the list opens the first microphone and is remembered.
    ASSERT_EQ(S_OK, m_engine->OpenCamera(index, 5));
    ASSERT_EQ(1u, FakeSourceReader::Made().size());
    FakeSourceReader* first = FakeSourceReader::Made()[0];
    EXPECT_EQ(L"{m1}", LiveEndpoints()->LastSourceEndpoint());
    EXPECT_TRUE(first->ConvertersDisabled());
    EXPECT_TRUE(first->HasCallback());
    EXPECT_TRUE(m_engine->IsAudioRunning());
    EXPECT_EQ(5, m_engine->GetAudioIndex());
    EXPECT_EQ(1, first->Reads());

    // Each completed read asks for the next, a gap (no sample) too.
    EXPECT_EQ(S_OK, first->Deliver(S_OK, 0, 1000, nullptr));
    EXPECT_EQ(S_OK, first->Deliver(S_OK, MF_SOURCE_READERF_STREAMTICK, 2000, nullptr));
    EXPECT_EQ(3, first->Reads());

    // Closing the camera leaves the microphone reading; opening it again keeps that reader.
    m_engine->CloseCamera();
    EXPECT_TRUE(m_engine->IsAudioRunning());
    ASSERT_EQ(S_OK, m_engine->OpenCamera(index, 5));
    EXPECT_EQ(1u, FakeSourceReader::Made().size());

    // The same index again (mode 1) opens it anew; the reader before is flushed and let go.
    EXPECT_EQ(S_OK, m_engine->OpenAudioDevice(5, 1));
    ASSERT_EQ(2u, FakeSourceReader::Made().size());
    EXPECT_EQ(1, first->FlushesCompleted());
    EXPECT_EQ(0, first->OtherReferences());
    FakeSourceReader* second = FakeSourceReader::Made()[1];
    EXPECT_EQ(1, second->Reads());

    // A microphone removed (mode 2) closes the open one first, then opens the one asked for.
    EXPECT_EQ(S_OK, m_engine->OpenAudioDevice(1, 2));
    ASSERT_EQ(3u, FakeSourceReader::Made().size());
    EXPECT_EQ(1, second->FlushesCompleted());
    EXPECT_EQ(L"{m2}", LiveEndpoints()->LastSourceEndpoint());
    EXPECT_EQ(1, m_engine->GetAudioIndex());

    // A failing read stops the reading rather than asking again at once, for ever.
    FakeSourceReader* third = FakeSourceReader::Made()[2];
    EXPECT_EQ(S_OK, third->Deliver(E_FAIL, MF_SOURCE_READERF_ERROR, 0, nullptr));
    EXPECT_EQ(1, third->Reads());
    EXPECT_FALSE(m_engine->IsAudioRunning());
    // ... until the microphone is opened again, which the next camera open does.
    ASSERT_EQ(S_OK, m_engine->OpenCamera(index, 1));
    EXPECT_TRUE(m_engine->IsAudioRunning());
    EXPECT_EQ(4u, FakeSourceReader::Made().size());
}

TEST_F(LiveMicrophone, ClosingWaitsForTheFlushAndNeverUsesTheReaderAgain) {
    PlugMicrophone(L"{m1}", L"USB Mic");
    ASSERT_EQ(S_OK, m_engine->OpenAudioDevice(0, 1));
    ASSERT_EQ(1u, FakeSourceReader::Made().size());
    FakeSourceReader* reader = FakeSourceReader::Made()[0];
    ASSERT_TRUE(m_engine->IsAudioRunning());

    EXPECT_EQ(S_OK, m_engine->CloseAudioDevice());
    // The fake completes its flush 150 ms after the call: the engine waited for it.
    EXPECT_EQ(1, reader->Flushes());
    EXPECT_EQ(1, reader->FlushesCompleted());
    EXPECT_EQ(0, reader->OtherReferences());
    EXPECT_FALSE(m_engine->IsAudioRunning());
    // A sample that was under way when the reader was closed asks for nothing more.
    EXPECT_EQ(S_OK, reader->Deliver(S_OK, 0, 5000, nullptr));
    EXPECT_EQ(0, reader->ReadsAfterFlush());
    EXPECT_EQ(S_OK, m_engine->CloseAudioDevice()); // nothing open: nothing to do

    // A microphone whose source cannot be made leaves the engine without sound.
    LiveEndpoints()->Find(L"{m1}")->sourceFails = true;
    EXPECT_EQ(S_OK, m_engine->OpenAudioDevice(0, 2));
    EXPECT_FALSE(m_engine->IsAudioRunning());
    EXPECT_EQ(1u, FakeSourceReader::Made().size());
    LiveEndpoints()->Find(L"{m1}")->sourceFails = false;
}

} // namespace
