#!/usr/bin/env bash
# From launch to the live picture, measured under Wine on a virtual display: builds the 64-bit
# program, the test filters and StartupBenchmark.exe, registers the virtual camera in the tree's
# prefix and starts the real program there several times, on all processors. Prints for each run
# the time to the main window, to the first live frame drawn in the work area and to every bar's
# widgets drawn, then the median and spread of each and the log of the median run with the time
# each line came.
#     bash tools/bench-startup.sh [runs] [PellatixPro.exe]
# Five runs by default, of the tree's own program, built first. A program given instead (a copy
# of an earlier build with its Resources folder beside it, to compare) is run as it is, and
# nothing is built.
# The program's settings are cleared for the runs and put back afterwards, like the journey's.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-5}
program=$root/build/win64/app/PellatixPro.exe
if [ -n "${2:-}" ]; then
    program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
else
    if [ ! -f build/win64/build.ninja ]; then
        bash tools/build.sh || exit 1
    fi
    cmake --build build/win64 --target PellatixPro StartupBenchmark PellatixTestFilters \
        -j "${PELLATIX_JOBS:-$(nproc)}" >/dev/null || exit 1
fi
source tools/display.sh
start_virtual_display || exit 1
bash tools/wine-env.sh build/win64 >/dev/null || exit 1
eval "$(bash tools/wine-env.sh --print build/win64)"

build=$root/build/win64
filters=$build/tests/support/PellatixTestFilters.dll
key='HKCU\Software\Pellatix Pro'
saved=$build/bench-startup-settings.reg
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

finish() {
    "$PELLATIX_WINE" regsvr32 /s /u "$(winpath "$filters")" >/dev/null 2>&1
    "$PELLATIX_WINE" reg delete "$key" /f >/dev/null 2>&1
    [ -f "$saved" ] && "$PELLATIX_WINE" reg import "$(winpath "$saved")" >/dev/null 2>&1
    rm -f "$saved"
    bash tools/wineserver.sh -k 2>/dev/null
    stop_virtual_display
}
trap finish EXIT

# One server for all runs, and Wine's own services started before the first, so that the runs
# measure the program rather than the prefix waking up.
bash tools/wineserver.sh -p 2>/dev/null
"$PELLATIX_WINE" wineboot </dev/null >/dev/null 2>&1
"$PELLATIX_WINE" reg export "$key" "$(winpath "$saved")" /y >/dev/null 2>&1 || rm -f "$saved"
"$PELLATIX_WINE" reg delete "$key" /f >/dev/null 2>&1
"$PELLATIX_WINE" regsvr32 /s "$(winpath "$filters")" >/dev/null 2>&1 || {
    echo "bench-startup: the virtual camera could not be registered" >&2
    exit 1
}
echo "load before the runs: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
timeout -k 10 $((runs * 150 + 60)) "$PELLATIX_WINE" "$build/benchmarks/StartupBenchmark.exe" \
    "$(winpath "$program")" "$runs" 2>/dev/null </dev/null | tr -d '\r'
rc=${PIPESTATUS[0]}
echo "load after the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$rc"
