// COM for the whole playback test process, a settings key of its own, the test AVI splitter in place of the system's
// (which under Wine decodes the MJPG frames it should hand on), the test media source in place of the outside filters
// (absent under Wine), the test sound renderer in place of Wine's (whose clock's release can hang), and the player's
// graph released before the process ends.

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

#include "foundation/Localization.h"
#include "media/Player.h"
#include "tests/support/RegisteredClass.h"
#include "tests/support/TestAviSplitter.h"
#include "tests/support/TestMediaSource.h"
#include "tests/support/TestSoundRenderer.h"

namespace {

class PlaybackEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(S_OK, m_splitter.Register(CLSID_AviSplitter, TestSupport::CreateTestAviSplitter));
        // The outside filters that play other files, absent here: the test media source and a
        // decoder stand-in under their class identifiers.
        ASSERT_EQ(S_OK, m_source.Register(CLSID_LavSplitterSource, TestSupport::CreateTestMediaSource));
        ASSERT_EQ(S_OK, m_decoder.Register(CLSID_LavVideoDecoder, TestSupport::CreateTestVideoDecoder));
        // Wine's audio renderer brings a clock whose release can wait for good (see
        // TestSoundRenderer.h): a sound renderer with a clock of its own stands in for it.
        ASSERT_EQ(S_OK, m_sound.Register(CLSID_AudioRender, TestSupport::CreateTestSoundRenderer));
        // A settings key of this process's own for the volume setting, removed at the end.
        m_product = L"Pellatix Playback Test " + std::to_wstring(GetCurrentProcessId());
        Localization::Instance().SetString(L"CFBundleName", m_product);
        // The program's own texts, for the tips the engine posts.
        Localization::Instance().LoadLocalizableStrings(m_product);
    }
    void TearDown() override {
        PlayerClose();
        PlayerSetCallback(nullptr);
        m_splitter.Revoke();
        m_source.Revoke();
        m_decoder.Revoke();
        m_sound.Revoke();
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + m_product).c_str());
    }

private:
    TestSupport::RegisteredClass m_splitter;
    TestSupport::RegisteredClass m_source;
    TestSupport::RegisteredClass m_decoder;
    TestSupport::RegisteredClass m_sound;
    std::wstring m_product;
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new PlaybackEnvironment);

} // namespace
