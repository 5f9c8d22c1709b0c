#!/usr/bin/env python3
"""The web checkers' own part of their picture checks, without a browser: how check_page.py
(and check_firefox.py, which shares it) hands a frame read back with gl.readPixels and
screenshots at device scale 1, 2 and 1.5 to the screenshot checker, kelvarine-check-board,
and what it reports of right pictures and wrong ones. The right pictures are drawn by that
checker itself (--draw), so no rule of the board is stated here:

    check_page_test.py --checker FILE [unittest's options]
"""

import base64
import io
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_page import Checker, Failure  # noqa: E402
from board_facts import take_option  # noqa: E402


# The checker named by --checker FILE.
CHECKER_PATH = take_option(sys.argv, "--checker")
if CHECKER_PATH is None:
    sys.exit("usage: check_page_test.py --checker FILE [unittest's arguments]")
CHECKER = Checker(CHECKER_PATH)


def drawn(scale=1):
    """The window as the checker expects it at `scale`, drawn by the checker: an RGB image."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "window.png")
        options = [] if scale == 1 else ["--scale", str(scale)]
        subprocess.run([CHECKER.path, "--draw", path] + options, check=True,
                       stdout=subprocess.DEVNULL)
        with Image.open(path) as image:
            return image.convert("RGB")


WINDOW = drawn()
W, H = WINDOW.size
# A pixel in the middle of the window, and a colour it does not have.
MIDDLE = (W // 2, H // 3)


def stranger(rgb):
    return tuple(255 - c for c in rgb)


def rgb_text(rgb):
    return "%02X%02X%02X" % rgb


def with_pixel(image, at, rgb):
    changed = image.copy()
    changed.putpixel(at, rgb)
    return changed


def readback(image, alpha=255, top_down=False):
    """A capture as the page's hook makes it: RGBA rows from the bottom of the canvas up."""
    width, height = image.size
    rgba = image.convert("RGB").tobytes()
    rows = [rgba[y * width * 3:(y + 1) * width * 3] for y in range(height)]
    data = bytearray()
    for row in rows if top_down else reversed(rows):
        for x in range(width):
            data += row[3 * x:3 * x + 3] + bytes((alpha,))
    return {"width": width, "height": height, "upload": 1, "rgba": base64.b64encode(bytes(data))}


def png(image):
    out = io.BytesIO()
    image.save(out, "PNG")
    return out.getvalue()


def wrong_pixel(x, y, want, got, of):
    """The checker's words for the first and only wrong pixel of a picture of `of` pixels."""
    return "first wrong pixel (%d, %d) = window pixel (%d, %d): expected %s, actual %s; 1 of " \
           "%d pixels wrong" % (x, y, x, y, rgb_text(want), rgb_text(got), of)


class PictureChecks(unittest.TestCase):
    def expect(self, check, failure=None):
        """check() passes with the checker's word that every pixel is exact, or fails with
        a message that holds `failure`."""
        if failure is None:
            self.assertIn("pixels exact", check())
            return
        with self.assertRaises(Failure) as raised:
            check()
        self.assertIn(failure, str(raised.exception))

    def test_frames_read_back(self):
        x, y = MIDDLE
        colour = WINDOW.getpixel(MIDDLE)
        short = readback(WINDOW)
        short["rgba"] = base64.b64encode(base64.b64decode(short["rgba"])[:-4])
        cases = [
            ("the board", readback(WINDOW), None),
            ("a pixel of another colour", readback(with_pixel(WINDOW, MIDDLE, stranger(colour))),
             wrong_pixel(x, y, colour, stranger(colour), W * H)),
            ("transparent", readback(WINDOW, alpha=0), "the pixel (0, 0) has alpha 0, not opaque"),
            ("a row short", readback(WINDOW.crop((0, 0, W, H - 1))),
             "the window is %d x %d at (0, 0), expected %d x %d" % (W, H - 1, W, H)),
            ("a pixel short", short, "%d bytes read back for %d x %d pixels" % (4 * W * H - 4, W, H)),
        ]
        flipped = readback(WINDOW, top_down=True)
        if flipped != cases[0][1]:
            cases.append(("rows taken top down", flipped, "first wrong pixel"))
        for name, capture, failure in cases:
            with self.subTest(name):
                self.expect(lambda: CHECKER.readback(name, capture), failure)

    def test_screenshots(self):
        x, y = MIDDLE
        twice = drawn(2)
        colour = twice.getpixel((2 * x + 1, 2 * y))
        cases = [
            ("at device scale 1", png(WINDOW), 1, None),
            ("at device scale 2", png(twice), 2, None),
            ("at device scale 2, one screen pixel of a block off",
             png(with_pixel(twice, (2 * x + 1, 2 * y), stranger(colour))), 2,
             wrong_pixel(2 * x + 1, 2 * y, colour, stranger(colour), 4 * W * H)),
            ("at device scale 2, shown at scale 1", png(WINDOW), 2,
             "the window is %d x %d at (0, 0), expected %d x %d" % (W, H, 2 * W, 2 * H)),
            ("not a picture", b"GIF89a, not a PNG at all", 1, "Not a PNG file"),
        ]
        for name, shot, scale, failure in cases:
            with self.subTest(name):
                self.expect(lambda: CHECKER.check(name, shot, scale), failure)

    def test_screenshots_at_a_fractional_scale(self):
        # At 1.5 a canvas pixel covers one or two screen pixels a side, each the colour of
        # the canvas pixel that nearest sampling shows there: a blend at an edge between two
        # colours, or the whole picture smoothed, is wrong.
        scaled = drawn(1.5)
        w, h = scaled.size
        row = H // 3
        edge = next(x for x in range(w - 1)
                    if scaled.getpixel((x, row)) != scaled.getpixel((x + 1, row)))
        left, right = scaled.getpixel((edge, row)), scaled.getpixel((edge + 1, row))
        blend = tuple((a + b) // 2 for a, b in zip(left, right))
        cases = [
            ("the board scaled", png(scaled), None),
            ("a blend at a cell's edge", png(with_pixel(scaled, (edge, row), blend)),
             wrong_pixel(edge, row, left, blend, w * h)),
            ("smoothed", png(WINDOW.resize((w, h), Image.BILINEAR)), "first wrong pixel"),
            ("the wrong size", png(scaled.crop((0, 0, w - 1, h))),
             "the window is %d x %d at (0, 0), expected %d x %d" % (w - 1, h, w, h)),
        ]
        for name, shot, failure in cases:
            with self.subTest(name):
                self.expect(lambda: CHECKER.check(name, shot, 1.5), failure)

    def test_no_checker(self):
        with self.assertRaises(Failure) as raised:
            Checker("/nonexistent/kelvarine-check-board").check("a picture", png(WINDOW))
        self.assertIn("a picture: /nonexistent/kelvarine-check-board: ", str(raised.exception))


if __name__ == "__main__":
    unittest.main()
