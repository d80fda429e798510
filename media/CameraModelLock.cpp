/*
 * Hands out one process-wide lock, constructed at the first call.
 */
#include "media/CameraModelLock.h"

CCritSec& CameraModelLock() {
    static CCritSec lock;
    return lock;
}
