#pragma once
// The one lock of the camera model: it guards the enumerator's lists, each device's lazy
// property load and selection, and each format's frame-rate choice. The camera worker and the
// user-interface thread use the model at once. The lock is recursive (a critical section), so a
// device may load its properties while the enumerator holds it; nothing is ever called out to a
// listener while it is held.

#include "foundation/CritSec.h"

CCritSec& CameraModelLock();
