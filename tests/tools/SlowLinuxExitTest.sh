#!/usr/bin/env bash
# A test executable whose Linux-side exit is slow still ends with its own result.
#
# Under Wine, a Windows process that has ended goes on through the Linux-side exit of the
# libraries Wine loaded for it, and Wine's server kills it (SIGKILL) when that takes over half a
# second. On a loaded machine a test run whose every case passed ended so. Here the exits of the
# test executable's process and of the few processes that start it are each held back one and
# a half seconds (strace delays each exit_group), and the executable must still end with its own
# result, which its report confirms.
#
#   SlowLinuxExitTest.sh <build-dir> <test executable>
set -uo pipefail
build=${1:?usage: SlowLinuxExitTest.sh <build-dir> <test executable>}
exe=${2:?usage: SlowLinuxExitTest.sh <build-dir> <test executable>}
tools=$(cd "$(dirname "$0")/../../tools" && pwd)
eval "$("$tools/wine-env.sh" --print "$build")"
name=$(basename "$exe" .exe)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Only the program and the sandbox that starts it are traced (the wrapper's own helper processes
# would each add the delay). -D: the command stays this shell's child, so its end is not held
# up by processes Wine started that outlive it.
strace -D -f -qq -o /dev/null -e trace=exit_group -e inject=exit_group:delay_enter=1500000 \
    "$tools/in-root.sh" "$WINELOADER" "$exe" --gtest_color=no "--gtest_output=xml:$name.gtest.xml" >"$work/out" 2>&1
rc=$?
tail -n 3 "$work/out"
if [ "$rc" -ne 0 ]; then
    echo "FAILED: with its Linux-side exit held back, $name ended with exit code $rc"
    exit 1
fi
python3 "$tools/gtest-verdict.py" "$name.gtest.xml" "$rc" "$name.exe" || exit 1
echo "passed: $name ended with its own result although its Linux-side exit took over 1.5 s"
