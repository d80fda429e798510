#!/usr/bin/env bash
# Writes the recording the user's journey test opens in the playback mode:
# tests/fixtures/journey/lesson.avi, two seconds of MJPG video (320 x 240, 10 frames per
# second) whose every frame is the magenta camera fixture, so a snapshot of any moment shows
# it. Needs python3 and ImageMagick's convert.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/fixtures/journey"
mkdir -p "$out"
frame=$(mktemp --suffix=.jpg)
trap 'rm -f "$frame"' EXIT
convert "$root/tests/fixtures/camera/solid-magenta-640x480.jpg" -resize 320x240! -strip -interlace none \
    -sampling-factor 2x1 -quality 90 "$frame"
python3 - "$frame" "$out/lesson.avi" <<'PY'
import struct, sys
jpeg = open(sys.argv[1], 'rb').read()
width, height, fps, count = 320, 240, 10, 20

def chunk(tag, data):
    pad = b'\0' if len(data) % 2 else b''
    return tag + struct.pack('<I', len(data)) + data + pad

def lst(kind, body):
    return chunk(b'LIST', kind + body)

frame_size = len(jpeg) + (len(jpeg) % 2)
avih = struct.pack('<14I', 1000000 // fps, frame_size * fps, 0, 0x10, count, 0, 1, frame_size,
                   width, height, 0, 0, 0, 0)
strh = struct.pack('<4s4sIHHIIIIIIIIhhhh', b'vids', b'MJPG', 0, 0, 0, 0, 1, fps, 0, count,
                   frame_size, 0xFFFFFFFF, 0, 0, 0, width, height)
strf = struct.pack('<IiiHH4sIiiII', 40, width, height, 1, 24, b'MJPG', width * height * 3, 0, 0, 0, 0)
hdrl = lst(b'hdrl', chunk(b'avih', avih) + lst(b'strl', chunk(b'strh', strh) + chunk(b'strf', strf)))
frames = b''
index = b''
offset = 4
for _ in range(count):
    c = chunk(b'00dc', jpeg)
    index += struct.pack('<4sIII', b'00dc', 0x10, offset, len(jpeg))
    offset += len(c)
    frames += c
movi = lst(b'movi', frames)
body = b'AVI ' + hdrl + movi + chunk(b'idx1', index)
open(sys.argv[2], 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY
ls -l "$out"
