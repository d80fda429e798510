#!/usr/bin/env bash
# Runs one Windows program in the build tree's prefix with Wine 10 from the Wine root, once,
# under a timeout. Used as CMake's cross-compiling emulator:
#
#   wine-run.sh <build-dir> <program> [args...]
#
# A test executable is given --gtest_output=xml:<file> (cmake/Testing.cmake): its result is
# that report, read by tools/gtest-verdict.py, never a second run's. Wine's own death on the
# Linux side after a complete, all-passed report is accepted visibly and counted (README, "The
# Wine version"); any other death fails.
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

# The report's place, relative to the current folder as the program sees it.
report=
for arg in "$@"; do
    case $arg in --gtest_output=xml:*) report=${arg#--gtest_output=xml:} ;; esac
done
[ -n "$report" ] && rm -f "$report"

"$here/in-root.sh" timeout -k 10 "${PELLATIX_TEST_TIMEOUT:-300}" "$WINELOADER" "$@"
rc=$?
[ "$rc" -eq 124 ] && echo "wine-run: $(basename "$1") did not end within ${PELLATIX_TEST_TIMEOUT:-300} s" >&2
[ -n "$report" ] || exit $rc
exec python3 "$here/gtest-verdict.py" "$report" "$rc" "$(basename "$1")" --wine-deaths "$build/wine-deaths.log"
