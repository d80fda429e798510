#!/usr/bin/env python3
"""Checks what a screenshot shows, for the scripts that drive the program from outside.

    screen-check.py <screenshot.png> <mode> < checks
    screen-check.py --count <mode> <bar>

<mode> is what the program shows: live, playback (no recording open yet), playback-open or
drawing. The checks hold JourneyDriver's "widgets" lines, one per widget of each of the five
bars, and more lines of the kinds below:
    widget <bar>-bar <left> <top> <width> <height>
        the widget's window on the screen was drawn: until a widget draws its face, its window
        shows nothing but black and the windows' class background (235, 235, 235); a drawn one
        shows its face, or, when it has nothing to show (a tip with no text yet), its own
        background (236, 236, 236)
    missing <bar>-bar
        the driver did not find that bar
    pixel <x> <y> <r> <g> <b> <what...>
        the screen pixel is that colour, within 60 on each channel
Every one of the five bars must show exactly the widgets its table in app/ shows in that mode.
With --count, prints how many widgets the bar shows in the mode.

Prints one line for each check that fails and exits 1 when any did; exits 2 when the
screenshot cannot be read.
"""
import subprocess
import sys

# How many widgets each bar shows, by mode, from the bars' layout tables and SetMode in app/:
# the top bar its three mode buttons, the About button and the tip label (WindowTopBar.cpp); the
# left bar its eleven buttons, of which freeze, interval timer, both flips and white balance only
# in the live mode (WindowLeftBar.cpp); the right bar its ten drawing tools, its table's last row
# being an empty slot of no size (WindowRightBar.cpp); the bottom-right bar stroke width, two colours and font
# (WindowBottomRBar.cpp); the bottom bar its live row without the recording time, which shows
# only while recording, the playback row's open button alone until a recording is open and then
# the whole row, or the drawing board's row (WindowBottomBar.cpp).
BARS = ("top", "left", "right", "bottom", "bottomright")
EXPECTED = {
    "live": {"top": 5, "left": 11, "right": 10, "bottom": 7, "bottomright": 4},
    "playback": {"top": 5, "left": 6, "right": 10, "bottom": 1, "bottomright": 4},
    "playback-open": {"top": 5, "left": 6, "right": 10, "bottom": 6, "bottomright": 4},
    "drawing": {"top": 5, "left": 6, "right": 10, "bottom": 4, "bottomright": 4},
}


def read_screenshot(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True)
    if size.returncode != 0:
        return None
    width, height = (int(v) for v in size.stdout.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True)
    if raw.returncode != 0 or len(raw.stdout) != width * height * 3:
        return None
    return width, height, raw.stdout


def pixel(shot, x, y):
    width, height, data = shot
    if not (0 <= x < width and 0 <= y < height):
        return None
    at = (y * width + x) * 3
    return data[at], data[at + 1], data[at + 2]


# What a widget's window shows before the widget draws: the class background of the program's
# windows (foundation/WindowFactory.cpp) where it was erased, black where it was not.
UNDRAWN = {(235, 235, 235), (0, 0, 0)}


def widget_problem(shot, name, left, top, w, h):
    width, height, data = shot
    if w <= 0 or h <= 0:
        return None
    colours = set()
    for y in range(max(0, top), min(height, top + h)):
        row = data[(y * width + max(0, left)) * 3:(y * width + min(width, left + w)) * 3]
        for at in range(0, len(row), 3):
            colours.add(tuple(row[at:at + 3]))
        if not colours <= UNDRAWN:
            return None
    if not colours:
        return "%s at (%d, %d) %dx%d is off the screen" % (name, left, top, w, h)
    return "%s at (%d, %d) %dx%d shows only %s: never drawn" % (
        name, left, top, w, h, " and ".join("(%d, %d, %d)" % c for c in sorted(colours)))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--count" and sys.argv[2] in EXPECTED and sys.argv[3] in BARS:
        print(EXPECTED[sys.argv[2]][sys.argv[3]])
        return 0
    if len(sys.argv) != 3 or sys.argv[2] not in EXPECTED:
        print("usage: " + __doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    shot = read_screenshot(sys.argv[1])
    if shot is None:
        print("screen-check: cannot read %s" % sys.argv[1])
        return 2
    problems = []
    shown = {bar: 0 for bar in BARS}
    missing = set()
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "widget" and len(words) == 6:
            left, top, w, h = (int(v) for v in words[2:6])
            bar = words[1][:-len("-bar")] if words[1].endswith("-bar") else words[1]
            shown[bar] = shown.get(bar, 0) + 1
            problem = widget_problem(shot, words[1], left, top, w, h)
        elif words[0] == "missing" and len(words) == 2:
            missing.add(words[1][:-len("-bar")] if words[1].endswith("-bar") else words[1])
            problem = None
        elif words[0] == "pixel" and len(words) >= 6:
            x, y, r, g, b = (int(v) for v in words[1:6])
            what = " ".join(words[6:])
            got = pixel(shot, x, y)
            problem = None
            if got is None:
                problem = "%s: (%d, %d) is off the screen" % (what, x, y)
            elif any(abs(a - e) > 60 for a, e in zip(got, (r, g, b))):
                problem = "%s: (%d, %d) is (%d, %d, %d), expected (%d, %d, %d)" % ((what, x, y) + got + (r, g, b))
        else:
            problem = "screen-check: cannot read the check %r" % line.strip()
        if problem:
            problems.append(problem)
    for bar in BARS:
        want = EXPECTED[sys.argv[2]][bar]
        if bar in missing:
            problems.append("the %s bar is missing" % bar)
        elif shown[bar] != want:
            problems.append("the %s bar shows %d widgets; in the %s mode it shows %d" % (
                bar, shown[bar], sys.argv[2], want))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
