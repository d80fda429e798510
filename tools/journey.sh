#!/usr/bin/env bash
# The user's journey through Pellatix Pro, driven from outside as a teacher would: start in
# the live mode on the virtual camera, draw a stroke with the pen over the picture, take a
# snapshot; switch to the drawing board, choose the white page, draw, snapshot; switch to
# playback, open a recording, snapshot; back to live; close the window. Every snapshot file is
# checked by its pixels, and so is the screen at each step: every bar's widgets drawn and the
# picture in the work area. The screenshots stay in <build-dir>/journey (the whole screen and
# the main window). The program runs on all processors and must end cleanly.
#
# Wine's own AVI splitter decodes MJPG video itself, so the playback graph (which takes the MJPG
# frames undecoded) cannot be built with it: for the playback step the journey puts the test
# filters' AVI splitter under the system splitter's class in this prefix, and Wine's back at
# the end.
#
#   tools/journey.sh <build-dir> [--watch]
#
# On the test display by default (DISPLAY set, as tools/test.sh does); with --watch on your
# display (or Xvfb when there is none) with pauses, for a person to follow. Needs the build
# tree's PellatixPro.exe, JourneyDriver.exe and the test filters, and ImageMagick.
#
# Any failure is final: the program is never started again. The driver and the screen check
# say "not yet" with an exit code of their own (10), and only that is asked again: any other
# failure of theirs (an error, a crash, a hang) fails the step with their messages. When the
# journey failed, the program's log lines, its crash dump and a backtrace (where Wine's debugger
# can read the dump) are kept in <build-dir>/journey/failure/ and the crash line is printed.
#
# The journey is a list of step functions, run in order at the end of this file.
set -uo pipefail
build=$(cd "${1:?usage: journey.sh <build-dir> [--watch]}" && pwd)
watch=0
[ "${2:-}" = "--watch" ] && watch=1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

program=$build/app/PellatixPro.exe
driver=$build/tests/app/JourneyDriver.exe
filters=$build/tests/support/PellatixTestFilters.dll
out=$build/journey
for f in "$program" "$driver" "$filters"; do
    [ -f "$f" ] || { echo "journey: missing $f" >&2; exit 1; }
done

if [ $watch -eq 1 ]; then
    source "$here/display.sh"
    start_virtual_display || exit 1
fi
[ -n "${DISPLAY:-}" ] || { echo "journey: no DISPLAY; run under tools/test.sh or with --watch" >&2; exit 1; }
eval "$("$here/wine-env.sh" --print "$build")"
if [ ! -f "$WINEPREFIX/.pellatix-stamp" ]; then "$here/wine-env.sh" "$build" || exit 1; fi
source "$here/program-log.sh"
log_lines_at_start=$(program_log_length)

winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
pause() { [ $watch -eq 1 ] && sleep "${1:-2}"; return 0; }

rm -rf "$out"
mkdir -p "$out/snapshots"
program_pid=
key='HKCU\Software\Pellatix Pro'
splitter_key='HKLM\Software\Classes\CLSID\{1B544C20-FD0B-11CE-8C63-00AA0044B51E}\InprocServer32'

finish() {
    local rc=$1
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
    fi
    # The virtual camera is registered, and the settings are changed, for the journey only.
    "$PELLATIX_WINE" regsvr32 /s /u "$(winpath "$filters")" >/dev/null 2>&1
    "$PELLATIX_WINE" reg delete "$key" /f >/dev/null 2>&1
    [ -f "$out/settings-before.reg" ] && "$PELLATIX_WINE" reg import "$(winpath "$out/settings-before.reg")" >/dev/null 2>&1
    [ -f "$out/splitter-before.reg" ] && "$PELLATIX_WINE" reg import "$(winpath "$out/splitter-before.reg")" >/dev/null 2>&1
    [ $watch -eq 1 ] && stop_virtual_display
    exit "$rc"
}
fail() {
    echo "journey: FAILED: $*" >&2
    keep_crash_evidence "$log_lines_at_start" "$out/failure" "$program_pid"
    echo "journey: the program's last log lines:" >&2
    tail -n 15 "$out/failure/program-log.txt" >&2
    finish 1
}
step() { echo "== $*"; }

# The screen as the user sees it at a step: each of the five bars shows the widgets of the mode
# (tools/screen-check.py), every one drawn with its picture (its icon, not only its face), and
# the picture in the work area shows the given colours.
#   seen <name> <mode> <aspect> ["<fx> <fy> <r> <g> <b> <what>" ...]
# fx and fy are fractions of the picture, which is letterboxed at <aspect> (width/height) in the
# work area. The whole screen is kept as <name>.png and the main window's client area as
# <name>-window.png. Painting comes when it comes: the screen is read again for 10 s at most.
seen() {
    local name=$1 mode=$2 aspect=$3
    shift 3
    local problems checks rc left top width height
    for _ in $(seq 1 20); do
        # A bar the driver does not find is named in its lines, and screen-check reports it.
        drive widgets || :
        checks=$driven$'\n'
        # Each point's screen position, then its colour and what it shows.
        picture_points "$aspect" "$@"
        checks+=$(paste -d ' ' <(echo "$points") <(printf '%s\n' "$@" |
            awk '{fx = $1; fy = $2; $1 = $2 = ""; sub(/^ +/, ""); print $0, "at", fx, fy}') | sed 's/^/pixel /')$'\n'
        import -window root "$out/$name.png" 2>/dev/null || fail "no screenshot for $name"
        problems=$(python3 "$here/screen-check.py" "$out/$name.png" "$mode" <<<"$checks" 2>&1)
        rc=$?
        [ $rc -eq 0 ] && break
        [ $rc -eq $not_yet ] ||
            fail "screen-check ended with exit code $rc on $out/$name.png:"$'\n'"$problems"
        sleep 0.5
    done
    [ $rc -eq 0 ] || fail "the screen at \"$name\" ($out/$name.png):"$'\n'"$problems"
    drive find 5 || fail "no main window at \"$name\""
    read -r left top width height <<<"$driven"
    convert "$out/$name.png" -crop "${width}x${height}+${left}+${top}" +repage "$out/$name-window.png"
}

# The settings a teacher would have made: the snapshot folder, a thick black pen.
"$PELLATIX_WINE" reg export "$key" "$(winpath "$out/settings-before.reg")" /y >/dev/null 2>&1 || rm -f "$out/settings-before.reg"
"$PELLATIX_WINE" reg delete "$key" /f >/dev/null 2>&1
"$PELLATIX_WINE" reg add "$key" /v RecordPath /d "$(winpath "$out/snapshots")" /f >/dev/null 2>&1 || fail "reg add"
"$PELLATIX_WINE" reg add "$key" /v LineColor /t REG_DWORD /d 255 /f >/dev/null 2>&1
"$PELLATIX_WINE" reg add "$key" /v StrokeWidth /t REG_DWORD /d 24 /f >/dev/null 2>&1
# Test-only camera and MJPG decoder (tests/support), registered in this prefix for the journey.
"$PELLATIX_WINE" regsvr32 /s "$(winpath "$filters")" >/dev/null 2>&1 || fail "the virtual camera could not be registered"

# The exit code of the driver and of screen-check for "not there (yet)".
not_yet=10
# Runs the driver (tests/app/journey/JourneyDriver.cpp) and sets $driven to what it printed.
# Returns 0 when it did it and 1 when what it looks or waits for is not on the screen (yet),
# which the caller asks again or fails on. Any other end of the driver (an error, a crash, a
# hang) fails the journey with what it said: so it runs in the journey's own shell, never in a
# subshell ($(drive ...)), where the failure would end only the subshell.
drive() {
    timeout 60 "$PELLATIX_WINE" "$driver" "$@" </dev/null >"$out/driver-output.txt" 2>"$out/driver-errors.txt"
    local rc=$?
    driven=$(tr -d '\r' <"$out/driver-output.txt")
    [ $rc -eq 0 ] && return 0
    [ $rc -eq $not_yet ] && return 1
    local why="exit code $rc"
    [ $rc -eq 124 ] && why="no end within 60 s"
    fail "JourneyDriver $* failed ($why):"$'\n'"$(driver_said)"
}
# What the driver's last run wrote on stderr.
driver_said() { tr -d '\r' <"$out/driver-errors.txt" | tail -n 20; }

# The centre of a bar's n-th widget, clicked.
press() {
    local found=0 x y
    for _ in $(seq 1 60); do
        drive locate "$1" "$2" && found=1 && break
        sleep 1
    done
    [ $found -eq 1 ] || fail "no widget $2 on the $1 bar"
    read -r x y <<<"$driven"
    drive click "$x" "$y"
    pause 1
}

# Presses the top bar's n-th mode button and waits (10 s at most) until the bottom and left
# bars show the widgets of the new mode $2 (tools/screen-check.py), as a teacher waits to see
# the mode change; fails when they do not.
switch_mode() {
    local bottom left want_bottom want_left
    want_bottom=$(python3 "$here/screen-check.py" --count "$2" bottom) || fail "screen-check --count failed"
    want_left=$(python3 "$here/screen-check.py" --count "$2" left) || fail "screen-check --count failed"
    press top "$1"
    for _ in $(seq 1 20); do
        bottom= left=
        drive count bottom && bottom=$driven
        drive count left && left=$driven
        [ "$bottom" = "$want_bottom" ] && [ "$left" = "$want_left" ] && return 0
        sleep 0.5
    done
    fail "the mode did not change to $2: the bottom bar shows ${bottom:-no} widgets (the $2 mode shows" \
        "$want_bottom), the left bar ${left:-no} ($want_left)"
}

# A horizontal stroke across the picture at a quarter of its height, from 20 % to 80 % of its
# width. The picture of aspect $1 (width/height) is letterboxed in the work area.
stroke() {
    picture_points "$1" "0.2 0.25" "0.8 0.25"
    drive drag $points
    pause 1
}

# Sets $points to the screen points ("x y", one per line) at fractions "fx fy" of the picture,
# which is letterboxed at aspect $1 (width/height) in the work area. Fails when there is no work
# area.
picture_points() {
    local aspect=$1
    shift
    drive area preview || fail "no work area"
    points=$(python3 - "$aspect" $driven "$@" <<'PY'
import sys
aspect = eval(sys.argv[1])
left, top, w, h = (int(v) for v in sys.argv[2:6])
pw, ph = (h * aspect, h) if w / h > aspect else (w, w / aspect)
for point in sys.argv[6:]:
    fx, fy = (float(v) for v in point.split()[:2])
    print(int(left + (w - pw) / 2 + fx * pw), int(top + (h - ph) / 2 + fy * ph))
PY
) || fail "the points of the picture in the work area ($driven) could not be worked out"
}

# Presses the snapshot button, waits for the next snapshot file and sets $file to its path.
# Runs in the journey's own shell (not in a subshell), so that a failure ends the journey.
snapshot() {
    local before after
    before=$(ls "$out/snapshots" | grep -c '\.jpg$')
    press left 3
    for _ in $(seq 1 100); do
        after=$(ls "$out/snapshots" | grep -c '\.jpg$')
        [ "$after" -gt "$before" ] && break
        sleep 0.1
    done
    [ "$after" -gt "$before" ] || fail "no snapshot file appeared in $out/snapshots"
    # Files are named by the second: the newest by time.
    file=$(ls -t "$out/snapshots"/*.jpg | head -n 1)
}

# Checks one pixel of an image (at fractions of its size) against a colour within a tolerance.
expect_pixel() {
    local file=$1 fx=$2 fy=$3 want=$4 what=$5
    local got
    got=$(convert "$file" -format "%[fx:int(255*p{int(w*$fx),int(h*$fy)}.r)] %[fx:int(255*p{int(w*$fx),int(h*$fy)}.g)] %[fx:int(255*p{int(w*$fx),int(h*$fy)}.b)]" info:)
    read -r r g b <<<"$got"
    read -r wr wg wb <<<"$want"
    for pair in "$r $wr" "$g $wg" "$b $wb"; do
        read -r v w <<<"$pair"
        if [ $((v > w ? v - w : w - v)) -gt 60 ]; then
            fail "$what: $(basename "$file") at ($fx, $fy) is ($got), expected ($want)"
        fi
    done
}

# ---- The steps, run in order by the list at the end ----

step_start_in_live_mode() {
    step "start in the live mode on the virtual camera"
    "$PELLATIX_WINE" "$program" </dev/null >"$out/program.log" 2>&1 &
    program_pid=$!
    # A teacher presses the snapshot button once the live picture shows in the work area; that
    # one press must save it.
    drive firstsnapshot 45 "$(winpath "$out/snapshots")" || fail "$(driver_said)"
    local left top width height picture_ms snapshot_ms live
    read -r left top width height picture_ms snapshot_ms <<<"$driven"
    echo "main window: $left $top $width $height"
    echo "live picture on the screen $picture_ms ms and its first snapshot saved $snapshot_ms ms after the main" \
        "window was found"
    live=$(ls -t "$out/snapshots"/*.jpg | head -n 1)
    echo "first snapshot: $live"
    expect_pixel "$live" 0.10 0.10 "255 0 0" "the live camera picture (red quadrant)"
    expect_pixel "$live" 0.90 0.10 "0 255 0" "the live camera picture (green quadrant)"
    seen 1-live live 16/9 "0.25 0.4 255 0 0 red quadrant" "0.75 0.4 0 255 0 green quadrant" \
        "0.25 0.75 0 0 255 blue quadrant" "0.75 0.75 255 255 255 white quadrant"
}

# The virtual camera streams 1280 x 720 (16:9); the drawing board's page is 1920 x 1080.
step_pen_over_the_camera_picture() {
    step "draw a stroke with the pen over the camera picture"
    press right 0
    stroke 16/9
    seen 2-live-stroke live 16/9 "0.35 0.25 0 0 0 the stroke over the red quadrant" \
        "0.65 0.25 0 0 0 the stroke over the green quadrant" "0.25 0.4 255 0 0 red quadrant under the stroke"
    step "snapshot of the live picture"
    snapshot
    echo "snapshot: $file"
    expect_pixel "$file" 0.10 0.10 "255 0 0" "camera picture (red quadrant)"
    expect_pixel "$file" 0.90 0.90 "255 255 255" "camera picture (white quadrant)"
    expect_pixel "$file" 0.10 0.90 "0 0 255" "camera picture (blue quadrant)"
    expect_pixel "$file" 0.35 0.25 "0 0 0" "the stroke over the red quadrant"
    expect_pixel "$file" 0.65 0.25 "0 0 0" "the stroke over the green quadrant"
    seen 3-live-snapshot live 16/9 "0.35 0.25 0 0 0 the stroke over the red quadrant"
}

step_drawing_board() {
    step "switch to the drawing board and draw on a white page"
    switch_mode 2 drawing
    press bottom 2
    stroke 16/9
    seen 4-drawing-stroke drawing 16/9 "0.1 0.1 255 255 255 white page" "0.9 0.9 255 255 255 white page" \
        "0.35 0.25 0 0 0 the stroke on the page" "0.65 0.25 0 0 0 the stroke on the page"
    step "snapshot of the drawing board"
    snapshot
    echo "snapshot: $file"
    expect_pixel "$file" 0.10 0.10 "255 255 255" "white page"
    expect_pixel "$file" 0.90 0.90 "255 255 255" "white page"
    expect_pixel "$file" 0.35 0.25 "0 0 0" "the stroke on the page"
    expect_pixel "$file" 0.65 0.25 "0 0 0" "the stroke on the page"
    seen 5-drawing-snapshot drawing 16/9 "0.35 0.25 0 0 0 the stroke on the page"
}

step_playback() {
    step "switch to playback and open a recording"
    local recording=$out/lesson.avi
    drive makeavi "$(winpath "$build/tests/support/camera/solid-magenta-640x480.jpg")" 640 480 50 \
        "$(winpath "$recording")" || fail "the recording for the playback step could not be written"
    "$PELLATIX_WINE" reg export "$splitter_key" "$(winpath "$out/splitter-before.reg")" /y >/dev/null 2>&1 ||
        fail "Wine's AVI splitter registration could not be saved"
    "$PELLATIX_WINE" reg add "$splitter_key" /ve /d "$(winpath "$filters")" /f >/dev/null 2>&1 ||
        fail "the test AVI splitter could not be put in place"
    switch_mode 1 playback
    press bottom 0
    drive openfile 30 "$(winpath "$recording")" || fail "no file dialog took the recording"
    # Under Wine the bar buttons the file dialog covered stay black when it closes: Wine sends
    # them no paint (README, "The Wine version"). Windows keeps every window's picture; here the
    # window is asked to paint again from outside, as an uncovered window would be.
    drive repaint || fail "no main window to repaint"
    sleep 3
    seen 6-playback playback-open 4/3 "0.5 0.5 255 0 255 the recording's picture (magenta)" \
        "0.1 0.9 255 0 255 the recording's picture (magenta)"
    snapshot
    echo "snapshot: $file"
    expect_pixel "$file" 0.50 0.50 "255 0 255" "the recording's picture (magenta)"
    expect_pixel "$file" 0.10 0.90 "255 0 255" "the recording's picture (magenta)"
}

step_back_to_live_mode() {
    step "back to the live mode"
    switch_mode 0 live
    sleep 3
    seen 7-live-again live 16/9 "0.25 0.75 0 0 255 blue quadrant" "0.75 0.75 255 255 255 white quadrant"
    snapshot
    echo "snapshot: $file"
    expect_pixel "$file" 0.10 0.90 "0 0 255" "camera picture again (blue quadrant)"
    expect_pixel "$file" 0.90 0.90 "255 255 255" "camera picture again (white quadrant)"
    expect_pixel "$file" 0.90 0.60 "255 255 255" "camera picture again (white quadrant)"
}

# A file now stands where the record folder was (a stick pulled out and another one in its
# place), so the folder cannot be made again. Record answers with a message box naming the
# folder; then the settings button opens the settings, where another folder would be chosen.
step_record_into_a_missing_folder() {
    local folder=$out/snapshots moved=$out/snapshots-moved told
    step "record into a record folder that is gone"
    mv "$folder" "$moved" && echo "not a folder" >"$folder" || fail "the record folder could not be moved away"
    press bottom 1
    drive dialog 20 1 || fail "no message box after Record with the record folder gone"
    told=$driven
    echo "told: $(tr '\n' ' ' <<<"$told")"
    grep -qiF "$(winpath "$folder")" <<<"$told" || fail "the message box does not name the record folder: $told"
    press bottom 0
    drive dialog 20 2 || fail "Settings did not open after the failed recording"
    told=$driven
    [ "$(head -n 1 <<<"$told")" = "Setting" ] || fail "the settings button opened \"$(head -n 1 <<<"$told")\""
    rm -f "$folder" && mv "$moved" "$folder" || fail "the record folder could not be put back"
    # The uncovered buttons are painted again from outside, as after the file dialog.
    drive repaint || fail "no main window to repaint"
    sleep 1
    seen 8-record-folder-gone live 16/9 "0.25 0.75 0 0 255 blue quadrant"
}

step_close_the_window() {
    step "close the window"
    drive close || fail "no main window to close"
    await_program_end "$program_pid" "$log_lines_at_start" || fail "$end_problem"
    program_pid=
    if pgrep -f "$program" >/dev/null; then fail "a PellatixPro process of this build is still running"; fi
}

steps=(
    step_start_in_live_mode
    step_pen_over_the_camera_picture
    step_drawing_board
    step_playback
    step_back_to_live_mode
    step_record_into_a_missing_folder
    step_close_the_window
)
for run_step in "${steps[@]}"; do
    "$run_step"
done
echo "journey: passed; the program ended cleanly"
finish 0
