#!/usr/bin/env python3
"""The screenshot checker against pictures made here: right ones in every PNG row filter
and pixel layout it reads, and wrong ones whose first wrong pixel it must name. The
pictures are made from the board's facts that the checker reads too:

    check_board_png_test.py [--board FILE] [unittest's options]

(--board as for the checker: a build's board.env; by default the checker's own choice.)"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check_board_png.py")
DESKTOP = 0x203040

sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
from check_board_png import board_of_test, rgb_bytes  # noqa: E402

BOARD = board_of_test(sys.argv)
W, H = BOARD.width, BOARD.height


def board(x, y):
    return BOARD.pixel(x, y)


def hex6(word):
    return "%06X" % word


def picture(width, height, at=None, window=board):
    """A width x height picture of words: the desktop with the window at `at`, or the
    window alone when `at` is None."""
    pixels = [[DESKTOP] * width for _ in range(height)]
    left, top = at if at else (0, 0)
    for y in range(H):
        for x in range(W):
            if 0 <= left + x < width and 0 <= top + y < height:
                pixels[top + y][left + x] = window(x, y)
    return pixels


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def encode(pixels, alpha=False, depth=8, filters=(0,)):
    """PNG bytes, the rows filtered with the given row filters in turn."""
    bpp = 4 if alpha else 3
    raw = bytearray()
    prev = bytes(len(pixels[0]) * bpp)
    for y, words in enumerate(pixels):
        line = bytearray()
        for w in words:
            line += rgb_bytes(w)
            if alpha:
                line.append(0xFF)
        kind = filters[y % len(filters)]
        if kind == 0:
            raw.append(0)
            raw += line
            prev = bytes(line)
            continue
        out = bytearray(len(line))
        for i, v in enumerate(line):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            pred = (0, a, b, (a + b) >> 1, paeth(a, b, c))[kind]
            out[i] = (v - pred) & 0xFF
        raw.append(kind)
        raw += out
        prev = bytes(line)

    def chunk(kind, body):
        return (
            struct.pack(">I", len(body))
            + kind
            + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
        )

    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), depth, 6 if alpha else 2, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(bytes(raw)))
        + chunk(b"IEND", b"")
    )


def framed(width, height, at, margins=(6, 30, 6, 6), window=board):
    """The desktop with the window at `at` inside a frame of its own, `margins` wide on the
    left, top, right and bottom: a title bar colour, and a title written in it."""
    pixels = picture(width, height, at, window)
    left, top = at
    ml, mt, mr, mb = margins
    for y in range(top - mt, top + H + mb):
        for x in range(left - ml, left + W + mr):
            if not (left <= x < left + W and top <= y < top + H):
                pixels[y][x] = 0x080808 if (x + y) % 7 else 0xF0F0F0
    return pixels


def with_pixel(x, y, word):
    return lambda px, py: word if (px, py) == (x, y) else board(px, py)


# A pixel inside a cell in the middle of the board, and a colour it never has.
CELL_PIXEL = (BOARD.pitch * (BOARD.cells // 2) + BOARD.size // 2, BOARD.pitch * (BOARD.cells // 3) + 1)
STRANGER = BOARD.states[0] ^ 0xFFFFFF
# The window's pixels that are background, in row order (none when the cells fill it).
BACKGROUND = [(x, y) for y in range(H) for x in range(W) if BOARD.in_cell(x, y) is None]


class CheckerTest(unittest.TestCase):
    def run_checker(self, data, *options):
        with tempfile.NamedTemporaryFile(suffix=".png") as f:
            f.write(data)
            f.flush()
            done = subprocess.run(
                [sys.executable, "-B", CHECKER, f.name, *options, "--board", BOARD.path],
                capture_output=True,
                text=True,
            )
        return done.returncode, done.stdout

    def test_right_pictures_pass(self):
        cases = [
            ("the window alone, RGB", encode(picture(W, H)), ()),
            ("every row filter", encode(picture(W, H), filters=range(5)), ()),
            ("every row filter, RGBA", encode(picture(W, H), alpha=True, filters=range(5)), ()),
            ("on a desktop", encode(picture(W + 120, H + 80, at=(37, 21))), ("--background", "203040")),
            ("in a corner", encode(picture(W + 20, H + 10, at=(20, 10))), ("--background", "203040")),
        ]
        for name, data, options in cases:
            with self.subTest(name):
                status, out = self.run_checker(data, *options)
                self.assertEqual(status, 0, out)
                self.assertIn("every one of its %d pixels exact" % (W * H), out)

    def test_frames(self):
        framing = ("--background", "203040", "--frame")
        stray = framed(W + 160, H + 120, (60, 50))
        stray[H + 100][5] = 0xFFFFFF  # a pointer left on the desktop
        wide = framed(W + 220, H + 120, (100, 50), margins=(70, 30, 6, 6))
        cases = [
            ("no frame", encode(picture(W + 120, H + 80, at=(37, 21))), 0,
             "at (37, 21) on a %d x %d" % (W + 120, H + 80)),
            ("a title bar and a border", encode(framed(W + 160, H + 120, (60, 50))), 0,
             "at (60, 50) in a frame (54, 20) to (%d, %d) on a %d x %d"
             % (66 + W, 56 + H, W + 160, H + 120)),
            ("a wrong pixel inside the frame", encode(framed(W + 160, H + 120, (60, 50),
             window=with_pixel(*CELL_PIXEL, STRANGER))), 1,
             "no exact %d x %d board is in it" % (W, H)),
            ("something apart from the frame", encode(stray), 1,
             "the pixel (5, %d) is neither the desktop nor of one piece" % (H + 100)),
            ("a frame too wide", encode(wide), 1, "more than 64 pixels wide"),
        ]
        for name, data, expected, message in cases:
            with self.subTest(name):
                status, out = self.run_checker(data, *framing)
                self.assertEqual(status, expected, out)
                self.assertIn(message, out)

    def test_wrong_pictures_name_the_first_wrong_pixel(self):
        desktop = ("--background", "203040")
        stray = picture(W + 120, H + 80, at=(37, 21))
        stray[21 + H // 2][10] = 0xFFFFFF  # a pointer left on the desktop
        cx, cy = CELL_PIXEL
        cases = [
            (
                "a cell pixel in another colour",
                encode(picture(W, H, window=with_pixel(cx, cy, STRANGER))),
                (),
                "first wrong pixel (%d, %d) = window pixel (%d, %d): expected %s, actual %s; "
                "1 of %d pixels wrong" % (cx, cy, cx, cy, hex6(BOARD.states[0]), hex6(STRANGER), W * H),
            ),
            (
                "the picture cut short",
                encode(picture(W - 10, H)),
                (),
                "the window is %d x %d at (0, 0), expected %d x %d" % (W - 10, H, W, H),
            ),
            (
                "something beside the window",
                encode(stray),
                desktop,
                "the window is %d x %d at (10, 21), expected %d x %d" % (W + 27, H, W, H),
            ),
            (
                "the board one pixel off in its window",
                encode(picture(W, H, window=lambda x, y: board(x - 1, y) if x else BOARD.background)),
                (),
                "first wrong pixel (0, 0) = window pixel (0, 0): expected %s, actual %s"
                % (hex6(BOARD.states[0]), hex6(BOARD.background)),
            ),
        ]
        if BACKGROUND:
            gx, gy = BACKGROUND[0]
            last = [(x, y) for (x, y) in BACKGROUND if x == W - 1]
            cases.append((
                "a background pixel drawn",
                encode(picture(W + 120, H + 80, at=(37, 21), window=with_pixel(gx, gy, BOARD.states[0]))),
                desktop,
                "first wrong pixel (%d, %d) = window pixel (%d, %d): expected %s, actual %s; "
                "1 of %d pixels wrong" % (37 + gx, 21 + gy, gx, gy, hex6(BOARD.background),
                                          hex6(BOARD.states[0]), (W + 120) * (H + 80)),
            ))
        if last:
            cases.append((
                "the last column drawn",
                encode(picture(W, H, window=lambda x, y: BOARD.states[0] if x == W - 1 else board(x, y))),
                (),
                "first wrong pixel (%d, %d) = window pixel (%d, %d): expected %s, actual %s; "
                "%d of %d pixels wrong" % (W - 1, last[0][1], W - 1, last[0][1], hex6(BOARD.background),
                                            hex6(BOARD.states[0]), len(last), W * H),
            ))
        for name, data, options, message in cases:
            with self.subTest(name):
                status, out = self.run_checker(data, *options)
                self.assertEqual(status, 1, out)
                self.assertIn(message, out)

    def test_no_window_and_unreadable_files(self):
        plain = [[DESKTOP] * 64 for _ in range(48)]
        cases = [
            ("only desktop", encode(plain), 2, "no window"),
            ("not a PNG", b"GIF89a" + bytes(100), 3, "not a PNG"),
            ("16-bit samples", encode(plain, depth=16), 3, "unsupported PNG"),
            ("cut-off data", encode(plain)[:-40], 3, ""),
        ]
        for name, data, expected, message in cases:
            with self.subTest(name):
                status, out = self.run_checker(data, "--background", "203040")
                self.assertEqual(status, expected, out)
                self.assertIn(message, out)

    def test_the_facts_it_reads(self):
        with tempfile.TemporaryDirectory() as folder:
            facts = os.path.join(folder, "board.env")
            with open(facts, "w") as f:
                f.write("KELVARINE_WINDOW_WIDTH=480\n")
            cases = [
                ("no such file", os.path.join(folder, "none.env"), "No such file"),
                ("a fact missing", facts, "bad or missing 'KELVARINE_WINDOW_TITLE'"),
            ]
            for name, path, message in cases:
                with self.subTest(name):
                    done = subprocess.run([sys.executable, "-B", CHECKER, "x.png", "--board", path],
                                          capture_output=True, text=True)
                    self.assertEqual(done.returncode, 3, done.stdout)
                    self.assertIn(message, done.stdout)


if __name__ == "__main__":
    unittest.main()
