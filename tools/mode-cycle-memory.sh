#!/usr/bin/env bash
# How much memory Pellatix Pro keeps with every mode switch. The real program is started under
# Wine and driven from outside with real clicks on the top bar's mode buttons (JourneyDriver's
# "cycle" command); every few cycles its private memory and threads are read on the Linux side
# from /proc/<pid>/status of the Wine process (RssAnon + VmSwap: the committed private memory
# Wine reports to Windows callers as the process's private bytes). Three runs, each in a
# program started afresh:
#   full cycle          live -> drawing board -> playback -> live on the virtual camera, with
#                       a snapshot every tenth cycle;
#   live <-> drawing    live -> drawing board -> live on the virtual camera;
#   drawing <-> playback  drawing board -> playback -> drawing board, no camera and no file.
# For each it prints the figures read and the growth per cycle: the least-squares slope of the
# private memory over the cycles after the warm-up (the first cycles fill caches that are made
# once); and how long a switch took, from the press on the mode button to the new mode's bottom
# bar with the main window done with what the switch posted (JourneyDriver's "switch" lines):
# the median, the quartiles and the extremes over all switches of the run.
#
#   tools/mode-cycle-memory.sh <build-dir> [cycles] [every]
#     cycles   cycles per run (60); every: cycles between two readings (5)
#     PELLATIX_MEMORY_RUNS   the runs to make, of "full live-drawing drawing-playback" (all)
#     PELLATIX_DWELL_MS      how long each mode is shown before the next switch (800)
#     PELLATIX_WARMUP        cycles left out of the slope (10)
#     PELLATIX_PROGRAM_WINEDEBUG  the program's WINEDEBUG (+synchronous, below)
#     PELLATIX_SLOW_X        "stop-ms run-ms": the tool's own Xvfb is stopped and resumed in
#                            turns, as a loaded machine delays it (off)
#     PELLATIX_MEMORY_OUT    the folder for the results and the prefix copy
#                            (<build-dir>/mode-cycle-memory): two runs of one tree at once each
#                            need their own
#
# The program runs with Wine's X11 driver synchronous (every X request waits for its answer).
# Asynchronous, the program is ended by an X error ("BadValue ... X_ShmPutImage"; on a display
# without MIT-SHM "XIO: fatal IO error 14") within some hundred switches whenever the X server
# lags (a loaded machine, or PELLATIX_SLOW_X): each work area's Direct2D target is a Direct3D
# device of its own, Wine presents each device's pictures from that device's own thread, and
# two such threads putting pictures through Mesa's software OpenGL at once break each other's
# put. README.md, "Memory over mode switches", has the trace.
#
# A measurement, not a test: CTest does not run it. Uses the display DISPLAY names, else a
# virtual display of its own, and a copy of the build tree's Wine prefix. Needs the build tree's PellatixPro.exe, JourneyDriver.exe
# and the test filters (the virtual camera).
set -uo pipefail
build=$(cd "${1:?usage: mode-cycle-memory.sh <build-dir> [cycles] [every]}" && pwd)
cycles=${2:-60}
every=${3:-5}
dwell=${PELLATIX_DWELL_MS:-800}
program_winedebug=${PELLATIX_PROGRAM_WINEDEBUG:-+synchronous}
slow_x=${PELLATIX_SLOW_X:-}
warmup=${PELLATIX_WARMUP:-10}
runs=${PELLATIX_MEMORY_RUNS:-full live-drawing drawing-playback}
here=$(cd "$(dirname "$0")" && pwd)

program=$build/app/PellatixPro.exe
driver=$build/tests/app/JourneyDriver.exe
filters=$build/tests/support/PellatixTestFilters.dll
out=${PELLATIX_MEMORY_OUT:-$build/mode-cycle-memory}
for f in "$program" "$driver" "$filters"; do
    [ -f "$f" ] || { echo "mode-cycle-memory: missing $f" >&2; exit 1; }
done

own_display=0
if [ -z "${DISPLAY:-}" ]; then
    source "$here/display.sh"
    start_virtual_display || exit 1
    own_display=1
    if [ -n "$slow_x" ]; then
        read -r stop_ms run_ms <<<"$slow_x"
        stop_s=$(awk -v ms="$stop_ms" 'BEGIN {printf "%.3f", ms / 1000}')
        run_s=$(awk -v ms="$run_ms" 'BEGIN {printf "%.3f", ms / 1000}')
        (while kill -STOP "$PELLATIX_XVFB_PID" 2>/dev/null; do
            sleep "$stop_s"
            kill -CONT "$PELLATIX_XVFB_PID" 2>/dev/null
            sleep "$run_s"
        done) &
        slow_x_pid=$!
    fi
fi
eval "$("$here/wine-env.sh" --print "$build")"
if [ ! -f "$WINEPREFIX/.pellatix-stamp" ]; then "$here/wine-env.sh" "$build" || exit 1; fi
# A copy of the tree's prefix, with a Wine server of its own: the tests can run meanwhile, and
# neither sees the other's windows, camera or settings.
run_prefix=$out-prefix
if [ ! -f "$run_prefix/.pellatix-stamp" ]; then
    rm -rf "$run_prefix"
    mkdir -p "$(dirname "$run_prefix")"
    cp -a "$WINEPREFIX" "$run_prefix" || exit 1
fi
export WINEPREFIX=$run_prefix

winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
drive() { timeout 60 "$PELLATIX_WINE" "$driver" "$@" </dev/null 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }

rm -rf "$out"
mkdir -p "$out/snapshots"
key='HKCU\Software\Pellatix Pro'
program_pid=

stop_program() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        drive close >/dev/null
        for _ in $(seq 1 200); do
            kill -0 "$program_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
    fi
    program_pid=
}
finish() {
    stop_program
    "$PELLATIX_WINE" regsvr32 /s /u "$(winpath "$filters")" >/dev/null 2>&1
    "$PELLATIX_WINE" reg delete "$key" /f >/dev/null 2>&1
    [ -f "$out/settings-before.reg" ] && "$PELLATIX_WINE" reg import "$(winpath "$out/settings-before.reg")" >/dev/null 2>&1
    if [ -n "${slow_x_pid:-}" ]; then
        kill "$slow_x_pid" 2>/dev/null
        wait "$slow_x_pid" 2>/dev/null
        kill -CONT "$PELLATIX_XVFB_PID" 2>/dev/null
    fi
    [ $own_display -eq 1 ] && stop_virtual_display
    exit "$1"
}
trap 'finish 130' INT TERM

"$PELLATIX_WINE" reg export "$key" "$(winpath "$out/settings-before.reg")" /y >/dev/null 2>&1 || rm -f "$out/settings-before.reg"
"$PELLATIX_WINE" reg delete "$key" /f >/dev/null 2>&1
"$PELLATIX_WINE" reg add "$key" /v RecordPath /d "$(winpath "$out/snapshots")" /f >/dev/null 2>&1

# The slope of private memory (MiB per cycle) over the readings from the warm-up on, and the
# figures at the warm-up and at the end, from the readings ("cycle <n> private <kB> rss <kB>
# threads <n>") in file $2.
summarise() {
    python3 - "$1" "$2" "$warmup" <<'PY'
import sys
name, readings, warmup = sys.argv[1], sys.argv[2], int(sys.argv[3])
rows = []
for line in open(readings):
    f = line.split()
    if len(f) >= 8 and f[0] == "cycle":
        rows.append({f[i]: int(f[i + 1]) for i in range(0, 8, 2)})
used = [r for r in rows if r["cycle"] >= warmup]
if len(used) < 2:
    print(f"{name}: too few readings after the warm-up ({len(rows)} in all)")
    sys.exit(1)
mib = lambda kb: kb / 1024.0
xs = [r["cycle"] for r in used]
ys = [mib(r["private"]) for r in used]
mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
first, last = used[0], used[-1]
def span(key):
    return f"{key} {first[key]} -> {last[key]}"
print(f"{name}: {slope:.3f} MiB per cycle; private {mib(first['private']):.1f} MiB at cycle {first['cycle']} -> "
      f"{mib(last['private']):.1f} MiB at cycle {last['cycle']}; {span('threads')}")
PY
}

# The switch times ("<mode> <ms>", one a line) in file $2: median, quartiles and extremes.
summarise_switches() {
    python3 - "$1" "$2" <<'PY'
import statistics, sys
name, path = sys.argv[1], sys.argv[2]
ms = sorted(float(line.split()[1]) for line in open(path) if len(line.split()) == 2)
if len(ms) < 4:
    print(f"{name}: too few switches timed ({len(ms)})")
    sys.exit(0)
q1, median, q3 = statistics.quantiles(ms, n=4)
print(f"{name}: switch {median:.0f} ms median of {len(ms)}; quartiles {q1:.0f} to {q3:.0f} ms; "
      f"{ms[0]:.0f} to {ms[-1]:.0f} ms")
PY
}

# One run: the program started afresh (with or without the virtual camera), brought to its
# first mode, then cycled. Prints the readings and the summary.
measure() {
    local name=$1 camera=$2 first=$3 snapshots=$4
    shift 4
    if [ "$camera" = camera ]; then
        "$PELLATIX_WINE" regsvr32 /s "$(winpath "$filters")" >/dev/null 2>&1 || { echo "no virtual camera" >&2; return 1; }
    else
        "$PELLATIX_WINE" regsvr32 /s /u "$(winpath "$filters")" >/dev/null 2>&1
    fi
    WINEDEBUG=$program_winedebug "$PELLATIX_WINE" "$program" </dev/null >"$out/$name-program.log" 2>&1 &
    program_pid=$!
    drive find 60 >/dev/null || { echo "$name: the main window did not appear" >&2; return 1; }
    # The bars are built once every widget has made its drawing target: the bottom bar shows
    # the live mode's widgets.
    local shown=
    for _ in $(seq 1 120); do
        shown=$(drive count bottom)
        [ -n "$shown" ] && [ "$shown" -gt 0 ] && break
        sleep 1
    done
    if [ -n "$first" ]; then
        drive cycle 1 1 0 "$dwell" "$first" >/dev/null || { echo "$name: the first switch failed" >&2; return 1; }
    fi
    echo "== $name (modes $*; $cycles cycles, ${dwell} ms in each mode; WINEDEBUG=$program_winedebug${slow_x:+; X stopped/running ms: $slow_x})"
    # The Wine process itself: the child of the root's sandbox started above.
    local linux_pid=
    for _ in $(seq 1 20); do
        linux_pid=$(pgrep -P "$program_pid" -f PellatixPro.exe | head -n 1)
        [ -n "$linux_pid" ] && break
        sleep 0.5
    done
    [ -n "$linux_pid" ] || { echo "$name: no Linux process of the program" >&2; return 1; }
    : >"$out/$name-switches.txt"
    "$PELLATIX_WINE" "$driver" cycle "$cycles" "$every" "$snapshots" "$dwell" "$@" </dev/null 2>"$out/$name-driver.log" |
        while read -r word cycle; do
            cycle=${cycle%$'\r'}
            if [ "$word" = switch ]; then
                echo "$cycle" >>"$out/$name-switches.txt"
                continue
            fi
            [ "$word" = cycle ] || continue
            awk -v cycle="$cycle" '/^RssAnon:/ {anon = $2} /^VmSwap:/ {swap = $2} /^VmRSS:/ {rss = $2}
                /^Threads:/ {threads = $2}
                END {print "cycle", cycle, "private", anon + swap, "rss", rss, "threads", threads}' "/proc/$linux_pid/status"
        done | tee "$out/$name.txt"
    local rc=${PIPESTATUS[0]}
    stop_program
    # A run that stopped early (the program gone, or a switch that never showed) still says
    # what it measured up to there.
    if [ "$rc" -ne 0 ]; then
        echo "$name: the cycles stopped (driver exit $rc: $(cat "$out/$name-driver.log"))" | tee -a "$out/summary.txt" >&2
        grep -A 4 -e "X Error" -e "XIO" "$out/$name-program.log" | tee -a "$out/summary.txt" >&2
    fi
    summarise "$name" "$out/$name.txt" | tee -a "$out/summary.txt"
    summarise_switches "$name" "$out/$name-switches.txt" | tee -a "$out/summary.txt"
    [ "$rc" -eq 0 ]
}

rc=0
for run in $runs; do
    case $run in
    full) measure full camera "" 10 2 1 0 || rc=1 ;;
    live-drawing) measure live-drawing camera "" 0 2 0 || rc=1 ;;
    drawing-playback) measure drawing-playback none 2 0 1 2 || rc=1 ;;
    *) echo "mode-cycle-memory: unknown run $run" >&2; rc=1 ;;
    esac
done
echo
cat "$out/summary.txt" 2>/dev/null
finish "$rc"
