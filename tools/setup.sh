#!/usr/bin/env bash
# Installs everything the project needs to build, run and test. Idempotent: a second run that
# finds everything in place returns at once.
#
#   On this Debian 12 machine: the cross and native toolchains, a virtual display and the two
#   tools that make and enter the Wine root (mmdebstrap, bubblewrap).
#   In the Wine root: a Debian 13 tree holding Wine 10 (64-bit), the Mesa software OpenGL
#   driver, fonts and the GStreamer plugins, made once outside any work tree (so no clean-up of
#   a tree reaches it) and entered per command by tools/in-root.sh. Debian 12's Wine 8 never
#   shows what Direct2D draws into a child window; Wine 10 does, and every window of this
#   program is one.
#
#   tools/setup.sh          install what is missing
#   tools/setup.sh --root   print the root's path (the root for this package list), nothing else
set -euo pipefail

packages=(
    # cross toolchain and build
    mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix cmake ninja-build
    # googletest sources for the target build; google benchmark and libjpeg for the native build
    googletest libgtest-dev libbenchmark-dev libjpeg62-turbo-dev
    # fuzzing and sanitizers
    clang-14 libclang-rt-14-dev
    # a virtual display, screenshots, test fixtures
    xvfb xauth x11-utils imagemagick python3
    # renders the drawn icons and pictures (tools/render-art.sh)
    librsvg2-bin fonts-dejavu-core
    # make and enter the Wine root
    mmdebstrap bubblewrap
    # holds a test executable's Linux-side exit back (tests/tools/SlowLinuxExitTest.sh)
    strace
)

# The Wine root. The tests run a 64-bit build under wine64: the kernel of these machines cannot
# execute 32-bit code, so 32-bit Wine does not start here.
root_suite=trixie
root_packages=(
    wine wine64 libwine
    # Direct2D under Wine draws through OpenGL: Mesa's software driver
    libgl1-mesa-dri libglx-mesa0
    # the AVI splitter, the colour converter and the video processor are built on GStreamer
    gstreamer1.0-plugins-good gstreamer1.0-plugins-base
    # fonts for DirectWrite: Tahoma as the last resort, metric-compatible Arial and Calibri
    fonts-wine fonts-dejavu-core fonts-liberation fonts-crosextra-carlito
    # xdpyinfo, for scripts that run inside the root
    x11-utils
)
# Changing how the root is made: raise this, so every machine makes it anew.
root_recipe=1

root_base=${PELLATIX_ROOT_BASE:-/var/lib/pellatix}
root_key=$(printf '%s\n' "$root_recipe" "$root_suite" "${root_packages[@]}" | sort | sha1sum | cut -c1-12)
root_dir="$root_base/wine10-$root_key"
root_stamp="$root_dir/.pellatix-root-complete"

if [ "${1:-}" = "--root" ]; then
    echo "$root_dir"
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ -f "$root_stamp" ]; then exit 0; fi

# Debian's mirror as this machine's own apt sources name it.
mirror=$(grep -hoE '^(URIs:|deb)[[:space:]]+https?://[^[:space:]]+/debian/?([[:space:]]|$)' \
    /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null |
    grep -oE 'https?://[^[:space:]]+' | head -n 1 || true)
mirror=${mirror:-http://deb.debian.org/debian}

# Several work trees on one machine may run this at once: one makes the root, the others wait
# for it. The root is made under a temporary name and renamed only when complete, so a broken
# run leaves nothing that looks usable.
if [ ! -w "$root_base/setup.lock" ]; then
    "${sudo_cmd[@]}" mkdir -p "$root_base"
    "${sudo_cmd[@]}" touch "$root_base/setup.lock"
    "${sudo_cmd[@]}" chmod a+rw "$root_base/setup.lock"
fi
exec {lock}>>"$root_base/setup.lock"
flock "$lock"
if [ -f "$root_stamp" ]; then exit 0; fi

started=$(date +%s)
echo "setup: making the Wine 10 root in $root_dir from $mirror (a few minutes, once)"
part="$root_dir.part"
"${sudo_cmd[@]}" rm -rf "$part" "$root_dir"
include=$(IFS=,; echo "${root_packages[*]}")
"${sudo_cmd[@]}" mmdebstrap --quiet --variant=minbase --mode=root --components=main \
    --include="$include" --dpkgopt='path-exclude=/usr/share/doc/*' \
    --dpkgopt='path-exclude=/usr/share/man/*' --dpkgopt='path-exclude=/usr/share/locale/*' \
    "$root_suite" "$part" "deb $mirror $root_suite main" >/dev/null
# The root must start its own Wine before it counts as made.
version=$("${sudo_cmd[@]}" bwrap --bind "$part" / --dev /dev --proc /proc /usr/lib/wine/wine64 --version)
echo "setup: root holds $version"
"${sudo_cmd[@]}" sh -c "echo '$version' > '$part/.pellatix-root-complete'"
"${sudo_cmd[@]}" mv "$part" "$root_dir"
echo "setup: the Wine root took $(($(date +%s) - started)) s"
