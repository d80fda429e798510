#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time over a scratch copy of its seed corpus.
#   run-fuzzer.sh <fuzzer> <seed-dir> <work-dir> <seconds>
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
if [ -d "$seeds" ]; then cp -r "$seeds"/. "$work/corpus/"; fi
cd "$work"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" 2>"$work/fuzz.log" || {
    tail -n 60 "$work/fuzz.log"
    echo "fuzzer found a fault; the reproducer is in $work/artifacts" >&2
    exit 1
}
grep -E 'stat::number_of_executed_runs|Done' "$work/fuzz.log" | tail -n 2
