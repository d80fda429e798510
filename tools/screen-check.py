#!/usr/bin/env python3
"""Checks what a screenshot shows, for the scripts that drive the program from outside.

    screen-check.py <screenshot.png> < checks

Each line of the checks is one of:
    widget <name> <left> <top> <width> <height>
        the widget's window on the screen was drawn: a window that was never painted shows
        flat black, a drawn one its face (or, when it has nothing to show, the bar's background)
    pixel <x> <y> <r> <g> <b> <what...>
        the screen pixel is that colour, within 60 on each channel

Prints one line for each check that fails and exits 1 when any did; exits 2 when the
screenshot cannot be read.
"""
import subprocess
import sys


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


def widget_problem(shot, name, left, top, w, h):
    width, height, data = shot
    if w <= 0 or h <= 0:
        return None
    colours = set()
    for y in range(max(0, top), min(height, top + h)):
        row = data[(y * width + max(0, left)) * 3:(y * width + min(width, left + w)) * 3]
        for at in range(0, len(row), 3):
            colours.add(row[at:at + 3])
            if len(colours) > 1:
                return None
    if not colours:
        return "%s at (%d, %d) %dx%d is off the screen" % (name, left, top, w, h)
    r, g, b = next(iter(colours))
    if max(r, g, b) >= 32:
        return None  # an empty widget (a tip with no text yet) shows the bar's background
    return "%s at (%d, %d) %dx%d is flat black (%d, %d, %d): never drawn" % (name, left, top, w, h, r, g, b)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    shot = read_screenshot(sys.argv[1])
    if shot is None:
        print("screen-check: cannot read %s" % sys.argv[1])
        return 2
    problems = []
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "widget" and len(words) == 6:
            left, top, w, h = (int(v) for v in words[2:6])
            problem = widget_problem(shot, words[1], left, top, w, h)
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
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
