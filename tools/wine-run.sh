#!/usr/bin/env bash
# Runs one Windows program in the build tree's prefix with Wine 10 from the Wine root, under a
# timeout.
# Used as CMake's cross-compiling emulator:  wine-run.sh <build-dir> <program> [args...]
set -uo pipefail
build=${1:?usage: wine-run.sh <build-dir> <program> [args...]}
shift
here=$(cd "$(dirname "$0")" && pwd)
eval "$("$here/wine-env.sh" --print "$build")"
if [ ! -f "$WINEPREFIX/.pellatix-stamp" ]; then
    "$here/wine-env.sh" "$build" || exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "wine-run: no DISPLAY; start one (tools/test.sh does) or use xvfb-run" >&2
    exit 1
fi
limit=${PELLATIX_TEST_TIMEOUT:-300}
exec "$here/in-root.sh" timeout -k 10 "$limit" "$WINELOADER" "$@"
