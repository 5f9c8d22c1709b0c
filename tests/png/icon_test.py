#!/usr/bin/env python3
"""The icon against the board's facts: kelvarine.svg draws three by three cells of the
board, at the board's pitch and drawn size, on its background, the middle one in state 1's
colour, the last in state 2's and the others in state 0's, and every picture drawn from it
(the hicolor PNGs and each image of kelvarine.ico) shows each cell in the SVG's colour.
packaging/make-icons.sh draws all of them from the facts, and each failure says to rerun it.

    icon_test.py [--board FILE] [--icons DIR] [unittest's options]

(--board FILE: a build's board.env; by default the one in the tree's build/. --icons DIR:
the icons, by default the committed ones in packaging/icons/.) The pictures are read with
Pillow."""

import os
import sys
import unittest
import xml.etree.ElementTree as ElementTree

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from board_facts import board_of_test, take_option  # noqa: E402

BOARD = board_of_test(sys.argv)

ICONS = take_option(sys.argv, "--icons") or os.path.join(HERE, os.pardir, os.pardir, "packaging",
                                                          "icons")
SVG = os.path.join(ICONS, "kelvarine.svg")
RERUN = "rerun packaging/make-icons.sh, which draws the icon from the board's facts"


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


def read(name, image):
    """(name, width, height, pixel(x, y) as 0xRRGGBB) of a picture."""
    rgb = image.convert("RGB")

    def pixel(x, y):
        r, g, b = rgb.getpixel((x, y))
        return r << 16 | g << 8 | b

    return (name,) + rgb.size + (pixel,)


def pictures():
    """Every picture drawn from the SVG: (name, width, height, pixel)."""
    found = []
    hicolor = os.path.join(ICONS, "hicolor")
    for size in sorted(os.listdir(hicolor), key=lambda s: int(s.split("x")[0])):
        path = os.path.join(hicolor, size, "apps", "kelvarine.png")
        with Image.open(path) as image:
            found.append(read(shown(path), image))
    ico = os.path.join(ICONS, "kelvarine.ico")
    with Image.open(ico) as icon:
        for width, height in sorted(icon.ico.sizes()):
            name = "%s, its %d x %d image" % (shown(ico), width, height)
            found.append(read(name, icon.ico.getimage((width, height))))
    return found


def board_corner():
    """(side, ground, cells) as read_svg gives them, of three by three cells of the board."""
    margin = (BOARD.pitch - BOARD.size) // 2
    cells = []
    for cy in range(3):
        for cx in range(3):
            state = {(1, 1): 1, (2, 2): 2}.get((cx, cy), 0)
            cells.append((float(margin + cx * BOARD.pitch), float(margin + cy * BOARD.pitch),
                          float(BOARD.size), float(BOARD.size), BOARD.states[state]))
    return float(3 * BOARD.pitch), BOARD.background, cells


class IconTest(unittest.TestCase):
    def test_the_svg_draws_the_boards_corner(self):
        def described(side, ground, cells):
            return ["side %g, ground %s" % (side, hex_colour(ground))] + [
                "cell at (%g, %g), %g x %g, %s" % (c[:4] + (hex_colour(c[4]),)) for c in cells]

        drawn, stated = described(*read_svg()), described(*board_corner())
        for at, (found, expected) in enumerate(zip(drawn, stated)):
            if found != expected:
                self.fail("%s: its %s is %s, the board's %s: %s"
                          % (shown(SVG), "layout" if at == 0 else "rectangle %d" % at, found,
                             expected, RERUN))
        if len(drawn) != len(stated):
            self.fail("%s: %d rectangles, the board's corner %d: %s"
                      % (shown(SVG), len(drawn), len(stated), RERUN))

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
