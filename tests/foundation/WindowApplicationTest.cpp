// The application base (main window, message loop) and the layouts.

#include <gtest/gtest.h>

#include <thread>

#include "foundation/ComBase.h"
#include "foundation/LinearLayout.h"
#include "foundation/WindowApplication.h"
#include "foundation/WindowMessageHandler.h"
#include "tests/support/FakeDisplay.h"
#include "tests/support/ThreadApartment.h"

using namespace Vesko::WindowApiHelpers;
using TestSupport::FakeDisplay;

// Checks the pure size calculation, with no application or window made. The window comes out as
// 1000 x 653 at 96 DPI, scaled with the DPI and divided by a common factor when the work area is
// too small: in the 800 x 600 case 958 / 1.25 gives 766 and 625 / 1.25 gives 500.
TEST(WindowApplication, MainWindowIsSizedToTheWorkAreaAndCentred) {
    struct Case {
        const char* name;
        float dpi;
        int left, top, width, height, caption;
        // Left, top, right and bottom in pixels, with fractions cut off. For "fits" the left is
        // (1920 - 1000) / 2 = 460 and the top (1040 - 653) / 2 = 193.5, so 193; right and bottom
        // add the size. At 144 DPI the height is 653 * 1.5 = 979.5, so 979.
        RECT expected;
    } cases[] = {
        {"fits", 96.0f, 0, 0, 1920, 1040, 23, {460, 193, 1460, 846}},
        // f = max(1.25, 1.05); at the 92 DPI floor (1000, 653) DIPs are (958, 625) pixels.
        {"800 x 600", 96.0f, 0, 0, 800, 600, 23, {17, 50, 17 + 766, 50 + 500}},
        // A taskbar on the left or at the top moves the work area's corner.
        {"offset work area", 96.0f, 60, 40, 1860, 1040, 23, {60 + 430, 40 + 193, 60 + 430 + 1000, 40 + 193 + 653}},
        {"144 DPI", 144.0f, 0, 0, 2560, 1400, 23, {530, 210, 530 + 1500, 210 + 979}},
    };
    for (const Case& c : cases) {
        // Lives for one round, so each case is measured against its own display. The arguments go
        // size, caption, corner, which is not the order of the fields in Case.
        FakeDisplay display(c.dpi, c.width, c.height, c.caption, c.left, c.top);
        RECT rect = WindowApplication::MainWindowRect();
        EXPECT_EQ(c.expected.left, rect.left) << c.name;
        EXPECT_EQ(c.expected.top, rect.top) << c.name;
        EXPECT_EQ(c.expected.right, rect.right) << c.name;
        EXPECT_EQ(c.expected.bottom, rect.bottom) << c.name;
    }
}

namespace {

// Tells a loop ended by the timeout from one ended by WM_CLOSE. A plain bool is enough because the
// timer procedure is dispatched on the thread that set the timer, here the test's own.
bool g_loopTimedOut = false;

// Timer procedure that posts WM_QUIT, so a loop that ignores the close fails the test instead of
// blocking the run.
void CALLBACK EndHungLoop(HWND, UINT, UINT_PTR, DWORD) {
    g_loopTimedOut = true;
    PostQuitMessage(99);
}

} // namespace

TEST(WindowApplication, OpensTheMainWindowAndCloseEndsTheLoop) {
    FakeDisplay display(96.0f, 1920, 1040, 23);
    ComPointer<IWindowApplication> app;
    ASSERT_EQ(S_OK, SharedObject<WindowApplication>::Create(app.ReleaseAndGetAddressOf()));
    ComPointer<IWindow> main;
    ASSERT_EQ(S_OK, app->GetMainWindow(main.ReleaseAndGetAddressOf()));
    ASSERT_TRUE(main);
    ComPointer<IWindowFactory> factory, shared;
    ASSERT_EQ(S_OK, app->GetWindowFactory(factory.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, GetSharedWindowFactory(shared.ReleaseAndGetAddressOf()));
    // Comparing the pointers shows that the application hands out the shared factory itself, not a
    // second one of the same kind.
    EXPECT_EQ(shared.Get(), factory.Get());

    HWND hwnd = nullptr;
    main->GetWindowHandle(&hwnd);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    int width = 0, height = 0;
    ASSERT_EQ(S_OK, main->GetSize(&width, &height));
    // The same size as the "fits" case above, which has the same display values.
    EXPECT_EQ(1000, width);
    EXPECT_EQ(653, height);

    // The application is the main window's handler.
    ComPointer<IWindowMessageHandler> handler;
    main->GetMessageHandler(handler.ReleaseAndGetAddressOf());
    ComPointer<IUnknown> a, b;
    // COM guarantees one IUnknown pointer per object, while its other interface pointers may
    // differ. Both sides are therefore asked for IUnknown before they are compared.
    handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.ReleaseAndGetAddressOf()));
    app->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.ReleaseAndGetAddressOf()));
    EXPECT_EQ(a.Get(), b.Get());
    handler = nullptr;

    g_loopTimedOut = false;
    // A timer without a window gets a new id from the system, so the returned value is the one
    // KillTimer needs. It has to be set before the loop starts, since RunMessageLoop blocks this
    // thread.
    UINT_PTR timer = SetTimer(nullptr, 0, 15000, EndHungLoop);
    // Posted, not sent: the message waits in the queue until RunMessageLoop fetches it, so the
    // close is handled inside the loop.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(S_OK, app->RunMessageLoop());
    KillTimer(nullptr, timer);
    EXPECT_FALSE(g_loopTimedOut) << "WM_CLOSE did not end the message loop";
    EXPECT_FALSE(IsWindow(hwnd));
}

namespace {

// A window factory that notes, as it goes, whether COM was still up on the thread that let it go.
class ApartmentWitnessFactory : public ComBase<QiList<IWindowFactory, QiListNil>> {
public:
    // The int belongs to the caller and is written in the destructor, so it must outlive the last
    // reference to the factory.
    explicit ApartmentWitnessFactory(int* freedWithCom) : m_freedWithCom(freedWithCom) {}
    ~ApartmentWitnessFactory() override { *m_freedWithCom = TestSupport::ThreadHasItsApartment() ? 1 : 0; }
    // The test is about the factory's lifetime, so this and the other creation methods just refuse
    // and leave the output pointer untouched.
    HRESULT STDMETHODCALLTYPE CreateStyledWindow(int, int, int, int, IWindowMessageHandler*, IWindow*, DWORD,
                                                 IWindow**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Create(int, int, int, int, IWindowMessageHandler*, IWindow*, IWindow**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateWithoutHandler(int, int, int, int, IWindow*, IWindow**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateDialogWindow(UINT, IWindowMessageHandler*, HWND, IWindow**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateChildDialog(UINT, IWindowMessageHandler*, IWindow*, IWindow**) override {
        return E_NOTIMPL;
    }

private:
    int* m_freedWithCom;
};

} // namespace

TEST(WindowApplication, LetsGoOfWhatItHoldsBeforeItEndsCom) {
    // On a thread of its own, where the application's CoInitialize is the only one.
    int freedWithCom = -1; // not freed at all
    bool started = false;
    // The lambda writes to the locals by reference; joining at once keeps them alive for the
    // thread and makes both values readable afterwards.
    std::thread([&] {
        ComPointer<IWindowApplication> app;
        if (FAILED(SharedObject<WindowApplication>::Create(app.ReleaseAndGetAddressOf())))
            return;
        started = TestSupport::ThreadHasItsApartment();
        ComPointer<IWindowFactory> witness(new ApartmentWitnessFactory(&freedWithCom));
        app->SetWindowFactory(witness);
        // The test gives up its own reference first, so that the last release is left to the
        // application as it ends.
        witness = nullptr;
        TestSupport::EndApplication(app);
    }).join();
    // Checked first, because without a started application the witness was never made and
    // freedWithCom is still -1.
    ASSERT_TRUE(started) << "the application did not start COM on its thread";
    EXPECT_EQ(1, freedWithCom) << (freedWithCom == 0 ? "the window factory was released after CoUninitialize"
                                                     : "the window factory was never released");
}

namespace {

// A child's handler that keeps its owner until the layout is finalised.
class OwnedChild : public WindowMessageHandler, public IWindowLayoutChild {
public:
    using Interfaces = InterfaceList<IWindowMessageHandler, IWindowLayoutChild>;
    // Holds a counted reference, so a layout set as owner cannot be freed before ReleaseOwner is
    // called or the handler itself goes.
    HRESULT STDMETHODCALLTYPE SetOwner(IUnknown* owner) override {
        m_owner = owner;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseOwner() override {
        m_owner = nullptr;
        ++releases;
        return S_OK;
    }
    // Counts the calls, so a test can tell one release from none or from a repeated one.
    int releases = 0;

protected:
    ComPointer<IUnknown> m_owner;
};

// Gives each test a parent window and an empty layout, held through two interfaces of the same
// object. Both pointers count as references, which matters to a test that reads the reference
// count.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, GetSharedWindowFactory(m_factory.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, m_factory->CreateWithoutHandler(0, 0, 400, 300, nullptr, m_parent.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, SharedObject<LinearLayout>::Create(m_layout.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, m_layout->QueryInterface(__uuidof(ILinearLayout),
                                                 reinterpret_cast<void**>(m_linear.ReleaseAndGetAddressOf())));
    }
    // Runs even when SetUp stopped early, so the parent may be missing; the handle then stays null
    // and IsWindow turns it down. Destroying the parent also destroys its child windows.
    void TearDown() override {
        HWND hwnd = nullptr;
        if (m_parent)
            m_parent->GetWindowHandle(&hwnd);
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
    }

    // Creates the child at (0, 0), so a later position comes from the layout. The index starts at
    // 99 to expose an output that was not written, and must then run 0, 1, 2 in the order of
    // insertion.
    ComPointer<IWindow> AddChild(int width, int height, IWindowMessageHandler* handler = nullptr) {
        ComPointer<IWindow> child;
        EXPECT_EQ(S_OK, m_factory->Create(0, 0, width, height, handler, m_parent, child.ReleaseAndGetAddressOf()));
        unsigned index = 99;
        EXPECT_EQ(S_OK, m_layout->InsertChildWindow(child, &index));
        EXPECT_EQ(m_inserted++, index);
        return child;
    }

    // GetRect reports screen coordinates; they are converted to the parent's client area, so the
    // result does not depend on where the parent stands.
    POINT PositionOf(IWindow* child) {
        RECT rect;
        child->GetRect(&rect);
        HWND parent = nullptr;
        m_parent->GetWindowHandle(&parent);
        POINT p = {rect.left, rect.top};
        ScreenToClient(parent, &p);
        return p;
    }

    ComPointer<IWindowFactory> m_factory;
    ComPointer<IWindow> m_parent;
    ComPointer<IWindowLayout> m_layout;
    ComPointer<ILinearLayout> m_linear;
    unsigned m_inserted = 0;
};

} // namespace

TEST_F(LayoutTest, VerticalAndHorizontalStacking) {
    ComPointer<IWindow> a = AddChild(30, 40), b = AddChild(50, 40), c = AddChild(20, 40);
    EXPECT_EQ(E_UNEXPECTED, m_layout->UpdateLayout()) << "no main window to place in";

    ASSERT_EQ(S_OK, m_layout->SetMainWindow(m_parent));
    m_linear->SetOrigin(D2D1::Point2F(5.7f, 5.2f));
    m_linear->SetVertical(true);
    m_linear->SetSpacing(5.0f);
    ASSERT_EQ(S_OK, m_layout->UpdateLayout());
    // The origin (5.7, 5.2) is cut to (5, 5), then each child follows at height plus spacing: 5 +
    // 40 + 5 = 50 and 50 + 40 + 5 = 95.
    const POINT vertical[] = {{5, 5}, {5, 50}, {5, 95}};
    IWindow* children[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        POINT p = PositionOf(children[i]);
        EXPECT_EQ(vertical[i].x, p.x) << i;
        EXPECT_EQ(vertical[i].y, p.y) << i;
    }

    m_linear->SetVertical(false);
    m_linear->SetSpacing(2.9f);
    ASSERT_EQ(S_OK, m_layout->UpdateLayout());
    // Fractions do not add up along the row: 5 + 30 + 2.9 is cut to 37, and 37 + 50 + 2.9 to 89.
    // Carrying them along would give 38.6 and 91.5.
    const POINT horizontal[] = {{5, 5}, {37, 5}, {89, 5}};
    for (int i = 0; i < 3; ++i) {
        POINT p = PositionOf(children[i]);
        EXPECT_EQ(horizontal[i].x, p.x) << i;
        EXPECT_EQ(horizontal[i].y, p.y) << i;
    }

    ASSERT_EQ(S_OK, m_linear->ShowChildWindows(false));
    HWND hwnd = nullptr;
    b->GetWindowHandle(&hwnd);
    EXPECT_FALSE(IsWindowVisible(hwnd));
}

TEST_F(LayoutTest, ChildrenAreKeptInOrderAndLookedUpByIndex) {
    unsigned count = 9;
    EXPECT_EQ(S_OK, m_layout->GetChildWindowCount(&count));
    EXPECT_EQ(0u, count);
    ComPointer<IWindow> a = AddChild(10, 10), b = AddChild(10, 10), c = AddChild(10, 10);
    EXPECT_EQ(S_OK, m_layout->GetChildWindowCount(&count));
    EXPECT_EQ(3u, count);
    ComPointer<IWindow> got;
    ASSERT_EQ(S_OK, m_layout->GetChildWindow(1, got.ReleaseAndGetAddressOf()));
    EXPECT_EQ(b.Get(), got.Get());
    // Starts as a valid pointer, so the check below proves that a failed lookup clears the output.
    // Index 3 is the first one past the three children.
    IWindow* none = a;
    EXPECT_EQ(E_INVALIDARG, m_layout->GetChildWindow(3, &none));
    EXPECT_EQ(nullptr, none);

    // No child has a handler: nothing to finalise.
    EXPECT_EQ(S_OK, m_layout->Finalize());
}

// A child handler that refers to its layout keeps the layout alive; Finalize has to end that tie.
// The second child has no handler and must not disturb it.
TEST_F(LayoutTest, FinalizeMakesChildHandlersDropTheirOwner) {
    ComPointer<IWindowMessageHandler> ownedHandler, plainHandler;
    ASSERT_EQ(S_OK, SharedObject<OwnedChild>::Create(ownedHandler.ReleaseAndGetAddressOf()));
    OwnedChild* owned = static_cast<OwnedChild*>(ownedHandler.Get());
    ComPointer<IWindowLayoutChild> asChild;
    ASSERT_EQ(S_OK, ownedHandler->QueryInterface(__uuidof(IWindowLayoutChild),
                                                 reinterpret_cast<void**>(asChild.ReleaseAndGetAddressOf())));
    asChild->SetOwner(m_layout);
    AddChild(10, 10, ownedHandler);
    AddChild(10, 10);

    // The owner reference keeps the layout alive: one for us, one for the child.
    m_linear = nullptr;
    // Release returns the remaining count, so adding one reference and dropping it reads the count
    // without changing it. The pointer m_linear was cleared before because it would count as a
    // third reference.
    m_layout->AddRef();
    EXPECT_EQ(2u, m_layout->Release());
    EXPECT_EQ(S_OK, m_layout->Finalize());
    EXPECT_EQ(1, owned->releases);
    m_layout->AddRef();
    EXPECT_EQ(1u, m_layout->Release());
}
