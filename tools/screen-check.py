#!/usr/bin/env python3
"""Checks what a screenshot shows, for the scripts that drive the program from outside.

    screen-check.py <screenshot.png> <mode> < checks
    screen-check.py --count <mode> <bar>

<mode> is what the program shows: live, playback (no recording open yet), playback-open or
drawing. The checks hold JourneyDriver's "widgets" lines, one per widget of each of the five
bars, and more lines of the kinds below:
    widget <bar>-bar <left> <top> <width> <height>
        the widget's window on the screen shows its picture: its icon, colour swatch or slider
        over its face. Until a widget draws, its window shows nothing but black and the windows'
        class background (235, 235, 235); a button whose icon is missing draws its face alone, in
        one colour, and fails as well. Only the top bar's tip label may show its bare face
        (236, 236, 236) while it has no tip to show. The lines of a bar come in the order
        JourneyDriver numbers its widgets, and a problem names the widget by that number
        ("left-bar widget 3" is the one "JourneyDriver locate left 3" finds)
    missing <bar>-bar
        the driver did not find that bar
    pixel <x> <y> <r> <g> <b> <what...>
        the screen pixel is that colour, within 60 on each channel
Every one of the five bars must show exactly the widgets its table in app/ shows in that mode.
With --count, prints how many widgets the bar shows in the mode.

Prints one line for each check that fails and exits 10 when any did: the screen does not show
that (yet), and the scripts may take another screenshot. Exits 2 when the screenshot cannot be
read and for a usage error; any other exit code (1 for an uncaught exception) is an error of the
check itself.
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
# The exit code for checks the screen does not pass (yet).
NOT_SHOWN = 10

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

# A drawn widget shows its picture over its face, which is one colour: the background of a
# button (236, 236, 236, or the colour of its selected or pushed-in state, foundation/Button.cpp)
# with, under the mouse, a border of one pixel. A picture is there when, inside a margin that
# leaves the border out, at least PICTURE_SHARE of the pixels are more than PICTURE_LEVEL away
# from the face's colour (the commonest there) on some channel. Icons, even the faint ones of a
# disabled button, and the colour swatches lie far above that. TestSupport's
# ScreenCapture::ShowsPicture has the same rule for the start-up benchmark.
PICTURE_MARGIN = 2
PICTURE_LEVEL = 24
PICTURE_SHARE = 0.02

# Widgets that may show their bare face: the top bar's tip label, which has nothing to show
# until a tip comes. It is the top bar's fourth widget from the left, before the About button
# (WindowTopBar.cpp).
BARE_FACE_ALLOWED = {("top", 3)}


def colour_text(colour):
    return "(%d, %d, %d)" % colour


def widget_problem(shot, bar, index, left, top, w, h):
    """Why the widget does not show its picture, or None when it does."""
    width, height, data = shot
    if w <= 0 or h <= 0:
        return None
    name = "%s-bar widget %d at (%d, %d) %dx%d" % (bar, index, left, top, w, h)
    counts = {}
    inner = []
    for y in range(max(0, top), min(height, top + h)):
        for x in range(max(0, left), min(width, left + w)):
            at = (y * width + x) * 3
            colour = tuple(data[at:at + 3])
            counts[colour] = counts.get(colour, 0) + 1
            if left + PICTURE_MARGIN <= x < left + w - PICTURE_MARGIN and \
                    top + PICTURE_MARGIN <= y < top + h - PICTURE_MARGIN:
                inner.append(colour)
    if not counts:
        return "%s is off the screen" % name
    if set(counts) <= UNDRAWN:
        return "%s shows only %s: never drawn" % (name, " and ".join(colour_text(c) for c in sorted(counts)))
    if (bar, index) in BARE_FACE_ALLOWED:
        return None
    inner = inner or [c for c in counts for _ in range(counts[c])]
    tally = {}
    for colour in inner:
        tally[colour] = tally.get(colour, 0) + 1
    face = max(tally, key=tally.get)
    picture = sum(n for colour, n in tally.items() if max(abs(a - b) for a, b in zip(colour, face)) > PICTURE_LEVEL)
    if picture < PICTURE_SHARE * len(inner):
        return "%s shows no picture: %d of its %d inner pixels stand out from its face %s" % (
            name, picture, len(inner), colour_text(face))
    return None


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
    errors = []
    shown = {bar: 0 for bar in BARS}
    missing = set()
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "widget" and len(words) == 6:
            left, top, w, h = (int(v) for v in words[2:6])
            bar = words[1][:-len("-bar")] if words[1].endswith("-bar") else words[1]
            problem = widget_problem(shot, bar, shown.get(bar, 0), left, top, w, h)
            shown[bar] = shown.get(bar, 0) + 1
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
            errors.append("screen-check: cannot read the check %r" % line.strip())
            problem = None
        if problem:
            problems.append(problem)
    for bar in BARS:
        want = EXPECTED[sys.argv[2]][bar]
        if bar in missing:
            problems.append("the %s bar is missing" % bar)
        elif shown[bar] != want:
            problems.append("the %s bar shows %d widgets; in the %s mode it shows %d" % (
                bar, shown[bar], sys.argv[2], want))
    if errors:
        print("\n".join(errors))
        return 2
    for problem in problems:
        print(problem)
    return NOT_SHOWN if problems else 0


if __name__ == "__main__":
    sys.exit(main())
