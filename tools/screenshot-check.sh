#!/usr/bin/env bash
# Starts the program under the current X display, on all processors, waits for its main window,
# saves a screenshot of the whole screen, checks in it that each of the five bars shows the
# widgets of the live mode and that every one shows its picture (tools/screen-check.py), and
# closes the window as a user would (WM_CLOSE); the program must then end on its own with exit
# code 0. The driver and the screen check say "not yet" with exit code 10, and only that is
# asked again: any other failure of theirs (an error, a crash, a hang) fails the check at once.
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

not_yet=10
# Runs the driver and sets $driven to what it printed; returns 0 when it did it and 1 when what
# it looks for is not on the screen (yet). Any other end of the driver fails the check with what
# it said, so it runs in this shell, never in a subshell.
drive() {
    local seconds=$1 rc errors
    shift
    errors=$(mktemp)
    driven=$(timeout "$seconds" "$PELLATIX_WINE" "$driver" "$@" </dev/null 2>"$errors" | tr -d '\r')
    rc=${PIPESTATUS[0]}
    local said
    said=$(tr -d '\r' <"$errors" | tail -n 20)
    rm -f "$errors"
    [ "$rc" -eq 0 ] && return 0
    [ "$rc" -eq $not_yet ] && return 1
    fail "JourneyDriver $* failed (exit code $rc):"$'\n'"$said"
}

# Each bar's widgets of the live mode drawn on the screen; sets bad to the number of problems
# and last_bad to what they are.
probe_screenshot() {
    rm -f "$shot"
    # A bar the driver does not find is named in its lines, and screen-check reports it.
    drive 30 widgets || :
    import -window root "$shot" || fail "import could not take a screenshot"
    bad=0
    last_bad=$(python3 "$here/screen-check.py" "$shot" live <<<"$driven" 2>&1)
    local rc=$?
    [ $rc -eq 0 ] && return 0
    [ $rc -eq $not_yet ] || fail "screen-check ended with exit code $rc on $shot:"$'\n'"$last_bad"
    bad=$(grep -c '' <<<"$last_bad")
}

"$PELLATIX_WINE" "$program" </dev/null >/dev/null 2>&1 &
program_pid=$!

drive 60 find 40 || { alive "its main window was awaited"; fail "the main window did not appear within 40 s"; }
read -r left top width height <<<"$(tail -n 1 <<<"$driven")"
echo "main window client area: ${width}x${height} at ($left, $top), $((SECONDS - started)) s after start"
[ "$width" -gt 100 ] && [ "$height" -gt 100 ] || fail "the main window is too small: ${width}x${height}"

# The first paint comes when it comes: take the whole screen again until it shows, 20 s at most.
for _ in $(seq 1 40); do
    probe_screenshot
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

drive 30 close || {
    alive "it was being closed"
    fail "could not post WM_CLOSE to the main window"
}
await_program_end "$program_pid" "$log_lines_at_start" || fail "$end_problem"
program_pid=
echo "closed and ended $((SECONDS - started)) s after start"
echo "screenshot-check: passed"
