#!/usr/bin/env bash
# README's test command: installs what is missing (the first time also the Wine root), builds
# the trees and runs every test once, natively and under Wine 10 from the root. Exits non-zero
# when a test fails, when a tree holds no test, or when no GoogleTest case ran.
#
# Each test executable's result is its own GoogleTest report (cmake/Testing.cmake); the closing
# lines give the CTest tests that passed and failed ("N passed, N failed"), then the number of
# GoogleTest cases that ran. Wine's Linux-side deaths after a complete, all-passed report, which
# tools/wine-run.sh accepts, are listed and counted before them.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# GoogleTest also takes its filter, sharding and repeat settings from the environment. One left
# there (a GTEST_FILTER from running one case by hand, a CI runner's sharding variables) would
# drop cases from the run unseen, as each executable's verdict reads only its own report: they
# are cleared. A partial run names CTest tests (PELLATIX_CTEST_ARGS below), never cases.
for variable in $(compgen -e | grep -E '^(GTEST_|TESTBRIDGE_)'); do
    unset "$variable"
done

bash tools/setup.sh || exit 1
bash tools/build.sh || exit 1

jobs=${PELLATIX_JOBS:-$(nproc)}
# Extra CTest arguments for a partial run while developing, e.g. PELLATIX_CTEST_ARGS="-R Foundation".
# .ci/run clears it: CI always runs everything.
read -r -a extra <<< "${PELLATIX_CTEST_ARGS:-}"
[ ${#extra[@]} -gt 0 ] && echo "test: a partial run: ctest ${extra[*]}"
log_native=build/native/ctest.log
log_win64=build/win64/ctest.log
deaths=build/win64/wine-deaths.log
# This run's reports only.
find build/native build/win64 -name '*.gtest.xml' -delete
rm -f "$deaths"

echo "== native tests"
ctest --test-dir build/native --no-tests=error --output-on-failure -j "$jobs" "${extra[@]}" 2>&1 | tee "$log_native"
native_rc=${PIPESTATUS[0]}

echo "== Windows tests under Wine"
source tools/display.sh
start_virtual_display || exit 1
trap 'bash tools/wineserver.sh -k 2>/dev/null; stop_virtual_display' EXIT
bash tools/wine-env.sh build/win64 || exit 1
eval "$(bash tools/wine-env.sh --print build/win64)"
# One server for the whole run, and Wine's own service processes started now, away from
# CTest's output pipes (a service that inherited them would keep each test "running").
bash tools/wineserver.sh -p 2>/dev/null
"$PELLATIX_WINE" wineboot </dev/null >/dev/null 2>&1
ctest --test-dir build/win64 --no-tests=error --output-on-failure -j "$jobs" "${extra[@]}" 2>&1 | tee "$log_win64"
win64_rc=${PIPESTATUS[0]}

count() { grep -Eo "$1" "$2" | grep -Eo '[0-9]+' | tail -n 1; }
passed=0 failed=0
for log in "$log_native" "$log_win64"; do
    total=$(count 'out of [0-9]+' "$log"); total=${total:-0}
    bad=$(count '[0-9]+ tests failed' "$log"); bad=${bad:-0}
    passed=$((passed + total - bad)); failed=$((failed + bad))
done
# Cases that ran, from every report this run wrote.
cases=$(find build/native build/win64 -name '*.gtest.xml' -print0 |
    xargs -0 -r grep -ho '<testcase [^>]*status="run"' | grep -vc 'result="skipped"')
died=0
[ -f "$deaths" ] && died=$(grep -c '' "$deaths")
echo
if [ "$died" -gt 0 ]; then
    cat "$deaths"
fi
echo "$died Wine deaths after a complete, all-passed report (accepted; README, \"The Wine version\")"
echo "$passed passed, $failed failed"
echo "$cases test cases ran"
if [ "$native_rc" -ne 0 ] || [ "$win64_rc" -ne 0 ] || [ "$passed" -eq 0 ] || [ "$cases" -eq 0 ]; then exit 1; fi
