#!/usr/bin/env bash
# Starts the program under the current X display, on all processors, waits for its main window,
# saves a screenshot of the whole screen, checks in it that each of the five bars shows the
# widgets of the live mode and that every one was drawn (a widget window shows only black and
# the windows' class background until the widget draws), and closes the window as a user would (WM_CLOSE); the program must then end on its
# own with exit code 0.
#
# Any failure is final: the program is never started again. When it failed, its log lines,
# its crash dump and a backtrace (where Wine's debugger can read the dump) are kept in
# <build-dir>/screenshot-check/ and the crash line is printed.
#
#   tools/screenshot-check.sh <build-dir> <PellatixPro.exe> <JourneyDriver.exe> <out.png>
set -uo pipefail
build=${1:?usage: screenshot-check.sh <build-dir> <program> <driver> <out.png>}
program=${2:?program}
driver=${3:?driver}
shot=${4:?out.png}
here=$(cd "$(dirname "$0")" && pwd)
evidence=$build/screenshot-check

eval "$("$here/wine-env.sh" --print "$build")"
if [ ! -f "$WINEPREFIX/.pellatix-stamp" ]; then "$here/wine-env.sh" "$build" || exit 1; fi
if [ -z "${DISPLAY:-}" ]; then
    echo "screenshot-check: no DISPLAY; run under tools/test.sh or xvfb-run" >&2
    exit 1
fi

source "$here/program-log.sh"
rm -rf "$evidence"
log_lines_at_start=$(program_log_length)
started=$SECONDS
program_pid=

# Ends the check with its reason, keeping what the program left.
fail() {
    echo "screenshot-check: FAILED: $*" >&2
    keep_crash_evidence "$log_lines_at_start" "$evidence" "$program_pid"
    echo "the program's last log lines:" >&2
    tail -n 15 "$evidence/program-log.txt" >&2
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
    fi
    exit 1
}
# The program must still be running at this point of the check.
alive() {
    kill -0 "$program_pid" 2>/dev/null && return 0
    wait "$program_pid"
    local rc=$?
    program_pid=
    fail "the program ended by itself with exit code $rc while $*"
}

# Each bar's widgets of the live mode drawn on the screen; sets bad to the number of problems
# and last_bad to what they are.
probe_screenshot() {
    rm -f "$shot"
    local checks
    checks=$(timeout 30 "$PELLATIX_WINE" "$driver" widgets </dev/null 2>/dev/null | tr -d '\r')
    import -window root "$shot" || return 1
    bad=0
    last_bad=$(python3 "$here/screen-check.py" "$shot" live <<<"$checks") && return 0
    bad=$(grep -c '' <<<"$last_bad")
}

"$PELLATIX_WINE" "$program" </dev/null >/dev/null 2>&1 &
program_pid=$!

geometry=$(timeout 60 "$PELLATIX_WINE" "$driver" find 40 </dev/null 2>/dev/null | tr -d '\r' | tail -n 1)
read -r left top width height <<<"$geometry"
[ -n "${height:-}" ] || { alive "its main window was awaited"; fail "the main window did not appear within 40 s"; }
echo "main window client area: ${width}x${height} at ($left, $top), $((SECONDS - started)) s after start"
[ "$width" -gt 100 ] && [ "$height" -gt 100 ] || fail "the main window is too small: ${width}x${height}"

# The first paint comes when it comes: take the whole screen again until it shows, 20 s at most.
for _ in $(seq 1 40); do
    probe_screenshot || fail "import could not take a screenshot"
    [ "$bad" -eq 0 ] && break
    alive "its bars were awaited"
    sleep 0.5
done
echo "screenshot: $shot, $((SECONDS - started)) s after start"
if [ "$bad" -ne 0 ]; then
    echo "$last_bad"
    alive "its bars were awaited"
    fail "$bad problems with the bars on the screen"
fi

timeout 30 "$PELLATIX_WINE" "$driver" close </dev/null >/dev/null 2>&1 || {
    alive "it was being closed"
    fail "could not post WM_CLOSE to the main window"
}
await_program_end "$program_pid" "$log_lines_at_start" || fail "$end_problem"
program_pid=
echo "closed and ended $((SECONDS - started)) s after start"
echo "screenshot-check: passed"
