#!/usr/bin/env bash
# README's test command: installs what is missing (the first time also the Wine root), builds
# the trees and runs every test, natively and under Wine 10 from the root. Exits non-zero when
# a test fails or none ran.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash tools/setup.sh || exit 1
bash tools/build.sh || exit 1

jobs=${PELLATIX_JOBS:-$(nproc)}
# Extra CTest arguments for a partial run while developing, e.g. PELLATIX_CTEST_ARGS="-R Foundation".
read -r -a extra <<< "${PELLATIX_CTEST_ARGS:-}"
log_native=build/native/ctest.log
log_win64=build/win64/ctest.log

echo "== native tests"
ctest --test-dir build/native --output-on-failure -j "$jobs" "${extra[@]}" 2>&1 | tee "$log_native"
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
ctest --test-dir build/win64 --output-on-failure -j "$jobs" "${extra[@]}" 2>&1 | tee "$log_win64"
win64_rc=${PIPESTATUS[0]}

count() { grep -Eo "$1" "$2" | grep -Eo '[0-9]+' | tail -n 1; }
passed=0 failed=0
for log in "$log_native" "$log_win64"; do
    total=$(count 'out of [0-9]+' "$log"); total=${total:-0}
    bad=$(count '[0-9]+ tests failed' "$log"); bad=${bad:-0}
    passed=$((passed + total - bad)); failed=$((failed + bad))
done
echo
echo "$passed passed, $failed failed"
if [ "$native_rc" -ne 0 ] || [ "$win64_rc" -ne 0 ] || [ "$passed" -eq 0 ]; then exit 1; fi
