#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: packages already present are skipped quickly.
set -euo pipefail

packages=(
    # cross toolchain and build
    mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix cmake ninja-build
    # googletest sources for the target build; google benchmark and libjpeg for the native build
    googletest libgtest-dev libbenchmark-dev libjpeg62-turbo-dev
    # fuzzing and sanitizers
    clang-14 libclang-rt-14-dev
    # Wine and a virtual display. The tests run a 64-bit build under wine64: the kernel of
    # these machines cannot execute 32-bit code, so 32-bit Wine does not start here.
    wine wine64 xvfb xauth x11-utils imagemagick
    # renders the drawn icons and pictures (tools/render-art.sh)
    librsvg2-bin
    libgl1-mesa-dri libglx-mesa0
    gstreamer1.0-plugins-good gstreamer1.0-plugins-base
    # fonts for DirectWrite under Wine
    fonts-wine fonts-dejavu-core fonts-liberation fonts-crosextra-carlito
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
