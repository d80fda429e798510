// The engine test process: COM for every test (the camera model, the capture device and the
// microphone model are process-wide objects that keep COM references from one test to the
// next) and a settings key of its own, removed at the end, for what the renderers store.

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

#include "foundation/Localization.h"

namespace {

class EngineEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        m_product = L"Pellatix Engine Test " + std::to_wstring(GetCurrentProcessId());
        Localization::Instance().SetString(L"CFBundleName", m_product);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + m_product).c_str()); }

private:
    std::wstring m_product;
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new EngineEnvironment);

} // namespace
