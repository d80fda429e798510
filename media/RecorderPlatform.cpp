/*
 * Holds the one process-wide table of system functions the recorder calls. Reading and replacing
 * it both go through one lock and hand out copies, so an operation that took its copy at the start
 * keeps a consistent set even if the table is replaced meanwhile.
 */
#include "media/RecorderPlatform.h"

#include <mfapi.h>

#include "foundation/CritSec.h"
#include "foundation/SystemInfo.h"

namespace {

CCritSec& PlatformLock() {
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static CCritSec lock;
    return lock;
}

RecorderPlatform& Platform() {
    static RecorderPlatform platform = SystemRecorderPlatform(); // guarded by PlatformLock()
    return platform;
}

} // namespace

RecorderPlatform SystemRecorderPlatform() {
    RecorderPlatform platform;
    platform.createSinkWriter = MFCreateSinkWriterFromURL;
    platform.queryCounter = QueryPerformanceCounter;
    platform.queryFrequency = QueryPerformanceFrequency;
    platform.queryFreeSpace = GetDiskFreeSpaceExW;
    platform.queryLocalTime = GetLocalTime;
    platform.isWindows8OrLater = IsWindows8OrLater;
    return platform;
}

RecorderPlatform CurrentRecorderPlatform() {
    CritSecGuard guard(PlatformLock());
    return Platform();
}

RecorderPlatform SetRecorderPlatform(const RecorderPlatform& platform) {
    const RecorderPlatform system = SystemRecorderPlatform();
    CritSecGuard guard(PlatformLock());
    // Must be a copy: `current` refers to the same table, and the assignments below would
    // otherwise overwrite what is returned for restoring later.
    const RecorderPlatform previous = Platform();
    RecorderPlatform& current = Platform();
    current.createSinkWriter = platform.createSinkWriter ? platform.createSinkWriter : system.createSinkWriter;
    current.queryCounter = platform.queryCounter ? platform.queryCounter : system.queryCounter;
    current.queryFrequency = platform.queryFrequency ? platform.queryFrequency : system.queryFrequency;
    current.queryFreeSpace = platform.queryFreeSpace ? platform.queryFreeSpace : system.queryFreeSpace;
    current.queryLocalTime = platform.queryLocalTime ? platform.queryLocalTime : system.queryLocalTime;
    current.isWindows8OrLater = platform.isWindows8OrLater ? platform.isWindows8OrLater : system.isWindows8OrLater;
    return previous;
}
