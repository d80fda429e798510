#!/usr/bin/env bash
# Lays out the folder that ships, from the 32-bit tree, and zips it:
#
#   build/package/PellatixPro/PellatixPro.exe    the program
#   build/package/PellatixPro/KvVideoR.dll       the renderer plug-in (register it with regsvr32)
#   build/package/PellatixPro/Resources/         pictures, texts, language list, about page
#   build/package/PellatixPro.zip                the same folder, zipped
#
#   tools/package.sh                 build the 32-bit tree if needed, lay out, zip and check
#   tools/package.sh --check [dir]   only check a laid-out folder (default build/package)
#
# The check: the folder holds exactly what the list above names, both binaries are 32-bit x86,
# and neither needs a DLL that Windows does not bring (the compiler runtime is linked in).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
objdump=i686-w64-mingw32-objdump

# DLLs every Windows from 7 on has; anything else would have to travel with the program.
system_dlls="advapi32 avrt comctl32 comdlg32 d2d1 dbghelp dwrite dxgi evr gdi32 imm32 kernel32 ksuser mf
mfplat mfreadwrite msdmo msvcrt ole32 oleaut32 propsys setupapi shell32 shlwapi strmiids urlmon user32 uxtheme
version windowscodecs winmm ws2_32 wtsapi32"

check() {
    local package=$1 bad=0
    local folder="$package/PellatixPro"
    for f in PellatixPro.exe KvVideoR.dll Resources/Language.ini Resources/en.lproj/Localizable.strings; do
        [ -f "$folder/$f" ] || { echo "package: $folder/$f is missing"; bad=1; }
    done
    local extra
    extra=$(cd "$folder" && ls -A | grep -vxE 'PellatixPro.exe|KvVideoR.dll|Resources' || true)
    [ -z "$extra" ] || { echo "package: unexpected files in the folder: $extra"; bad=1; }
    [ -f "$package/PellatixPro.zip" ] || { echo "package: $package/PellatixPro.zip is missing"; bad=1; }
    if [ -f "$package/PellatixPro.zip" ]; then
        local listed
        listed=$(cd "$package" && cmake -E tar tf PellatixPro.zip | tr -d '\r' | sort)
        local present
        present=$(cd "$package" && find PellatixPro -type f | sort)
        [ "$(grep -v '/$' <<<"$listed")" = "$present" ] || { echo "package: the zip does not hold the folder"; bad=1; }
    fi
    for binary in PellatixPro.exe KvVideoR.dll; do
        [ -f "$folder/$binary" ] || continue
        if ! "$objdump" -f "$folder/$binary" | grep -q 'file format pei-i386'; then
            echo "package: $binary is not a 32-bit x86 binary"; bad=1
        fi
        while read -r dll; do
            name=$(tr '[:upper:]' '[:lower:]' <<<"${dll%.*}")
            if ! grep -qw "$name" <<<"$system_dlls"; then
                echo "package: $binary needs $dll, which Windows does not bring"; bad=1
            fi
        done < <("$objdump" -p "$folder/$binary" | sed -n 's/^\s*DLL Name: //p')
    done
    [ $bad -eq 0 ] && echo "package: $folder holds the program, the plug-in and Resources; 32-bit; system DLLs only"
    return $bad
}

if [ "${1:-}" = "--check" ]; then
    check "${2:-$root/build/package}"
    exit $?
fi

build=$root/build/win32
if [ ! -f "$build/app/PellatixPro.exe" ] || [ ! -f "$build/renderer/KvVideoR.dll" ]; then
    bash "$root/tools/build.sh"
fi
package=$root/build/package
rm -rf "$package"
mkdir -p "$package/PellatixPro"
cp "$build/app/PellatixPro.exe" "$build/renderer/KvVideoR.dll" "$package/PellatixPro/"
# The debugging information stays in the build tree.
i686-w64-mingw32-strip --strip-debug "$package/PellatixPro/PellatixPro.exe" "$package/PellatixPro/KvVideoR.dll"
cp -r "$root/resources/Resources" "$package/PellatixPro/Resources"
(cd "$package" && cmake -E tar cf PellatixPro.zip --format=zip PellatixPro)
echo "package: $package/PellatixPro and $package/PellatixPro.zip"
check "$package"
