#include "tests/support/ProcessCounts.h"

#include <dshow.h>
#include <tlhelp32.h>

#include "foundation/UniqueHandle.h"

namespace TestSupport {

LONG CountOwnThreads() {
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
        return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    LONG count = 0;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID == self)
            ++count;
    }
    // The calling thread is always there: none found means the snapshot did not work.
    return count > 0 ? count : -1;
}

LONG CountOwnHandles() {
    // Handle values are multiples of 4, handed out from the bottom of the table and reused once
    // closed, so the table is dense: the scan ends after a long run of values that are not
    // handles, well beyond any gap that closing handles leaves.
    constexpr ULONG_PTR kStep = 4, kEmptyRunToStop = 4096 * kStep;
    LONG count = 0;
    ULONG_PTR emptyRun = 0;
    for (ULONG_PTR value = kStep; emptyRun < kEmptyRunToStop; value += kStep) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            emptyRun = 0;
        } else {
            emptyRun += kStep;
        }
    }
    // A process always holds some handles: none found means the scan did not work.
    return count > 0 ? count : -1;
}

LONG HandlesLeftPerFilterGraph() {
    constexpr LONG kGraphs = 10;
    const LONG before = CountOwnHandles();
    for (LONG i = 0; i < kGraphs; ++i) {
        IGraphBuilder* graph = nullptr;
        if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                    reinterpret_cast<void**>(&graph))))
            return -1;
        graph->Release();
    }
    const LONG after = CountOwnHandles();
    if (before < 0 || after < 0)
        return -1;
    return after > before ? (after - before) / kGraphs : 0;
}

OwnCounts CountOwn() {
    OwnCounts counts;
    counts.threads = CountOwnThreads();
    counts.handles = CountOwnHandles();
    return counts;
}

testing::AssertionResult Measured(const OwnCounts& counts) {
    if (counts.threads > 0 && counts.handles > 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "could not count this process's threads (" << counts.threads
                                       << ") or handles (" << counts.handles << ")";
}

testing::AssertionResult GrewNoMoreThan(const OwnCounts& start, const OwnCounts& end, LONG graphs, LONG threadSlack) {
    const testing::AssertionResult measured = Measured(end);
    if (!measured)
        return measured;
    const LONG perGraph = HandlesLeftPerFilterGraph();
    if (perGraph < 0)
        return testing::AssertionFailure() << "could not measure the handles a filter graph leaves";
    const LONG handleLimit = start.handles + 20 + graphs * perGraph, threadLimit = start.threads + threadSlack;
    if (end.handles <= handleLimit && end.threads <= threadLimit)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "handles " << start.handles << " -> " << end.handles << " (at most "
                                       << handleLimit << "), threads " << start.threads << " -> " << end.threads
                                       << " (at most " << threadLimit << ")";
}

} // namespace TestSupport
