#!/usr/bin/env bash
# Renders the drawn artwork under resources/art/ into the files the program uses:
#   resources/art/cursors/*.svg  -> resources/icons/<name>.ico  (32, 48 and 64 pixels: 100 %,
#                                   150 % and 200 % scale; icons act as cursors, the active
#                                   point is the centre)
#   resources/art/pictures/*.svg -> resources/Resources/<name>.png (at the size the SVG gives,
#                                   which the program takes as DIPs; bar buttons are drawn at
#                                   twice their DIP size and fill the button, so that they stay
#                                   sharp at 200 %)
#   resources/art/icons/*.svg    -> resources/Resources/<name>.ico  (16 to 256 pixels: the
#                                   program icon of the window, the taskbar and the about box)
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert. The outputs are committed; run
# this again after changing a drawing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
art="$root/resources/art"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$root/resources/icons"
for svg in "$art"/cursors/*.svg; do
    name=$(basename "$svg" .svg)
    frames=()
    for size in 32 48 64; do
        rsvg-convert -w "$size" -h "$size" -o "$work/$name-$size.png" "$svg"
        frames+=("$work/$name-$size.png")
    done
    convert "${frames[@]}" "$root/resources/icons/$name.ico"
done

for svg in "$art"/icons/*.svg; do
    name=$(basename "$svg" .svg)
    frames=()
    for size in 16 24 32 48 64 128 256; do
        rsvg-convert -w "$size" -h "$size" -o "$work/$name-$size.png" "$svg"
        frames+=("$work/$name-$size.png")
    done
    convert "${frames[@]}" "$root/resources/Resources/$name.ico"
done

for svg in "$art"/pictures/*.svg; do
    name=$(basename "$svg" .svg)
    rsvg-convert -o "$root/resources/Resources/$name.png" "$svg"
    # Strip time stamps so an unchanged drawing renders to the same bytes.
    convert "$root/resources/Resources/$name.png" -define png:exclude-chunks=date,time \
        "$root/resources/Resources/$name.png"
done
