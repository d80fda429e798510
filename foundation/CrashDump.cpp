/*
 * Records an unhandled exception before the process ends. InstallCrashHandler registers
 * CrashDumpFilter, which the system then calls with the exception. The filter works from the
 * cheapest record to the dearest: a log line with the place of the fault, then the minidump, and
 * last the registers. Missing exception pointers are tolerated at each step.
 */
#include "foundation/CrashDump.h"

#include <dbghelp.h>

#include <string>

#include "foundation/Log.h"
#include "foundation/UniqueHandle.h"

namespace {

// Written once by InstallCrashHandler at start-up.
int g_crashFlags = 0;

} // namespace

void InstallCrashHandler(int flags) {
    g_crashFlags = flags;
    // Without this bit the filter already in force stays.
    if (flags & kCrashHandlerWriteDump)
        SetUnhandledExceptionFilter(CrashDumpFilter);
}

LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* pointers) {
    // Which fault, where: the module and the offset into it find the line in a build's map.
    // Logged first: writing the dump can take long, and may fail in a damaged process.
    if (pointers && pointers->ExceptionRecord) {
        const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
        HMODULE module = nullptr;
        wchar_t moduleName[MAX_PATH] = L"?";
        // The module is looked up by an address inside it. The reference count is left alone, so
        // the handle needs no FreeLibrary.
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCWSTR>(record->ExceptionAddress), &module) &&
            module) {
            wchar_t path[MAX_PATH] = {};
            DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
            // A length of MAX_PATH means the path was cut short; the name then stays "?".
            if (length > 0 && length < MAX_PATH) {
                const wchar_t* slash = wcsrchr(path, L'\\');
                lstrcpynW(moduleName, slash ? slash + 1 : path, MAX_PATH);
            }
        }
        // A fault at 0x140001234 in a module loaded at 0x140000000 gives 0x1234. With no module
        // found, module is null and the offset is the whole address.
        const auto offset = reinterpret_cast<ULONG_PTR>(record->ExceptionAddress) - reinterpret_cast<ULONG_PTR>(module);
        WriteLog("Unhandled exception 0x%08lX at %ls+0x%llX on thread %lu", static_cast<unsigned long>(record->ExceptionCode),
                 moduleName, static_cast<unsigned long long>(offset), static_cast<unsigned long>(GetCurrentThreadId()));
    }

    wchar_t folder[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH, folder);
    // A result above MAX_PATH is the size needed, not a length written. Without a folder the
    // filter ends here, with neither dump nor register line.
    if (n == 0 || n > MAX_PATH)
        return EXCEPTION_EXECUTE_HANDLER;

    std::wstring path = std::wstring(folder, n) + L"MorvaneDumpfile.dmp";
    UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // CREATE_ALWAYS replaces the dump of an earlier crash, so one file at most is kept.
    if (file) {
        MINIDUMP_EXCEPTION_INFORMATION exception = {};
        exception.ThreadId = GetCurrentThreadId();
        exception.ExceptionPointers = pointers;
        // The exception pointers are addresses in this same process.
        exception.ClientPointers = FALSE;
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.Get(), MiniDumpNormal,
                          pointers ? &exception : nullptr, nullptr, nullptr);
    }

    unsigned int registers[4] = {};
    if (pointers && pointers->ContextRecord) {
        const CONTEXT* context = pointers->ContextRecord;
#if defined(_M_X64) || defined(__x86_64__)
        // The casts keep the low 32 bits of each 64-bit register.
        registers[0] = static_cast<unsigned int>(context->Rax);
        registers[1] = static_cast<unsigned int>(context->Rbx);
        registers[2] = static_cast<unsigned int>(context->Rcx);
        registers[3] = static_cast<unsigned int>(context->Rdx);
#else
        registers[0] = context->Eax;
        registers[1] = context->Ebx;
        registers[2] = context->Ecx;
        registers[3] = context->Edx;
#endif
    }
    WriteLog("eax   %x   ebx   %x   ecx   %x   edx   %x/n", registers[0], registers[1], registers[2], registers[3]);
    return EXCEPTION_EXECUTE_HANDLER;
}
