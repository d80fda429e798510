#!/usr/bin/env bash
# Starts the program under the current X display, waits for its main window, saves a
# screenshot of the whole screen, checks that the window is there (its client area shows the
# window background) and closes it as a user would (WM_CLOSE); the program must then end on
# its own with exit code 0.
#
#   tools/screenshot-check.sh <build-dir> <PellatixPro.exe> <ProgramWindowProbe.exe> <out.png>
set -uo pipefail
build=${1:?usage: screenshot-check.sh <build-dir> <program> <probe> <out.png>}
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

fail() {
    echo "screenshot-check: $*" >&2
    if [ -n "${program_pid:-}" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
    fi
    exit 1
}

"$PELLATIX_WINE" "$program" </dev/null >/dev/null 2>&1 &
program_pid=$!

geometry=$(timeout 60 "$PELLATIX_WINE" "$probe" find 40 </dev/null 2>/dev/null | tr -d '\r' | tail -n 1)
read -r left top width height <<<"$geometry"
[ -n "${height:-}" ] || fail "the main window did not appear within 40 s"
echo "main window client area: ${width}x${height} at ($left, $top)"
[ "$width" -gt 100 ] && [ "$height" -gt 100 ] || fail "the main window is too small: ${width}x${height}"

# Probe points inside the client area must show the window background, RGB(235, 235, 235).
# The first paint comes when it comes: take the whole screen again until it shows, for 20 s at most.
probe_screenshot() {
    rm -f "$shot"
    import -window root "$shot" || fail "import could not take a screenshot"
    bad=0
    for fx in 1 2 3; do
        for fy in 1 2 3; do
            x=$((left + width * fx / 4))
            y=$((top + height * fy / 4))
            pixel=$(convert "$shot" -format "%[fx:int(255*p{$x,$y}.r)] %[fx:int(255*p{$x,$y}.g)] %[fx:int(255*p{$x,$y}.b)]" info:)
            read -r r g b <<<"$pixel"
            for v in "$r" "$g" "$b"; do
                if [ "$v" -lt 225 ] || [ "$v" -gt 245 ]; then bad=$((bad + 1)); last_bad="probe ($x, $y): $pixel"; break; fi
            done
        done
    done
}
for _ in $(seq 1 40); do
    probe_screenshot
    [ "$bad" -eq 0 ] && break
    sleep 0.5
done
echo "screenshot: $shot"
[ "$bad" -eq 0 ] || echo "$last_bad"
[ "$bad" -eq 0 ] || fail "$bad probe points do not show the main window's background"

timeout 30 "$PELLATIX_WINE" "$probe" close </dev/null >/dev/null 2>&1 || fail "could not post WM_CLOSE to the main window"
for _ in $(seq 1 200); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end within 20 s of WM_CLOSE"
wait "$program_pid"
rc=$?
program_pid=
[ "$rc" -eq 0 ] || fail "the program ended with exit code $rc"
echo "the program ended with exit code 0"
