// A process that installs the crash-dump filter and then crashes on purpose; the crash-dump
// test starts it and looks at what the filter left in the temporary folder.

#include "foundation/CrashDump.h"

namespace {
int* volatile g_nowhere = nullptr;
}

int main() {
    InstallCrashHandler(kCrashHandlerWriteDump);
    *g_nowhere = 42;
    return 0;
}
