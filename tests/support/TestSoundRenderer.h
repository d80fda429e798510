#pragma once
// TestSoundRenderer: a test-only sound renderer with a reference clock of its own. The playback
// tests register it under the system audio renderer's class identifier. It accepts any sound
// type, presents each sample at its time against the graph's clock and lets it go (nothing is
// heard), and keeps the volume and balance it is given (IBasicAudio). Never shipped.
//
// Why it exists: Wine's audio renderer brings the system clock of Wine's DirectShow as its
// clock, and releasing that clock can wait for good. The clock's advise thread looks at its
// stop flag only after it has slept, so a stop given while that thread runs (or before it
// first runs) wakes nobody, and the thread then sleeps with no advise left and no time limit
// while the release waits for it. On a busy machine this happens within a few hundred graphs.
// This renderer's clock thread looks at its stop flag before every wait and is woken by an
// event, so no stop is lost; the graph takes it as its clock because a filter offers one.

#include <windows.h>

#include <dshow.h>

namespace TestSupport {

// Creates one renderer (reporting CLSID_AudioRender as its class).
HRESULT CreateTestSoundRenderer(REFIID iid, void** out);

} // namespace TestSupport
