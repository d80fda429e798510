#!/usr/bin/env python3
"""tools/screen-check.py on a screenshot of the program in the live mode (tests/fixtures/screens,
with the driver's widget lines taken at the same moment), as it is and with widgets painted over:
a button whose icon is missing shows its face alone and must fail, named by bar and number."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "tools", "screen-check.py")
SHOT = os.path.join(ROOT, "tests", "fixtures", "screens", "live.png")
NOT_SHOWN = 10

with open(os.path.join(ROOT, "tests", "fixtures", "screens", "live-widgets.txt")) as lines:
    WIDGET_LINES = lines.read()


def widgets(bar):
    """The screen rectangles (left, top, width, height) of a bar's widgets, in the driver's order."""
    return [tuple(int(v) for v in line.split()[2:6]) for line in WIDGET_LINES.splitlines()
            if line.split()[1] == bar + "-bar"]


def run_check(shot, checks=WIDGET_LINES):
    done = subprocess.run([sys.executable, CHECK, shot, "live"], input=checks, capture_output=True, text=True)
    return done.returncode, done.stdout.splitlines() + done.stderr.splitlines()


class ScreenCheckTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def painted(self, name, *draws):
        """The fixture with each (colour, rectangle[, border colour]) drawn over it."""
        out = os.path.join(self.folder.name, name + ".png")
        command = ["convert", SHOT]
        for colour, (left, top, w, h), *border in draws:
            command += ["-fill", colour, "-stroke", border[0] if border else "none",
                        "-draw", "rectangle %d,%d %d,%d" % (left, top, left + w - 1, top + h - 1)]
        subprocess.run(command + [out], check=True)
        return out

    def test_the_screen_as_taken_passes(self):
        self.assertEqual((0, []), run_check(SHOT))

    def test_a_widget_without_its_picture_fails_and_is_named(self):
        snapshot, about, line_colour = widgets("left")[3], widgets("top")[4], widgets("bottomright")[1]
        selected_mode = widgets("top")[0]
        cases = [
            # (what, painting, the widgets named)
            ("a button's bare face", [("rgb(236,236,236)", snapshot)], ["left-bar widget 3"]),
            ("a bare face under the mouse's border", [("rgb(236,236,236)", snapshot, "rgb(60,60,60)")],
             ["left-bar widget 3"]),
            ("the selected mode button's bare face", [("rgb(164,205,255)", selected_mode)], ["top-bar widget 0"]),
            ("a colour button without its swatch", [("rgb(236,236,236)", line_colour)],
             ["bottomright-bar widget 1"]),
            ("a widget never drawn", [("rgb(235,235,235)", about)], ["top-bar widget 4"]),
            ("a whole bar without its icons", [("rgb(236,236,236)", r) for r in widgets("right")],
             ["right-bar widget %d" % n for n in range(len(widgets("right")))]),
        ]
        for what, draws, named in cases:
            with self.subTest(what):
                rc, lines = run_check(self.painted(what.replace(" ", "-").replace("'", ""), *draws))
                self.assertEqual(NOT_SHOWN, rc, lines)
                self.assertEqual(named, [line.split(" at ")[0] for line in lines], lines)

    def test_the_tip_label_may_show_its_bare_face_but_must_be_drawn(self):
        tip = widgets("top")[3]
        self.assertEqual((0, []), run_check(self.painted("bare-tip", ("rgb(236,236,236)", tip))))
        rc, lines = run_check(self.painted("undrawn-tip", ("rgb(0,0,0)", tip)))
        self.assertEqual(NOT_SHOWN, rc, lines)
        self.assertEqual(1, len(lines), lines)
        self.assertIn("top-bar widget 3", lines[0])
        self.assertIn("never drawn", lines[0])

    def test_errors_of_the_check_are_not_a_screen_not_shown_yet(self):
        unreadable = os.path.join(self.folder.name, "broken.png")
        with open(unreadable, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n broken")
        for what, shot, checks in [("an unreadable screenshot", unreadable, WIDGET_LINES),
                                   ("a check it cannot read", SHOT, WIDGET_LINES + "widget left-bar 1 2\n")]:
            with self.subTest(what):
                rc, lines = run_check(shot, checks)
                self.assertNotIn(rc, (0, NOT_SHOWN), lines)
                self.assertTrue(lines, "no reason given")


if __name__ == "__main__":
    unittest.main()
