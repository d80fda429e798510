#include "foundation/Log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"

namespace {

constexpr size_t kLineBytes = 256;

// The log's full path, or an empty string when the temporary folder cannot be found.
std::wstring LogFilePath() {
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n > MAX_PATH)
        return std::wstring();
    return std::wstring(folder, n) + L"MorvaneSoftLog.txt";
}

} // namespace

void WriteLog(const char* format, ...) {
    if (!format)
        return;

    char message[kLineBytes] = {};
    va_list args;
    va_start(args, format);
    int written = vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (written < 0)
        message[0] = '\0';

    char timeText[64] = {};
    time_t now = time(nullptr);
    struct tm local = {};
    if (localtime_s(&local, &now) == 0) {
        strftime(timeText, sizeof(timeText), "%Y/%m/%d %X", &local);
    }

    // The line and its end go out in one write, so lines of other threads never land inside it.
    char line[kLineBytes + 2] = {};
    written = snprintf(line, kLineBytes, "[%s] %s", timeText, message);
    if (written < 0)
        return;
    size_t length = strnlen(line, kLineBytes - 1);
    line[length++] = '\r';
    line[length++] = '\n';

    std::wstring path = LogFilePath();
    if (path.empty())
        return;
    // Append-only access places every write at the end of the file. Not every system does that
    // atomically for writers that race, so the threads of this process take turns for the short
    // open-write-close; formatting stays outside the lock.
    // Never destroyed, so lines written while the process shuts down still find it.
    static CCritSec* const fileLock = new CCritSec;
    CritSecGuard guard(fileLock);
    UniqueFileHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    DWORD done = 0;
    WriteFile(file.Get(), line, static_cast<DWORD>(length), &done, nullptr);
}

LogSourceName MakeLogSourceName(const char* path) {
    LogSourceName name = {};
    if (!path)
        return name;
    const char* base = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/')
            base = p + 1;
    }
    const char* dot = strrchr(base, '.');
    size_t length = dot ? static_cast<size_t>(dot - base) : strlen(base);
    if (length >= sizeof(name.text))
        length = sizeof(name.text) - 1;
    memcpy(name.text, base, length);
    name.text[length] = '\0';
    return name;
}
