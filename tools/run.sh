#!/usr/bin/env bash
# README's run command: installs what is missing, builds, and starts the program under Wine
# until it is closed. With no display it runs on Xvfb and saves a screenshot every few
# seconds to build/win64/screenshot.png.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh || exit 1
bash tools/build.sh || exit 1

program=build/win64/app/PellatixPro.exe
if [ ! -f "$program" ]; then
    echo "Built. The program's main window does not exist yet, so there is nothing to start."
    exit 0
fi

source tools/display.sh
headless=0
[ -z "${DISPLAY:-}" ] && headless=1
start_virtual_display || exit 1
bash tools/wine-env.sh build/win64 || exit 1
eval "$(bash tools/wine-env.sh --print build/win64)"

# Test-only: Wine has no camera and no MJPEG decompressor. A virtual camera and an MJPG decoder
# stand-in (tests/support, never shipped) are registered in this prefix only, so the live mode
# shows a picture.
filters=build/win64/tests/support/PellatixTestFilters.dll
if [ -f "$filters" ]; then
    "$PELLATIX_WINE" regsvr32 /s "Z:$(echo "$root/$filters" | tr / '\\')" >/dev/null 2>&1 ||
        echo "note: the virtual camera could not be registered; the live mode will find no camera" >&2
fi

shot=$root/build/win64/screenshot.png
if [ $headless -eq 1 ]; then
    echo "No display: running on Xvfb $DISPLAY; a screenshot is saved every 5 s to $shot"
    ( while sleep 5; do import -window root "$shot.tmp.png" 2>/dev/null && mv -f "$shot.tmp.png" "$shot"; done ) &
    shooter=$!
fi
"$PELLATIX_WINE" "$program"
rc=$?
[ $headless -eq 1 ] && kill "$shooter" 2>/dev/null
bash tools/wineserver.sh -k 2>/dev/null
stop_virtual_display
exit $rc
