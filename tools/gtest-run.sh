#!/usr/bin/env bash
# Runs one native test executable once and judges it by its own GoogleTest report, as
# tools/wine-run.sh does under Wine (tools/gtest-verdict.py); a native crash always fails.
#
#   gtest-run.sh <program> [args...]   (the args hold --gtest_output=xml:<file>)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
report=
for arg in "$@"; do
    case $arg in --gtest_output=xml:*) report=${arg#--gtest_output=xml:} ;; esac
done
[ -n "$report" ] || { echo "gtest-run: no --gtest_output=xml:<file> among the arguments" >&2; exit 1; }
rm -f "$report"
"$@"
rc=$?
exec python3 "$here/gtest-verdict.py" "$report" "$rc" "$(basename "$1")"
