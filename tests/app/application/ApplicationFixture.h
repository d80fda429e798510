#pragma once
// A real application object in the test's process: the main window with fake bars and a fake
// preview window as its children, on a made-up 96 DPI display where one design unit is one
// pixel.

#include <gtest/gtest.h>

#include <memory>

#include "app/MorvaneApplication.h"
#include "app/WindowAreaTable.h"
#include "tests/app/application/FakeChildren.h"
#include "tests/support/FakeDisplay.h"

namespace AppTest {

// A rectangle as x, y, width, height, for readable comparisons.
struct Box {
    int x, y, width, height;
    bool operator==(const Box& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};
std::ostream& operator<<(std::ostream& out, const Box& box);

// The window's rectangle in its parent's client coordinates.
Box BoxInParent(HWND window);

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND Main() const { return m_mainHandle; }
    HWND Child(int area) const { return ChildFakes::Window(area); }
    SIZE ClientSize() const;
    // Resizes the main window so that its client area is width x height.
    void SetClientSize(int width, int height);
    // Where the layout puts each child for the current client size, with the bars at the
    // thickness of the window area table.
    Box LaidOut(int area) const;
    // Closes the main window as the program does when it ends and answers the quit message.
    void DestroyMain();

    std::unique_ptr<TestSupport::FakeDisplay> m_display;
    std::unique_ptr<ChildFakes> m_fakes;
    ComPointer<Vesko::WindowApiHelpers::IWindowApplication> m_app;
    HWND m_mainHandle = nullptr;
};

} // namespace AppTest
