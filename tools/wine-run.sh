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
run() { "$here/in-root.sh" timeout -k 10 "$limit" "$WINELOADER" "$@"; }
run "$@"
rc=$?
# A fault in the Windows program is a Windows exception, which ends it with its code (0xC0000005
# gives 5). Killed by SIGSEGV or SIGBUS instead, Wine itself died on the Linux side: Wine 10 with
# Mesa's software OpenGL now and then does so while a process ends, after its last test
# (README, "The Wine version"). That run says nothing of the program: it runs once more.
case $rc in
139 | 135)
    echo "wine-run: Wine died of signal $((rc - 128)) on the Linux side (exit code $rc); running $(basename "$1") once more" >&2
    run "$@"
    rc=$?
    ;;
esac
exit $rc
