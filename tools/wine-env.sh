#!/usr/bin/env bash
# Prepares the Wine 10 prefix of one build tree and prints the environment that runs programs
# in it. Idempotent and fast once the prefix exists. Wine itself runs inside the Wine root
# (tools/setup.sh makes it, tools/in-root.sh enters it): "$wine" is its loader.
#
#   tools/wine-env.sh <build-dir>          create or refresh the tree's prefix
#   eval "$(tools/wine-env.sh --print <build-dir>)"   export the variables only
set -euo pipefail

print_only=0
if [ "${1:-}" = "--print" ]; then print_only=1; shift; fi
build=$(cd "${1:?usage: wine-env.sh [--print] <build-dir>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

# Wine 10's own prefix: one that an older Wine made in this tree is never picked up.
prefix="$build/wineprefix-wine10"
alsa_conf="$build/wine-alsa.conf"
wine_root=${PELLATIX_WINE_ROOT:-$(bash "$here/setup.sh" --root)}

env_lines() {
    cat <<VARS
export WINEPREFIX='$prefix'
export WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64
export PELLATIX_WINE='$here/wine.sh'
export PELLATIX_WINE_ROOT='$wine_root'
export WINEDEBUG=\${WINEDEBUG:--all}
export WINEDLLOVERRIDES='winedbg.exe=d;mscoree=d;mshtml=d'
export ALSA_CONFIG_PATH='$alsa_conf'
export FONTCONFIG_FILE='$here/fonts.conf'
VARS
}

if [ $print_only -eq 1 ]; then env_lines; exit 0; fi
eval "$(env_lines)"

# Sound: one null playback device and no capture device; the program's microphone is reached
# through test doubles.
cat > "$alsa_conf" <<'ALSA'
pcm.!default {
    type asym
    playback.pcm "nullplay"
}
pcm.nullplay {
    type null
}
ctl.!default {
    type hw
    card 0
}
ALSA

stamp="$prefix/.pellatix-stamp"
want=$( (cat "$here/wine-env.sh"; echo "$wine_root") | sha1sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    exit 0
fi

# The rest runs inside the root, with the root's Wine, fonts and tools.
if [ -z "${PELLATIX_IN_ROOT:-}" ]; then
    exec "$here/in-root.sh" bash "$here/wine-env.sh" "$build"
fi
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

if [ ! -f "$prefix/system.reg" ]; then
    echo "wine-env: creating prefix in $prefix" >&2
    "$wine" wineboot -i >/dev/null 2>&1 || true
    "$wineserver" -w
fi

# Windows 10, so the program takes its Windows 8+ paths.
"$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1

# DirectWrite needs its last-resort font: Tahoma from Debian's fonts-wine.
fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"
for f in tahoma.ttf tahomabd.ttf; do
    src=$(find /usr/share/wine/fonts /usr/share/fonts -iname "$f" 2>/dev/null | head -n 1)
    [ -n "$src" ] && cp -f "$src" "$fonts/$f"
done
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
"$wine" reg add "$key" /v 'Tahoma (TrueType)' /d tahoma.ttf /f >/dev/null 2>&1
"$wine" reg add "$key" /v 'Tahoma Bold (TrueType)' /d tahomabd.ttf /f >/dev/null 2>&1

# Metric-compatible stand-ins for the fonts the program asks for.
rep='HKCU\Software\Wine\Fonts\Replacements'
"$wine" reg add "$rep" /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
"$wine" reg add "$rep" /v Calibri /d Carlito /f >/dev/null 2>&1
"$wine" reg add "$rep" /v 'Segoe UI' /d 'Liberation Sans' /f >/dev/null 2>&1

# A crash ends the process at once instead of waiting in the debugger.
"$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 0 /f >/dev/null 2>&1


"$wineserver" -w
echo "$want" > "$stamp"
