#pragma once
// Counts of this process's own threads and kernel handles, for the leak checks of tests that
// open and close something many times. Both are measured directly: the threads through a
// Toolhelp snapshot, the handles by asking the handle table about each handle value in turn
// (GetProcessHandleCount is not relied on: Wine answers it with 0). A count that cannot be
// measured is -1, which a leak check must reject before it compares.

#include <windows.h>

#include <gtest/gtest.h>

namespace TestSupport {

LONG CountOwnThreads();
LONG CountOwnHandles();

struct OwnCounts {
    LONG threads = -1;
    LONG handles = -1;
};
// Both counts, now.
OwnCounts CountOwn();
// Success when both counts could be made.
testing::AssertionResult Measured(const OwnCounts& counts);

// The handles the system itself leaves behind for each filter graph made and let go, measured
// on ten graphs: Wine 10's filter graph keeps one, Windows' none. COM must be initialised.
LONG HandlesLeftPerFilterGraph();

// Success when `end` was counted and has at most `threadSlack` threads and 20 handles more than
// `start`, beyond the handles the system keeps for the `graphs` filter graphs made in between.
testing::AssertionResult GrewNoMoreThan(const OwnCounts& start, const OwnCounts& end, LONG graphs, LONG threadSlack);

} // namespace TestSupport
