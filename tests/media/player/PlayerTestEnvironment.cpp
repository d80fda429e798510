// COM for the whole playback test process, a settings key of its own, the test AVI splitter in place of the system's
// (which under Wine decodes the MJPG frames it should hand on), and the player's graph released before the process
// ends.

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

#include "foundation/Localization.h"
#include "media/Player.h"
#include "tests/support/RegisteredClass.h"
#include "tests/support/TestAviSplitter.h"

namespace {

class PlaybackEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(S_OK, m_splitter.Register(CLSID_AviSplitter, TestSupport::CreateTestAviSplitter));
        // A settings key of this process's own for the volume setting, removed at the end.
        m_product = L"Pellatix Playback Test " + std::to_wstring(GetCurrentProcessId());
        Localization::Instance().SetString(L"CFBundleName", m_product);
    }
    void TearDown() override {
        PlayerClose();
        PlayerSetCallback(nullptr);
        m_splitter.Revoke();
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + m_product).c_str());
    }

private:
    TestSupport::RegisteredClass m_splitter;
    std::wstring m_product;
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new PlaybackEnvironment);

} // namespace
