#!/usr/bin/env bash
# Configures and builds three trees:
#   build/win32   the deliverables for 32-bit Windows (no tests: this machine cannot run them);
#   build/win64   the same sources with every test, for 64-bit Windows, run under wine64;
#   build/native  platform-free code, its tests, fuzzers and benchmarks (host clang).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${PELLATIX_JOBS:-$(nproc)}
type=${PELLATIX_BUILD_TYPE:-RelWithDebInfo}

if [ ! -f "$root/build/win32/build.ninja" ]; then
    cmake -S "$root" -B "$root/build/win32" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
fi
if [ ! -f "$root/build/win64/build.ninja" ]; then
    cmake -S "$root" -B "$root/build/win64" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" >/dev/null
fi
if [ ! -f "$root/build/native/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build/native" -G Ninja \
        -DCMAKE_BUILD_TYPE="$type" >/dev/null
fi
cmake --build "$root/build/win32" -j "$jobs"
cmake --build "$root/build/win64" -j "$jobs"
cmake --build "$root/build/native" -j "$jobs"
