#!/usr/bin/env bash
# The live frame path's cost, measured under Wine on a virtual display: builds the 64-bit
# benchmark program and runs it. It prints ms per frame of the live engine's path and of a bare
# Direct2D upload-and-draw of the same 1080p frames, and last "live path ratio R".
#     bash tools/bench-live.sh [frames per round]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ ! -f build/win64/build.ninja ]; then
    bash tools/build.sh || exit 1
fi
cmake --build build/win64 --target LiveFrameBenchmark -j "${PELLATIX_JOBS:-$(nproc)}" >/dev/null || exit 1
source tools/display.sh
start_virtual_display || exit 1
trap 'bash tools/wineserver.sh -k 2>/dev/null; stop_virtual_display' EXIT
bash tools/wine-env.sh build/win64 >/dev/null || exit 1
eval "$(bash tools/wine-env.sh --print build/win64)"
cd build/win64/benchmarks
timeout -k 10 600 "$PELLATIX_WINE" LiveFrameBenchmark.exe "$@" 2>/dev/null | tr -d '\r'
