// The application object's start-up and teardown: the seven children from the window area
// table, their places at two window sizes, the minimum window size and the temporary picture
// folder removed with the main window.

#include <gtest/gtest.h>

#include <thread>

#include "foundation/ComBase.h"
#include "foundation/FileHelpers.h"
#include "media/AudioEnumerator.h"
#include "tests/app/application/ApplicationFixture.h"
#include "tests/support/FakeAudioEndpoints.h"
#include "tests/support/TempFolderOverride.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ThreadApartment.h"

using namespace AppTest;

TEST_F(ApplicationTest, ChildrenFollowTheWindowAreaTableAtTwoWindowSizes) {
    // As opened, then larger.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            SetClientSize(1400, 900);
            ASSERT_EQ(1400, ClientSize().cx);
            ASSERT_EQ(900, ClientSize().cy);
        }
        for (int area = 0; area < AreaCount; ++area)
            EXPECT_EQ(LaidOut(area), BoxInParent(Child(area))) << kWindowAreaTable[area].name << " pass " << pass;
    }
    // Every bar is shown, the full-view bar too: its button is the way into the full view.
    for (int area = 0; area < AreaCount; ++area)
        EXPECT_TRUE(IsWindowVisible(Child(area))) << kWindowAreaTable[area].name;
}

TEST(ApplicationIcon, TheIconIsTakenFromBesideTheExecutable) {
    // Resources\AppIcon.ico beside this test executable; the current directory is elsewhere.
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring resources = exe;
    resources = resources.substr(0, resources.rfind(L'\\') + 1) + L"Resources";
    CreateDirectoryW(resources.c_str(), nullptr);
    const std::wstring icon = resources + L"\\AppIcon.ico";
    ASSERT_TRUE(CopyFileW(TestSupport::SourcePath(L"resources/icons/cursor_arrow.ico").c_str(), icon.c_str(), FALSE));
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    const std::wstring elsewhere = TestSupport::MakeScratchDirectory(L"elsewhere");
    SetCurrentDirectoryW(elsewhere.c_str());

    TestSupport::FakeDisplay display(96.0f, 1920, 1040, 23);
    ChildFakes fakes;
    ComPointer<Vesko::WindowApiHelpers::IWindowApplication> app;
    ASSERT_EQ(S_OK, SharedObject<MorvaneApplication>::Create(app.ReleaseAndGetAddressOf()));
    ComPointer<Vesko::WindowApiHelpers::IWindow> main;
    app->GetMainWindow(main.ReleaseAndGetAddressOf());
    HWND handle = nullptr;
    main->GetWindowHandle(&handle);
    EXPECT_TRUE(SendMessageW(handle, WM_GETICON, ICON_BIG, 0));
    EXPECT_TRUE(SendMessageW(handle, WM_GETICON, ICON_SMALL, 0));

    DestroyWindow(handle);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    SetCurrentDirectoryW(previous);
    DeleteFileW(icon.c_str());
    RemoveDirectoryW(resources.c_str());
    TestSupport::RemoveTree(elsewhere);
}

TEST_F(ApplicationTest, TheMainWindowKeepsItsMinimumSize) {
    struct Case {
        const char* name;
        int workWidth, workHeight, caption;
        LONG minWidth, minHeight;
    } cases[] = {
        {"the design fits", 1920, 1040, 23, 1000, 663},
        // Too small a work area: the DPI is fitted down (to its floor of 92) and the result
        // divided by the shrink factor max(1000 / 800, 663 / 600) = 1.25.
        {"800 x 600", 800, 600, 23, 766, 508},
    };
    for (const Case& c : cases) {
        TestSupport::FakeDisplay display(96.0f, c.workWidth, c.workHeight, c.caption);
        MINMAXINFO info = {};
        SendMessageW(Main(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(c.minWidth, info.ptMinTrackSize.x) << c.name;
        EXPECT_EQ(c.minHeight, info.ptMinTrackSize.y) << c.name;
    }
}

TEST_F(ApplicationTest, ClosingDeletesThePictureFolderWhateverItsNames) {
    // A temporary folder outside the ANSI code page, as a user name can make it.
    std::wstring temp = TestSupport::MakeScratchDirectory(L"temp") + L"Учитель 先生\\";
    ASSERT_TRUE(CreateDirectoryRecursive(temp.substr(0, temp.size() - 1).c_str()));
    TestSupport::TempFolderOverride override(temp);
    const std::wstring pictures = temp + L"MorvaneSoftware";
    ASSERT_TRUE(CreateDirectoryRecursive((pictures + L"\\Auswahl ä").c_str()));
    ASSERT_TRUE(TestSupport::WriteFileBytes(pictures + L"\\Auswahl ä\\выбор 1.png", "png"));
    ASSERT_TRUE(TestSupport::WriteFileBytes(pictures + L"\\选择.png", "png"));

    DestroyMain();
    EXPECT_FALSE(FileExists(pictures));
    EXPECT_TRUE(FileExists(temp.substr(0, temp.size() - 1))); // only the pictures go
    TestSupport::RemoveTree(temp);
}

namespace {

// A microphone listener that notes, as it goes, whether COM was still up on the thread that let
// it go.
class ApartmentWitnessListener : public ComBase<QiList<IAudioChangeListener, QiListNil>> {
public:
    explicit ApartmentWitnessListener(int* freedWithCom) : m_freedWithCom(freedWithCom) {}
    ~ApartmentWitnessListener() override { *m_freedWithCom = TestSupport::ThreadHasItsApartment() ? 1 : 0; }
    HRESULT STDMETHODCALLTYPE OnAudioDeviceChange(int, int) override { return S_OK; }

private:
    int* m_freedWithCom;
};

// Outlives the test: a listener the model never lets go is freed as the process ends.
int g_listenerFreedWithCom = -1;

} // namespace

TEST(ApplicationEnd, TheMicrophoneModelLetsGoOfItsEndpointsBeforeComEnds) {
    // The program's microphone model is made on the user-interface thread (by the preview
    // window) and lives as long as the process; what it holds of Core Audio must go while the
    // application's COM is still up. On a thread of its own, where the application's
    // CoInitialize is the only one.
    TestSupport::FakeDisplay display(96.0f, 1920, 1040, 23);
    ChildFakes fakes;
    ComPointer<TestSupport::FakeAudioEndpoints> endpoints(new TestSupport::FakeAudioEndpoints());
    TestSupport::FakeEndpoint microphone;
    microphone.id = L"{application-end-microphone}";
    microphone.name = L"Desk Microphone";
    endpoints->SetEndpoints({microphone});
    TestSupport::FakeAudioEndpoints::Install(endpoints);

    int& listenerFreedWithCom = g_listenerFreedWithCom; // -1: not freed at all
    int microphones = 0;
    bool listening = false;
    std::thread([&] {
        ComPointer<Vesko::WindowApiHelpers::IWindowApplication> app;
        if (FAILED(SharedObject<MorvaneApplication>::Create(app.ReleaseAndGetAddressOf())))
            return;
        AudioEnumerator* model = AudioEnumerator::GetInstance();
        microphones = model->GetDeviceCount();
        listening = endpoints->RegisteredClient() != nullptr;
        {
            ComPointer<IAudioChangeListener> listener(new ApartmentWitnessListener(&listenerFreedWithCom));
            model->AddListener(listener);
        }
        TestSupport::EndApplication(app);
    }).join();
    TestSupport::FakeAudioEndpoints::Uninstall();

    ASSERT_EQ(1, microphones) << "the microphone model was not made on the fake endpoints";
    ASSERT_TRUE(listening);
    EXPECT_EQ(nullptr, endpoints->RegisteredClient()) << "the microphone model still listens to Core Audio";
    EXPECT_EQ(1, listenerFreedWithCom) << (listenerFreedWithCom == 0 ? "a listener was released after CoUninitialize"
                                                                     : "the listeners were never released");
}
