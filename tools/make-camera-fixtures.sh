#!/usr/bin/env bash
# Writes the JPEG frames the test-only virtual camera streams (tests/fixtures/camera/):
#   quadrants-WxH.jpg   top-left red, top-right green, bottom-left blue, bottom-right white
#   solid-magenta-WxH.jpg   one colour all over
#   *-std.jpg               the same with the standard Huffman tables
# Baseline JPEG, 4:2:2 sampling like a USB camera's MJPG. Needs ImageMagick's convert.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/fixtures/camera"
mkdir -p "$out"

quadrants() {
    local w=$1 h=$2 hw=$(($1 / 2)) hh=$(($2 / 2)) name=${3:-quadrants-$1x$2.jpg}
    shift 3 || shift $#
    convert -size "${w}x${h}" xc:white \
        -fill '#FF0000' -draw "rectangle 0,0 $((hw - 1)),$((hh - 1))" \
        -fill '#00FF00' -draw "rectangle $hw,0 $((w - 1)),$((hh - 1))" \
        -fill '#0000FF' -draw "rectangle 0,$hh $((hw - 1)),$((h - 1))" \
        -strip -interlace none -sampling-factor 2x1 -quality 92 "$@" "$out/$name"
}

for size in 320x240 640x480 1280x720 1920x1080; do
    quadrants "${size%x*}" "${size#*x}"
done
for size in 320x240 640x480; do
    convert -size "$size" xc:'#FF00FF' -strip -interlace none -sampling-factor 2x1 -quality 92 \
        "$out/solid-magenta-$size.jpg"
done
# The standard Huffman tables of the JPEG standard (not optimised ones), so that the playback
# tests can drop the tables from these frames as cameras do.
quadrants 320 240 quadrants-320x240-std.jpg -define jpeg:optimize-coding=false
convert -size 320x240 xc:'#FF00FF' -strip -interlace none -sampling-factor 2x1 -quality 92 \
    -define jpeg:optimize-coding=false "$out/solid-magenta-320x240-std.jpg"
ls -l "$out"
