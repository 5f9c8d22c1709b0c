#!/usr/bin/env python3
"""The web checkers' own picture checks, without a browser: what check_page.py (and
check_firefox.py, which shares them) concludes from a frame read back with gl.readPixels
and from screenshots at device scale 1, 2 and 1.5, for right pictures and wrong ones. The
pictures are made from the board's facts that the checkers read too:

    check_page_test.py [--board FILE] [unittest's options]
"""

import base64
import io
import os
import sys
import unittest

from PIL import Image

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, os.pardir, "support")]
from board_facts import board_of_test, rgb_bytes  # noqa: E402
from check_page import Failure, check_readback, check_screenshot, check_two_colours  # noqa: E402

BOARD = board_of_test(sys.argv)
W, H = BOARD.width, BOARD.height
CELL = BOARD.states[0]
BACKGROUND = BOARD.background
# A pixel inside a cell in the middle of the board.
CELL_PIXEL = (BOARD.pitch * (BOARD.cells // 2) + 1, BOARD.pitch * (BOARD.cells // 3) + 1)


def board(x, y):
    return BOARD.pixel(x, y)


def readback(pixel, width=W, height=H, alpha=255):
    """A capture as the page's hook makes it: RGBA rows from the bottom of the canvas up."""
    data = bytearray()
    for y in reversed(range(height)):
        for x in range(width):
            data += rgb_bytes(pixel(x, y)) + bytes((alpha,))
    return {"width": width, "height": height, "upload": 1, "rgba": base64.b64encode(bytes(data))}


def png(pixel, width, height):
    """An 8-bit RGB PNG of pixel(x, y) words."""
    raw = b"".join(rgb_bytes(pixel(x, y)) for y in range(height) for x in range(width))
    out = io.BytesIO()
    Image.frombytes("RGB", (width, height), raw).save(out, "PNG")
    return out.getvalue()


def with_pixel(at, word, picture=board):
    return lambda x, y: word if (x, y) == at else picture(x, y)


def argb(word):
    return "0xFF%06X (ARGB)" % word


class PictureChecks(unittest.TestCase):
    def expect(self, check, failure=None):
        """check() passes, or fails with a message that holds `failure`."""
        if failure is None:
            line = check()
            self.assertIn("pixels", line)
            return
        with self.assertRaises(Failure) as raised:
            check()
        self.assertIn(failure, str(raised.exception))

    def test_frames_read_back(self):
        x, y = CELL_PIXEL
        stranger = CELL ^ 0xFFFFFF
        cases = [
            ("the board", readback(board), None),
            ("a cell pixel of another colour", readback(with_pixel(CELL_PIXEL, stranger)),
             "1 of %d pixels wrong; first at (%d, %d): expected %s, actual %s"
             % (W * H, x, y, argb(CELL), argb(stranger))),
            ("transparent", readback(board, alpha=0), "pixels wrong; first at (0, 0)"),
            ("a row short", readback(board, height=H - 1),
             "%d x %d pixels, expected %d x %d" % (W, H - 1, W, H)),
        ]
        flipped = readback(lambda px, py: board(px, H - 1 - py))
        if flipped != cases[0][1]:
            cases.append(("rows taken top down", flipped, "pixels wrong"))
        for name, capture, failure in cases:
            with self.subTest(name):
                self.expect(lambda: check_readback(BOARD, name, capture), failure)

    def test_screenshots(self):
        x, y = CELL_PIXEL
        blocks = lambda px, py: board(px // 2, py // 2)
        cases = [
            ("at device scale 1", png(board, W, H), 1, None),
            ("at device scale 2", png(blocks, 2 * W, 2 * H), 2, None),
            ("at device scale 2, one screen pixel of a block off",
             png(with_pixel((2 * x + 1, 2 * y), BACKGROUND, blocks), 2 * W, 2 * H), 2,
             "1 of %d pixels wrong; first at (%d, %d): expected %s, actual %s"
             % (4 * W * H, 2 * x + 1, 2 * y, argb(CELL), argb(BACKGROUND))),
            ("at device scale 2, shown at scale 1", png(board, W, H), 2,
             "%d x %d pixels, expected %d x %d" % (W, H, 2 * W, 2 * H)),
            ("not a picture", b"GIF89a", 1, "screenshot: not a picture Pillow reads"),
        ]
        for name, shot, scale, failure in cases:
            with self.subTest(name):
                self.expect(lambda: check_screenshot(BOARD, name, shot, scale), failure)

    def test_screenshots_at_a_fractional_scale(self):
        # At 1.5 a canvas pixel covers one or two screen pixels a side: only the two colours
        # may show, never a blend.
        w, h = round(W * 1.5), round(H * 1.5)
        scaled = lambda px, py: board(int(px / 1.5), int(py / 1.5))
        blend = tuple((a + b) // 2 for a, b in zip(rgb_bytes(CELL), rgb_bytes(BACKGROUND)))
        blend = blend[0] << 16 | blend[1] << 8 | blend[2]
        cases = [
            ("the two colours", png(scaled, w, h), None),
            ("a blend at a cell's edge", png(with_pixel((5, 7), blend, scaled), w, h),
             "pixel (5, 7) is %06x, neither the cell colour" % blend),
            ("the wrong size", png(scaled, w - 1, h), "%d x %d pixels, expected %d x %d" % (w - 1, h, w, h)),
        ]
        for name, shot, failure in cases:
            with self.subTest(name):
                self.expect(lambda: check_two_colours(BOARD, name, shot, w, h), failure)


if __name__ == "__main__":
    unittest.main()
