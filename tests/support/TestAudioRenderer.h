#pragma once
// TestAudioRenderer: a test-only stand-in for the system's audio renderer that takes any sound
// and drops it. Under Wine every instance of the real one leaves a thread behind, which hides
// whether the code under test leaves any; tests that count threads register this one under the
// system renderer's class identifier instead. It is no renderer to the graph (it offers no
// seeking), so it never holds up the end of a stream. Never shipped.

#include <windows.h>

#include <dshow.h>

namespace TestSupport {

HRESULT CreateTestAudioRenderer(REFIID iid, void** out);

} // namespace TestSupport
