// The main-window layout on its own: seven plain child windows in a frameless parent.

#include <gtest/gtest.h>

#include "app/MorvaneLayout.h"
#include "app/WindowAreaTable.h"
#include "foundation/WindowFactory.h"
#include "tests/app/application/ApplicationFixture.h"

using namespace Vesko::WindowApiHelpers;
using AppTest::Box;
using AppTest::BoxInParent;

namespace {

// One parent window, one child for each row of the area table and the layout under test. Children
// are made and inserted in table order, so the index into `children` is also the area constant,
// and the failure test can tell which children come before a given one.
struct LayoutFixture {
    ComPointer<IWindowFactory> factory;
    ComPointer<IWindow> main;
    ComPointer<IWindow> children[AreaCount];
    ComPointer<IWindowLayout> layout;

    explicit LayoutFixture(int width, int height) {
        GetSharedWindowFactory(factory.ReleaseAndGetAddressOf());
        // A bare WS_POPUP window has no border or caption, so its client area is exactly width by
        // height and the expected boxes need no frame correction.
        factory->CreateStyledWindow(0, 0, width, height, nullptr, nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                    main.ReleaseAndGetAddressOf());
        SharedObject<MorvaneLayout>::Create(layout.ReleaseAndGetAddressOf());
        layout->SetMainWindow(main);
        for (int area = 0; area < AreaCount; ++area) {
            const LayoutRow& row = kWindowAreaTable[area];
            factory->CreateWithoutHandler(row.x, row.y, row.width, row.height, main,
                                          children[area].ReleaseAndGetAddressOf());
            layout->InsertChildWindow(children[area], nullptr);
        }
    }
    // Destroying the parent also destroys its child windows. The check on `main` covers a fixture
    // whose window was never made.
    ~LayoutFixture() {
        HWND handle = nullptr;
        if (main && SUCCEEDED(main->GetWindowHandle(&handle)))
            DestroyWindow(handle);
    }
    HWND Handle(int area) const {
        HWND handle = nullptr;
        children[area]->GetWindowHandle(&handle);
        return handle;
    }
    // Changes only the parent's size: SWP_NOMOVE makes the two zeros ignored. The tests call
    // UpdateLayout themselves afterwards.
    void Resize(int width, int height) {
        HWND handle = nullptr;
        main->GetWindowHandle(&handle);
        SetWindowPos(handle, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
};

} // namespace

TEST(MorvaneLayout, TheDesignSizeGivesTheTableAndLargerSizesStretchTheBars) {
    LayoutFixture fixture(1000, 640);
    ASSERT_EQ(S_OK, fixture.layout->UpdateLayout());
    for (int area = 0; area < AreaCount; ++area) {
        const LayoutRow& row = kWindowAreaTable[area];
        // The full-screen button is placed by the parent's width: 1000 - 110 = 890 here, and 1600
        // - 110 = 1490 after the resize.
        const Box expected = area == AreaFullScreen ? Box{890, 60, 50, 50} : Box{row.x, row.y, row.width, row.height};
        EXPECT_EQ(expected, BoxInParent(fixture.Handle(area))) << row.name;
    }

    // Thickness stays, length follows; the bottom-right bar keeps its width at the right end.
    fixture.Resize(1600, 1000);
    ASSERT_EQ(S_OK, fixture.layout->UpdateLayout());
    // In area order. The bottom bar ends where the 350 wide right part begins, 1600 - 350 = 1250,
    // and the side bars fill 1000 - 50 - 50 = 900.
    const Box expected[AreaCount] = {
        {0, 0, 1600, 50},   {0, 950, 1250, 50}, {1250, 950, 350, 50}, {0, 50, 50, 900},
        {1550, 50, 50, 900}, {1490, 60, 50, 50}, {0, 0, 1600, 1000},
    };
    for (int area = 0; area < AreaCount; ++area)
        EXPECT_EQ(expected[area], BoxInParent(fixture.Handle(area))) << kWindowAreaTable[area].name;
}

TEST(MorvaneLayout, ABarThatCannotBeMovedLeavesTheLaterChildrenWhereTheyWere) {
    LayoutFixture fixture(1000, 640);
    ASSERT_EQ(S_OK, fixture.layout->UpdateLayout());
    fixture.Resize(1200, 700);
    // Only the window goes; the layout still holds its entry for the left bar and meets the dead
    // handle on the next update.
    DestroyWindow(fixture.Handle(AreaLeftBar));

    EXPECT_TRUE(FAILED(fixture.layout->UpdateLayout()));
    // Before the failing child: moved. After it: untouched.
    EXPECT_EQ((Box{0, 0, 1200, 50}), BoxInParent(fixture.Handle(AreaTopBar)));
    // Placed for the new size: 1200 - 350 = 850 and 700 - 50 = 650.
    EXPECT_EQ((Box{850, 650, 350, 50}), BoxInParent(fixture.Handle(AreaBottomRightBar)));
    // Still the box of the first update: 1000 - 50 = 950 and 640 - 100 = 540.
    EXPECT_EQ((Box{950, 50, 50, 540}), BoxInParent(fixture.Handle(AreaRightBar)));
    EXPECT_EQ((Box{890, 60, 50, 50}), BoxInParent(fixture.Handle(AreaFullScreen)));
    EXPECT_EQ((Box{0, 0, 1000, 640}), BoxInParent(fixture.Handle(AreaPreview)));
}
