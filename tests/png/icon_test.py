#!/usr/bin/env python3
"""The committed icon against the board's colours: packaging/icons/kelvarine.svg draws its
cells in the colours of the cell states and its ground in the background colour, and every
picture drawn from it (the hicolor PNGs and each image of kelvarine.ico) shows each cell
in the SVG's colour. packaging/make-icons.sh draws all of them from app/Board.h, and each
failure says to rerun it.

    icon_test.py [--board FILE] [unittest's options]

(--board as for check_board_png.py: a build's board.env; by default the checker's choice.)"""

import os
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
from check_board_png import BadPng, board_of_test, decode_png  # noqa: E402

BOARD = board_of_test(sys.argv)

ICONS = os.path.join(HERE, os.pardir, os.pardir, "packaging", "icons")
SVG = os.path.join(ICONS, "kelvarine.svg")
RERUN = "rerun packaging/make-icons.sh, which draws the icon from app/Board.h"


def shown(path):
    return os.path.relpath(os.path.normpath(path), os.path.join(HERE, os.pardir, os.pardir))


def hex_colour(word):
    return "#%06x" % word


def read_svg():
    """(side, ground colour, [(x, y, width, height, colour)] of the cells), colours as
    0xRRGGBB words; the ground is the rectangle without a position, the cells the others."""
    root = ElementTree.parse(SVG).getroot()
    side = float(root.get("viewBox").split()[2])
    ground = None
    cells = []
    for rect in root.iter("{http://www.w3.org/2000/svg}rect"):
        colour = int(rect.get("fill").lstrip("#"), 16)
        if rect.get("x") is None:
            ground = colour
        else:
            cells.append(tuple(float(rect.get(k)) for k in ("x", "y", "width", "height")) + (colour,))
    return side, ground, cells


def bmp_pixels(data):
    """(width, height, pixel(x, y) as 0xRRGGBB) of an icon's 32-bit BMP image."""
    size, width, height2, _, bits = struct.unpack("<IiiHH", data[:16])
    if bits != 32:
        raise BadPng("a %d-bit image" % bits)
    height = height2 // 2  # the AND mask follows the colours
    stride = width * 4

    def pixel(x, y):
        i = size + (height - 1 - y) * stride + 4 * x
        b, g, r = data[i], data[i + 1], data[i + 2]
        return r << 16 | g << 8 | b

    return width, height, pixel


def png_pixels(data):
    width, height, channels, rows = decode_png(data)

    def pixel(x, y):
        r, g, b = rows[y][channels * x : channels * x + 3]
        return r << 16 | g << 8 | b

    return width, height, pixel


def pictures():
    """Every picture drawn from the SVG: (name, width, height, pixel)."""
    found = []
    hicolor = os.path.join(ICONS, "hicolor")
    for size in sorted(os.listdir(hicolor), key=lambda s: int(s.split("x")[0])):
        path = os.path.join(hicolor, size, "apps", "kelvarine.png")
        with open(path, "rb") as f:
            found.append((shown(path),) + png_pixels(f.read()))
    ico = os.path.join(ICONS, "kelvarine.ico")
    with open(ico, "rb") as f:
        data = f.read()
    _, _, count = struct.unpack("<HHH", data[:6])
    for i in range(count):
        size, offset = struct.unpack("<II", data[6 + 16 * i + 8 : 6 + 16 * i + 16])
        image = data[offset : offset + size]
        read = png_pixels if image.startswith(b"\x89PNG") else bmp_pixels
        width, height, pixel = read(image)
        found.append(("%s, its %d x %d image" % (shown(ico), width, height), width, height, pixel))
    return found


class IconTest(unittest.TestCase):
    def test_the_svg_draws_in_the_boards_colours(self):
        side, ground, cells = read_svg()
        if ground != BOARD.background:
            self.fail("%s: the ground is %s, the board's background %s: %s"
                      % (shown(SVG), hex_colour(ground), hex_colour(BOARD.background), RERUN))
        drawn = sorted({hex_colour(c[4]) for c in cells})
        stated = sorted({hex_colour(word) for word in BOARD.states})
        if drawn != stated:
            self.fail("%s: its cells are %s, the cell states' colours %s: %s"
                      % (shown(SVG), ", ".join(drawn), ", ".join(stated), RERUN))

    def test_every_picture_is_drawn_from_the_svg(self):
        side, _, cells = read_svg()
        for name, width, height, pixel in pictures():
            with self.subTest(name):
                self.assertEqual(width, height, name)
                scale = width / side
                for x, y, w, h, colour in cells:
                    px, py = int((x + w / 2) * scale), int((y + h / 2) * scale)
                    if pixel(px, py) != colour:
                        self.fail("%s: pixel (%d, %d) is %s, where %s draws the cell at (%g, %g) "
                                  "in %s: %s" % (name, px, py, hex_colour(pixel(px, py)), shown(SVG),
                                                 x, y, hex_colour(colour), RERUN))


if __name__ == "__main__":
    unittest.main()
