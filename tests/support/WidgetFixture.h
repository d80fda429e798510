#pragma once
// GoogleTest fixture for the widget tests: a 96 DPI display with room for the whole design
// (so that one DIP is one pixel), COM on the test thread, a settings key of the test's own
// (removed afterwards), and a CommandRecordingParent that the widgets are created in.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/CommandRecordingParent.h"
#include "tests/support/FakeDisplay.h"

namespace TestSupport {

class WidgetFixture : public ::testing::Test {
protected:
    static constexpr DWORD kReadyTimeoutMs = 5000;

    void SetUp() override;
    void TearDown() override;

    // Creates a widget in the parent and waits (pumping messages) until its drawing resources
    // exist; a widget that never gets ready fails the test.
    template <class T>
    CommandRecordingParent::Widget<T> Add(int x, int y, int width, int height,
                                          const std::function<void(T*)>& configure = nullptr) {
        CommandRecordingParent::Widget<T> widget;
        HRESULT hr = m_parent->AddWidget<T>(x, y, width, height, &widget, configure);
        EXPECT_TRUE(SUCCEEDED(hr)) << "widget creation failed: 0x" << std::hex << hr;
        if (FAILED(hr) || !widget.object)
            return widget;
        T* object = widget.object;
        EXPECT_TRUE(PumpMessagesUntil([object] { return object->IsReady(); }, kReadyTimeoutMs))
            << "the widget's resources were not ready within " << kReadyTimeoutMs << " ms";
        PumpMessagesFor(30);
        return widget;
    }

    ComPointer<CommandRecordingParent> m_parent;

private:
    std::unique_ptr<FakeDisplay> m_display;
    bool m_comInitialized = false;
    std::wstring m_productName;
    std::wstring m_oldProductName;
};

} // namespace TestSupport
