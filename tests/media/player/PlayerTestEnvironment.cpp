// COM for the whole playback test process, the test AVI splitter in place of the system's (which
// under Wine decodes the MJPG frames it should hand on), and the player's graph released before
// the process ends.

#include <gtest/gtest.h>

#include <objbase.h>

#include "media/Player.h"
#include "tests/support/RegisteredClass.h"
#include "tests/support/TestAviSplitter.h"

namespace {

class PlaybackEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(S_OK, m_splitter.Register(CLSID_AviSplitter, TestSupport::CreateTestAviSplitter));
    }
    void TearDown() override {
        PlayerClose();
        PlayerSetCallback(nullptr);
        m_splitter.Revoke();
    }

private:
    TestSupport::RegisteredClass m_splitter;
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new PlaybackEnvironment);

} // namespace
