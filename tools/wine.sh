#!/usr/bin/env bash
# Wine 10's 64-bit loader from the Wine root: tools/wine.sh <program.exe> [args...]
exec "$(dirname "$0")/in-root.sh" /usr/lib/wine/wine64 "$@"
