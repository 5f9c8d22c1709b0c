#!/usr/bin/env python3
"""The screenshot checker against pictures made here: right ones in every PNG row filter
and pixel layout it reads, and wrong ones whose first wrong pixel it must name."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_board_png.py")
DESKTOP = 0x203040


def board(x, y):
    return 0x464646 if x % 16 < 14 and y % 16 < 14 else 0x000000


def picture(width, height, at=None, window=board):
    """A width x height picture of words: the desktop with the window at `at`, or the
    window alone when `at` is None."""
    pixels = [[DESKTOP] * width for _ in range(height)]
    left, top = at if at else (0, 0)
    for y in range(480):
        for x in range(480):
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
            line += bytes(((w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF))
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
    for y in range(top - mt, top + 480 + mb):
        for x in range(left - ml, left + 480 + mr):
            if not (left <= x < left + 480 and top <= y < top + 480):
                pixels[y][x] = 0x080808 if (x + y) % 7 else 0xF0F0F0
    return pixels


def with_pixel(x, y, word):
    return lambda px, py: word if (px, py) == (x, y) else board(px, py)


class CheckerTest(unittest.TestCase):
    def run_checker(self, data, *options):
        with tempfile.NamedTemporaryFile(suffix=".png") as f:
            f.write(data)
            f.flush()
            done = subprocess.run(
                [sys.executable, CHECKER, f.name, *options], capture_output=True, text=True
            )
        return done.returncode, done.stdout

    def test_right_pictures_pass(self):
        cases = [
            ("the window alone, RGB", encode(picture(480, 480)), ()),
            ("every row filter", encode(picture(480, 480), filters=range(5)), ()),
            ("every row filter, RGBA", encode(picture(480, 480), alpha=True, filters=range(5)), ()),
            ("on a desktop", encode(picture(600, 560, at=(37, 21))), ("--background", "203040")),
            ("in a corner", encode(picture(500, 490, at=(20, 10))), ("--background", "203040")),
        ]
        for name, data, options in cases:
            with self.subTest(name):
                status, out = self.run_checker(data, *options)
                self.assertEqual(status, 0, out)
                self.assertIn("every one of its 230400 pixels exact", out)

    def test_frames(self):
        framing = ("--background", "203040", "--frame")
        stray = framed(640, 600, (60, 50))
        stray[580][5] = 0xFFFFFF  # a pointer left on the desktop
        wide = framed(700, 600, (100, 50), margins=(70, 30, 6, 6))
        cases = [
            ("no frame", encode(picture(600, 560, at=(37, 21))), 0, "at (37, 21) on a 600 x 560"),
            ("a title bar and a border", encode(framed(640, 600, (60, 50))), 0,
             "at (60, 50) in a frame (54, 20) to (546, 536) on a 640 x 600"),
            ("a wrong pixel inside the frame", encode(framed(640, 600, (60, 50),
             window=with_pixel(100, 100, 0xDC0000))), 1, "no exact 480 x 480 board is in it"),
            ("something apart from the frame", encode(stray), 1,
             "the pixel (5, 580) is neither the desktop nor of one piece"),
            ("a frame too wide", encode(wide), 1, "more than 64 pixels wide"),
        ]
        for name, data, expected, message in cases:
            with self.subTest(name):
                status, out = self.run_checker(data, *framing)
                self.assertEqual(status, expected, out)
                self.assertIn(message, out)

    def test_wrong_pictures_name_the_first_wrong_pixel(self):
        desktop = ("--background", "203040")
        stray = picture(600, 560, at=(37, 21))
        stray[500][10] = 0xFFFFFF  # a pointer left on the desktop
        cases = [
            (
                "a cell pixel in another colour",
                encode(picture(480, 480, window=with_pixel(200, 300, 0xDC0000))),
                (),
                "first wrong pixel (200, 300) = window pixel (200, 300): "
                "expected 464646, actual DC0000; 1 of 230400 pixels wrong",
            ),
            (
                "a gap pixel drawn",
                encode(picture(600, 560, at=(37, 21), window=with_pixel(14, 0, 0x464646))),
                desktop,
                "first wrong pixel (51, 21) = window pixel (14, 0): "
                "expected 000000, actual 464646; 1 of 336000 pixels wrong",
            ),
            (
                "the last undrawn column drawn",
                encode(picture(480, 480, window=lambda x, y: 0x464646 if x == 479 else board(x, y))),
                (),
                "first wrong pixel (479, 0) = window pixel (479, 0): "
                "expected 000000, actual 464646; 480 of 230400 pixels wrong",
            ),
            (
                "something beside the window",
                encode(stray),
                desktop,
                "the window is 507 x 480 at (10, 21), expected 480 x 480",
            ),
            (
                "the picture cut short",
                encode(picture(470, 480)),
                (),
                "the window is 470 x 480 at (0, 0), expected 480 x 480",
            ),
            (
                "the board one pixel off in its window",
                encode(picture(480, 480, window=lambda x, y: board(x - 1, y) if x else 0)),
                (),
                "first wrong pixel (0, 0) = window pixel (0, 0): expected 464646, actual 000000",
            ),
        ]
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


if __name__ == "__main__":
    unittest.main()
