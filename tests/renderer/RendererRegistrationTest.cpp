// Registration of the plug-in by the system's registration tool (regsvr32 /s and /u /s): the
// COM class and the filter in the DirectShow filter category, merit included.

#include <gtest/gtest.h>

#include <string>

#include "foundation/UniqueHandle.h"
#include "tests/renderer/RendererHarness.h"
#include "tests/support/TestPaths.h"

using RendererHarness::ComTest;

namespace {

// Both key paths are relative to HKEY_CLASSES_ROOT. The first holds the COM class, the second the
// filter's entry in the category.
const wchar_t kClassKey[] = L"CLSID\\{256B05FF-DA12-4D02-8539-388D27536339}";
const wchar_t kFilterKey[] =
    L"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{256B05FF-DA12-4D02-8539-388D27536339}";

class RendererRegistrationTest : public ComTest {
protected:
    void TearDown() override {
        // Leave the prefix as it was, whatever the test did.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kFilterKey);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
        ComTest::TearDown();
    }
};

// Runs regsvr32 with `arguments` and returns its exit code (~0u when it could not run or
// did not end within a minute).
DWORD Regsvr32(const std::wstring& arguments) {
    // CreateProcessW may write into its command line, so it gets a modifiable string and not a
    // literal.
    std::wstring command = L"regsvr32.exe " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return ~0u;
    }
    // The two wrappers own the process and thread handles and close them on every return below.
    UniqueKernelHandle thread(process.hThread);
    UniqueKernelHandle handle(process.hProcess);
    // The code keeps this value unless the process ended in time and its exit code was read, so a
    // timeout cannot pass for the 0 that the tests expect.
    DWORD code = ~0u;
    if (WaitForSingleObject(handle.Get(), 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(handle.Get(), &code);
    return code;
}

bool KeyExists(const wchar_t* path) {
    UniqueRegKey key;
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, key.ReleaseAndGetAddressOf()) == ERROR_SUCCESS;
}

// A null `name` reads the key's default value. A failed read gives a marker text that matches none
// of the expected values, so the comparison fails with a readable message.
std::wstring ReadString(const std::wstring& path, const wchar_t* name) {
    wchar_t value[1024] = {};
    // One character is held back from the size, so the zeroed buffer still ends in a terminator
    // when the value fills the rest.
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS) {
        return L"<missing>";
    }
    return value;
}

std::vector<BYTE> ReadBinary(const std::wstring& path, const wchar_t* name) {
    std::vector<BYTE> data(4096);
    // On input this is the buffer's capacity, on output the value's real length, to which the
    // vector is then cut. A value over 4096 bytes fails the read and gives an empty vector.
    DWORD bytes = static_cast<DWORD>(data.size());
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_REG_BINARY, nullptr, data.data(), &bytes) !=
        ERROR_SUCCESS) {
        return {};
    }
    data.resize(bytes);
    return data;
}

// Without the quotes a path with spaces, such as the folder in the second test, would be split
// into several arguments.
std::wstring Quoted(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

} // namespace

TEST_F(RendererRegistrationTest, RegistersTheClassAndTheFilterAndUnregistersBoth) {
    const std::wstring dll = RendererHarness::DllPath();
    // Stops the test before regsvr32 is started with no DLL to name.
    ASSERT_FALSE(dll.empty()) << "PELLATIX_RENDERER_DLL is not set";
    ASSERT_EQ(0u, Regsvr32(L"/s " + Quoted(dll)));

    EXPECT_EQ(L"VEXO Video Render For Pellatix Pro", ReadString(kClassKey, nullptr));
    const std::wstring server = std::wstring(kClassKey) + L"\\InprocServer32";
    // Windows paths ignore case, so a registered path that differs only in case is accepted.
    EXPECT_EQ(0, lstrcmpiW(dll.c_str(), ReadString(server, nullptr).c_str())) << ReadString(server, nullptr).c_str();
    EXPECT_EQ(L"Both", ReadString(server, L"ThreadingModel"));

    EXPECT_EQ(L"VEXO Video Render For Pellatix Pro", ReadString(kFilterKey, L"FriendlyName"));
    EXPECT_EQ(0, lstrcmpiW(L"{256B05FF-DA12-4D02-8539-388D27536339}", ReadString(kFilterKey, L"CLSID").c_str()));
    std::vector<BYTE> filterData = ReadBinary(kFilterKey, L"FilterData");
    // The merit is read from bytes 4 to 7, so at least 8 bytes must be there before the copy.
    // Stored low byte first, 00 00 20 00 reads as 0x00200000.
    ASSERT_GE(filterData.size(), 8u);
    DWORD merit = 0;
    memcpy(&merit, &filterData[4], sizeof(merit));
    EXPECT_EQ(0x00200000u, merit);

    // COM now finds the filter by its class identifier, as the program does.
    ComPointer<IBaseFilter> filter;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_D2DVideoRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf())));
    ComPointer<IVideoRendererControl> control;
    EXPECT_EQ(S_OK, filter->QueryInterface(__uuidof(IVideoRendererControl),
                                           reinterpret_cast<void**>(control.ReleaseAndGetAddressOf())));
    // Both references are dropped before unregistering, so the test holds no object of the plug-in
    // while its class is removed.
    control = nullptr;
    filter = nullptr;

    ASSERT_EQ(0u, Regsvr32(L"/u /s " + Quoted(dll)));
    EXPECT_FALSE(KeyExists(kFilterKey));
    EXPECT_FALSE(KeyExists(kClassKey));
    // The same call that succeeded above must now fail with this very code, which shows that COM
    // itself no longer finds the class.
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(CLSID_D2DVideoRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf())));
}

TEST_F(RendererRegistrationTest, RegistersFromAFolderNameOutsideTheAnsiCodePage) {
    const std::wstring scratch = TestSupport::MakeScratchDirectory(L"regsvr");
    // The name mixes Cyrillic, Chinese and Greek letters with spaces. A conversion through a code
    // page that lacks one of them would change the path, and the exact comparison below would show
    // it.
    const std::wstring folder = scratch + L"\x041A\x0430\x0434\x0440 \x6F22\x5B57 \x03A9";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring dll = folder + L"\\KvVideoR.dll";
    ASSERT_TRUE(CopyFileW(RendererHarness::DllPath().c_str(), dll.c_str(), FALSE));

    ASSERT_EQ(0u, Regsvr32(L"/s " + Quoted(dll)));
    EXPECT_EQ(dll, ReadString(std::wstring(kClassKey) + L"\\InprocServer32", nullptr));
    // The copied DLL must still exist here, because regsvr32 loads it to unregister. The folder is
    // therefore removed last.
    EXPECT_EQ(0u, Regsvr32(L"/u /s " + Quoted(dll)));
    EXPECT_FALSE(KeyExists(kClassKey));
    TestSupport::RemoveTree(scratch);
}

TEST_F(RendererRegistrationTest, UnregisteringRemovesTheClassEvenWhenTheFilterWasNotInTheCategory) {
    const std::wstring dll = RendererHarness::DllPath();
    ASSERT_EQ(0u, Regsvr32(L"/s " + Quoted(dll)));
    // Takes away only the category entry and leaves the class registered. The assertion also
    // proves that registration had created the entry, so the case under test really arises.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CLASSES_ROOT, kFilterKey));

    // The missing entry must not turn into an error exit code, nor keep the class key from being
    // removed.
    EXPECT_EQ(0u, Regsvr32(L"/u /s " + Quoted(dll)));
    EXPECT_FALSE(KeyExists(kClassKey));
    EXPECT_FALSE(KeyExists(kFilterKey));
}
