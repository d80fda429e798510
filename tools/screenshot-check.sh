#!/usr/bin/env bash
# Starts the program under the current X display, waits for its main window, saves a
# screenshot of the whole screen, checks in it that every widget of every bar was drawn (a
# window never painted shows flat black) and closes the window as a user would (WM_CLOSE); the
# program must then end on its own with exit code 0.
#
# Should the program die inside one of Wine's graphics modules (README, "The Wine version"),
# told apart by the module the crash handler names in the program's log, the check starts
# again, twice at most, and says so. A crash anywhere else, or any other failure, fails at once.
#
#   tools/screenshot-check.sh <build-dir> <PellatixPro.exe> <JourneyDriver.exe> <out.png>
set -uo pipefail
build=${1:?usage: screenshot-check.sh <build-dir> <program> <driver> <out.png>}
program=${2:?program}
probe=${3:?probe}
shot=${4:?out.png}
here=$(cd "$(dirname "$0")" && pwd)

eval "$("$here/wine-env.sh" --print "$build")"
if [ ! -f "$WINEPREFIX/.pellatix-stamp" ]; then "$here/wine-env.sh" "$build" || exit 1; fi
if [ -z "${DISPLAY:-}" ]; then
    echo "screenshot-check: no DISPLAY; run under tools/test.sh or xvfb-run" >&2
    exit 1
fi

source "$here/program-log.sh"
log_lines_at_start=0

program_pid=
stop_program() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
    fi
    program_pid=
}
# Ends a failed attempt with its reason on stderr; returns 3 when the program died inside Wine's
# graphics modules, 1 for any other failure.
reason=
attempt_failed() {
    reason=$*
    echo "screenshot-check: $reason" >&2
    stop_program
    # A crashed program may still be writing its dump when a step gives up: the log line, written
    # first, is what counts.
    local crash
    if crash=$(wine_graphics_crash_since "$log_lines_at_start"); then
        reason="the program crashed inside Wine's graphics modules: $crash"
        echo "screenshot-check: $reason" >&2
        return 3
    fi
    return 1
}

wait_for_exit() {
    local seconds=$1
    for _ in $(seq 1 $((seconds * 10))); do
        kill -0 "$program_pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Every widget of every bar drawn on the screen; sets bad to the number of problems and
# last_bad to what they are.
probe_screenshot() {
    rm -f "$shot"
    local checks
    checks=$(timeout 30 "$PELLATIX_WINE" "$probe" widgets </dev/null 2>/dev/null | tr -d '\r' | sed 's/^/widget /')
    import -window root "$shot" || return 1
    bad=0
    if [ "$(grep -c '^widget' <<<"$checks")" -lt 10 ]; then
        bad=1
        last_bad="the bars show $(grep -c '^widget' <<<"$checks") widgets"
        return 0
    fi
    last_bad=$(python3 "$here/screen-check.py" "$shot" <<<"$checks") && return 0
    bad=$(grep -c '' <<<"$last_bad")
}

# One attempt; returns 0 when it passed, else what attempt_failed returns.
attempt() {
    log_lines_at_start=$(program_log_length)
    local started=$SECONDS

    # On one processor, like the journey (README, "The Wine version").
    $(on_one_cpu) "$PELLATIX_WINE" "$program" </dev/null >/dev/null 2>&1 &
    program_pid=$!

    geometry=$(timeout 60 "$PELLATIX_WINE" "$probe" find 40 </dev/null 2>/dev/null | tr -d '\r' | tail -n 1)
    read -r left top width height <<<"$geometry"
    [ -n "${height:-}" ] || { attempt_failed "the main window did not appear within 40 s"; return; }
    echo "main window client area: ${width}x${height} at ($left, $top), $((SECONDS - started)) s after start"
    [ "$width" -gt 100 ] && [ "$height" -gt 100 ] || { attempt_failed "the main window is too small: ${width}x${height}"; return; }

    # The first paint comes when it comes: take the whole screen again until it shows, 20 s at most.
    for _ in $(seq 1 40); do
        probe_screenshot || { attempt_failed "import could not take a screenshot"; return; }
        [ "$bad" -eq 0 ] && break
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.5
    done
    echo "screenshot: $shot, $((SECONDS - started)) s after start"
    if [ "$bad" -ne 0 ]; then
        echo "$last_bad"
        kill -0 "$program_pid" 2>/dev/null || { ended_early; return; }
        attempt_failed "$bad widgets of the bars were not drawn"
        return
    fi

    timeout 30 "$PELLATIX_WINE" "$probe" close </dev/null >/dev/null 2>&1 || {
        kill -0 "$program_pid" 2>/dev/null || { ended_early; return; }
        attempt_failed "could not post WM_CLOSE to the main window"
        return
    }
    wait_for_exit 20 || { attempt_failed "the program did not end within 20 s of WM_CLOSE"; return; }
    wait "$program_pid"
    local rc=$?
    program_pid=
    echo "the program ended with exit code $rc, $((SECONDS - started)) s after start"
    [ "$rc" -eq 0 ] && return 0
    crashed_where
}

# The program is gone before it was closed, or ended with an error: its log says whether a crash
# inside Wine's graphics modules ended it.
ended_early() {
    wait "$program_pid"
    local rc=$?
    program_pid=
    echo "the program ended by itself with exit code $rc" >&2
    crashed_where
}
crashed_where() {
    local crash
    echo "the program's last log lines:" >&2
    program_log_since "$log_lines_at_start" | tail -n 15 >&2
    crash=$(program_log_since "$log_lines_at_start" | grep -a "Unhandled exception" | tail -n 1)
    attempt_failed "the program failed${crash:+: ${crash#*] }}"
}

for try in 1 2 3; do
    attempt
    rc=$?
    [ "$rc" -eq 0 ] && { echo "screenshot-check: passed"; exit 0; }
    [ "$rc" -eq 3 ] && [ "$try" -lt 3 ] || break
    echo "screenshot-check: a Wine crash, not the program's: starting again ($((try + 1)) of 3)"
done
echo "screenshot-check: FAILED: $reason" >&2
exit 1
