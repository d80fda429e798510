/*
 * Writes the processor, display adapters, program version and Windows version to the log, and
 * answers small questions about media subtypes, file versions and the Windows version. The log
 * functions can be called in any order, as they share only constant tables. GetFileProductVersion
 * supplies the program version for the adapter report, while LogOsVersion joins the kernel's
 * version numbers with a name from OsVersionName. Queries that fail mostly give an empty text or
 * leave out their log lines instead of reporting an error.
 */
#include "foundation/SystemInfo.h"

#include <dxgi.h>
#include <intrin.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "foundation/ComPointer.h"
#include "foundation/FileHelpers.h"
#include "foundation/Log.h"

namespace {

struct MediaSubtypeName {
    GUID subtype;
    const wchar_t* name;
};

// The media-subtype base {xxxxxxxx-0000-0010-8000-00AA00389B71} with the given first 32 bits.
constexpr GUID BaseSubtype(unsigned long first) {
    return GUID{first, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// GetMediaSubtypeName searches this from the top and takes the first match. A subtype without a
// row is shown as GUID text.
const MediaSubtypeName kSubtypeNames[] = {
    {BaseSubtype(0x47504A4D), L"MJPG"},
    {BaseSubtype(0x00000016), L"RGB32"},
    {BaseSubtype(0x00000014), L"RGB24"},
    {BaseSubtype(0x32595559), L"YUY2"},
    {BaseSubtype(0x3231564E), L"NV12"},
    {BaseSubtype(0x00000055), L"MP3"},
    {BaseSubtype(0x00000050), L"MPEG"},
    {BaseSubtype(0x00000001), L"PCM"},
    {BaseSubtype(0x00000161), L"WMAudioV8"},
    {BaseSubtype(0x00000003), L"IEEE_FLOAT"},
    {GUID{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, L""},
};

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

// GetVersionExW reports 6.2 on later versions to programs not declared for them; the kernel's
// own query tells the truth and is used for the log when it is there.
bool GetRealVersion(OSVERSIONINFOW* info) {
    // Both version calls need the structure size filled in beforehand.
    info->dwOSVersionInfoSize = sizeof(*info);
    // This takes no reference on the module, so there is nothing to free.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto rtlGetVersion =
        ntdll ? reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    // RtlGetVersion returns an NTSTATUS, where zero means success, unlike the BOOL of
    // GetVersionExW.
    if (rtlGetVersion && rtlGetVersion(info) == 0)
        return true;
    return GetVersionExW(info) != FALSE;
}

} // namespace

void LogCpuType() {
    int registers[4] = {};
    char brand[49] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        // The brand string comes in three pieces of 16 bytes, one for each leaf from 0x80000002 to
        // 0x80000004. The piece of leaf 1 lands at offsets 16 to 31; together they fill 48 bytes
        // and leave the 49th for the terminator.
        __cpuid(registers, static_cast<int>(0x80000002u + leaf));
        memcpy(brand + 16 * leaf, registers, sizeof(registers));
    }
    brand[48] = '\0';
    WriteLog("CPU Type:%s", brand);
}

void LogDisplayAdaptersAndVersion() {
    ComPointer<IDXGIFactory> factory;
    if (FAILED(CreateDXGIFactory(__uuidof(IDXGIFactory), reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())))) {
        return;
    }
    std::vector<ComPointer<IDXGIAdapter>> adapters;
    for (UINT i = 0;; ++i) {
        ComPointer<IDXGIAdapter> adapter;
        HRESULT hr = factory->EnumAdapters(i, adapter.ReleaseAndGetAddressOf());
        // DXGI_ERROR_NOT_FOUND is the normal end of the list. Other failures must stop the loop as
        // well, since it has no other bound.
        if (hr == DXGI_ERROR_NOT_FOUND || FAILED(hr))
            break;
        adapters.push_back(adapter);
    }
    for (const ComPointer<IDXGIAdapter>& adapter : adapters) {
        DXGI_ADAPTER_DESC desc = {};
        if (FAILED(adapter->GetDesc(&desc)))
            continue;
        // The description is a fixed array, so its last place is forced to a terminator before it
        // is read as a string.
        desc.Description[ARRAYSIZE(desc.Description) - 1] = L'\0';
        WriteLog("Device Desc:%s", WStringToMultiByte(desc.Description, CP_ACP).c_str());
        WriteLog("Device Id:%d", static_cast<int>(desc.DeviceId));
        // Bytes to mebibytes: 4294967296 >> 20 is 4096. The shift comes before the cast, because a
        // byte count of that size would not fit an int.
        WriteLog("System memory:%d M", static_cast<int>(desc.DedicatedSystemMemory >> 20));
        WriteLog("Video memory:%d M", static_cast<int>(desc.DedicatedVideoMemory >> 20));
        WriteLog("Share memory:%d M", static_cast<int>(desc.SharedSystemMemory >> 20));
    }

    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A result of 0 means failure and MAX_PATH means the path was cut. In both cases the version
    // line is still written, with an empty value.
    std::wstring version = (n > 0 && n < MAX_PATH) ? GetFileProductVersion(path) : std::wstring();
    WriteLog("Version:%s", WStringToMultiByte(version, CP_ACP).c_str());
}

// The returned text is static, so the caller must not free it. Only exact pairs match; Windows 11
// also reports 10.0 and is therefore named "windows 10".
const char* OsVersionName(DWORD major, DWORD minor) {
    struct Row {
        DWORD major, minor;
        const char* name;
    } static const rows[] = {
        {5, 0, "Windows 2000"}, {5, 1, "Windows XP"}, {5, 2, "Windows 2003"}, {6, 0, "windows vista"},
        {6, 1, "windows 7"},    {6, 2, "windows 8"},  {6, 3, "windows 8.1"},  {10, 0, "windows 10"},
    };
    for (const Row& row : rows) {
        if (row.major == major && row.minor == minor)
            return row.name;
    }
    return "";
}

void LogOsVersion() {
    OSVERSIONINFOW info = {};
    if (!GetRealVersion(&info))
        return;
    WriteLog("Os name:%s;\tMajorVersion:%d;\tMinorVersion:%d", OsVersionName(info.dwMajorVersion, info.dwMinorVersion),
             static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion));
}

std::wstring GetMediaSubtypeName(const GUID& subtype) {
    for (const MediaSubtypeName& row : kSubtypeNames) {
        if (IsEqualGUID(row.subtype, subtype))
            return row.name;
    }
    // The longest result is 38 characters plus the terminator. A first field of 0x1234 on the
    // media base gives {00001234-0000-0010-8000-00aa00389b71}.
    wchar_t text[64] = {};
    swprintf(text, ARRAYSIZE(text), L"{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
             static_cast<unsigned long>(subtype.Data1), subtype.Data2, subtype.Data3, subtype.Data4[0],
             subtype.Data4[1], subtype.Data4[2], subtype.Data4[3], subtype.Data4[4], subtype.Data4[5], subtype.Data4[6],
             subtype.Data4[7]);
    return text;
}

bool IsWindows8OrLaterVersion(DWORD major, DWORD minor) {
    // 6.1 gives false; 6.2, 6.3 and 10.0 give true.
    return !(major <= 5 || (major == 6 && minor <= 1));
}

bool IsWindows8OrLater() {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    // GetVersionExW may stop at 6.2 for a program not declared for later versions, but 6.2 already
    // counts as Windows 8, so the answer is still right.
    if (!GetVersionExW(&info))
        return false;
    return IsWindows8OrLaterVersion(info.dwMajorVersion, info.dwMinorVersion);
}

std::wstring GetFileProductVersion(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return std::wstring();
    // The pointers that VerQueryValueW hands out below point into this block, so it must outlive
    // them; the result is copied out before returning.
    std::vector<BYTE> block(size, 0);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return std::wstring();

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    // The length of this value is in bytes, so it must cover at least one language and code page
    // pair.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
        !translations || length < sizeof(Translation)) {
        return std::wstring();
    }
    wchar_t query[64] = {};
    // Strings are stored per translation: language 0x0409 with code page 0x04B0 asks for
    // \StringFileInfo\040904b0\ProductVersion.
    swprintf(query, ARRAYSIZE(query), L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language,
             translations[0].codePage, L"ProductVersion");
    wchar_t* text = nullptr;
    length = 0;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&text), &length) || !text || length == 0) {
        return std::wstring();
    }
    // The length counts the terminator when there is one; never read past the value.
    std::wstring value(text, length);
    // For "1.2" with its terminator the length is 4, and the cut leaves 3 characters.
    size_t end = value.find(L'\0');
    if (end != std::wstring::npos)
        value.resize(end);
    return value;
}
