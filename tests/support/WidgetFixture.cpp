#include "tests/support/WidgetFixture.h"

#include <objbase.h>

#include "foundation/Localization.h"

namespace TestSupport {

void WidgetFixture::SetUp() {
    m_comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // Settings the widgets read and write land in a key of the test's own.
    m_oldProductName = GetLocalizedString(L"CFBundleName");
    m_productName = L"Pellatix Widget Test " + std::to_wstring(GetCurrentProcessId());
    Localization::Instance().SetString(L"CFBundleName", m_productName);
    m_display = std::make_unique<FakeDisplay>(96.0f, 1920, 1040, 23);
    // One parent serves every test of the process: under a virtual display without window
    // manager, destroying a top-level window costs seconds.
    static ComPointer<CommandRecordingParent> shared;
    if (!shared || !IsWindow(HandleOf(shared->Window()))) {
        shared = nullptr;
        HRESULT hr = CommandRecordingParent::Make(480, 240, &shared);
        ASSERT_TRUE(SUCCEEDED(hr)) << "parent window: 0x" << std::hex << hr;
    }
    m_parent = shared;
    m_parent->Clear();
    PumpMessagesFor(20);
}

void WidgetFixture::TearDown() {
    if (m_parent)
        m_parent->DestroyChildren();
    PumpMessagesFor(20);
    m_parent = nullptr;
    m_display.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + m_productName).c_str());
    Localization::Instance().SetString(L"CFBundleName", m_oldProductName);
    if (m_comInitialized)
        CoUninitialize();
}

} // namespace TestSupport
