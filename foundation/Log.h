#pragma once
// The program's text log: "MorvaneSoftLog.txt" in the temporary folder, one line per call.
//
//     WriteLog("<%s:%d>******camera open failed hr = 0x%X", LOG_HERE, hr);
//     LOG_AT_HERE("camera open failed hr = 0x%X", hr);      // the same line
//
// LOG_HERE supplies the source file's name (no folder, no extension) and the line number.

#include <cstddef>

// Appends "[<local time>] <message>" and CR LF to the log. The message is formatted with the
// printf rules and cut to 255 characters. Silent on every failure; safe from any thread: each
// line is appended whole by one open-append-close, one thread at a time.
void WriteLog(const char* format, ...);

// The base name of a source path (no folder, no extension), held by value so that the macro
// below can hand out a pointer that lives to the end of the statement.
struct LogSourceName {
    char text[64];
};
LogSourceName MakeLogSourceName(const char* path);

#define LOG_HERE MakeLogSourceName(__FILE__).text, __LINE__
#define LOG_AT_HERE(format, ...) WriteLog("<%s:%d>******" format, LOG_HERE, ##__VA_ARGS__)
