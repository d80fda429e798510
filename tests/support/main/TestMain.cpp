// The entry point of every test executable built for Windows.
//
// It runs the cases as GoogleTest's own main does, then ends the process at once with their
// result: the report is written and closed by then, and the output is flushed first.
//
// Ending by returning from main would also be right on Windows, but under Wine a process that
// returns goes on, after its Windows side has ended and has let go of Wine's server, through the
// Linux-side exit of every library Wine loaded for it (the graphics driver's threads are joined,
// large heaps are handed back). The server gives that half a second and then kills the process:
// on a loaded machine a run whose every case passed ended with SIGKILL (exit code 137). Ended
// through TerminateProcess, the process leaves Linux at once, with the code given here, and
// nothing runs after the cases that a machine's pace could cut short.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
