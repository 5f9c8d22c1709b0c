#!/usr/bin/env python3
"""Checks a screenshot of Kelvarine against the board picture, every pixel.

    check_board_png.py FILE.png                  the picture is the window itself
    check_board_png.py FILE.png --background RGB the window lies somewhere on a desktop
                                                 of that one colour (hex, e.g. 203040)
    check_board_png.py FILE.png --background RGB --frame
                                                 the same, the window perhaps in a frame
                                                 of its own (title bar, border, shadow)
    --board FILE, anywhere: the board's facts (a build's board.env); by default the
    board.env beside this script, else the one in the tree's build/.

The window and the board are as app/Board.h states them, read from board.env: cell (x, y)
covers pixels pitch x .. pitch x + size - 1 and the same down, in the colour of state 0,
and every other pixel of the window is the background colour. With --background the
window is found as the bounding box of the pixels that differ from the desktop colour,
and every pixel outside it must be the desktop colour. With --frame that box may also be
a frame around the board, at most 64 pixels wide on any side and all of one piece with
it: the board is then found inside it, every pixel exact, and the frame's own pixels are
not checked. The line then says "in a frame (left, top) to (right, bottom)".

Exit status: 0 when every pixel is right; 1 when one is wrong (the first wrong pixel in
row order is named with its expected and actual colour) or the window has another size
(both sizes are named); 2 when no window is in the picture at all; 3 when the file is not
a PNG this reads (8-bit RGB or RGBA, not interlaced) or the board's facts cannot be read.
Standard library only.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class BadFacts(Exception):
    pass


def facts_path(named=None):
    """The board.env to read: the one named, else the one beside this script (where a test
    copies the two together), else the one in the build/ of the tree this script is in."""
    if named:
        return named
    beside = os.path.join(HERE, "board.env")
    if os.path.exists(beside):
        return beside
    return os.path.join(HERE, os.pardir, os.pardir, "build", "board.env")


class Board:
    """The window and the board as a build's board.env states them (written by the build
    from app/Board.h): size, title, cell geometry and colours (0xRRGGBB words)."""

    def __init__(self, path=None):
        path = facts_path(path)
        facts = {}
        try:
            with open(path) as f:
                for line in f:
                    line = line.strip()
                    if line and not line.startswith("#") and "=" in line:
                        name, value = line.split("=", 1)
                        facts[name] = value.strip("'")
        except OSError as e:
            raise BadFacts(
                "the board's facts: %s (a configured build writes board.env: cmake --preset "
                "release; or name one with --board FILE)" % e
            )
        try:
            self.title = facts["KELVARINE_WINDOW_TITLE"]
            self.width = int(facts["KELVARINE_WINDOW_WIDTH"])
            self.height = int(facts["KELVARINE_WINDOW_HEIGHT"])
            self.cells = int(facts["KELVARINE_BOARD_CELLS"])
            self.pitch = int(facts["KELVARINE_CELL_PITCH"])
            self.size = int(facts["KELVARINE_CELL_SIZE"])
            self.background = int(facts["KELVARINE_BACKGROUND_COLOUR"], 16) & 0xFFFFFF
            self.states = [int(w, 16) & 0xFFFFFF for w in facts["KELVARINE_STATE_COLOURS"].split()]
        except (KeyError, ValueError) as e:
            raise BadFacts("the board's facts in %s: bad or missing %s" % (path, e))
        self.path = path
        self.pixels = self.width * self.height
        self._rows = {}

    def in_cell(self, x, y):
        """The cell (cx, cy) whose square holds window pixel (x, y), or None."""
        cx, cy = x // self.pitch, y // self.pitch
        inside = 0 <= cx < self.cells and 0 <= cy < self.cells
        if inside and x % self.pitch < self.size and y % self.pitch < self.size:
            return cx, cy
        return None

    def pixel(self, x, y, state=lambda cx, cy: 0):
        """Window pixel (x, y) as a 0xRRGGBB word, each cell in state(cx, cy)."""
        cell = self.in_cell(x, y)
        return self.background if cell is None else self.states[state(*cell)]

    def row(self, y):
        """Window row y with every cell in state 0, as RGB bytes."""
        if y not in self._rows:
            background = rgb_bytes(self.background)
            line = b""
            if 0 <= y < self.cells * self.pitch and y % self.pitch < self.size:
                cell = rgb_bytes(self.states[0]) * self.size
                line = ((cell + background * (self.pitch - self.size)) * self.cells)[: 3 * self.width]
            self._rows[y] = line + background * (self.width - len(line) // 3)
        return self._rows[y]


def board_of_test(argv):
    """The Board a test program is given: --board FILE, taken out of argv (so that unittest
    never sees it), or else the default of facts_path."""
    named = None
    if "--board" in argv:
        at = argv.index("--board")
        named = argv[at + 1]
        del argv[at : at + 2]
    return Board(named)


class BadPng(Exception):
    pass


def decode_png(data):
    """Decodes PNG bytes: (width, height, channels, rows), channels 3 (R, G, B) or 4 (with
    alpha), each row a bytearray of that many bytes a pixel."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise BadPng("not a PNG file")
    pos = 8
    header = None
    packed = []
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if len(body) != length:
            raise BadPng("truncated chunk " + kind.decode("latin-1"))
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None or not packed:
        raise BadPng("no image header or no image data")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise BadPng(
            "unsupported PNG: bit depth %d, colour type %d, interlace %d" % (depth, colour, interlace)
        )
    bpp = 3 if colour == 2 else 4
    try:
        raw = zlib.decompress(b"".join(packed))
    except zlib.error as e:
        raise BadPng("bad image data: %s" % e)
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise BadPng("image data is %d bytes, expected %d" % (len(raw), height * (stride + 1)))

    rows = []
    prev = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1 : start + 1 + stride])
        if kind == 0:
            pass
        elif kind == 1:  # Sub
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:  # Up
            line = bytearray((a + b) & 0xFF for a, b in zip(line, prev))
        elif kind == 3:  # Average
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:  # Paeth
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        else:
            raise BadPng("unknown row filter %d in row %d" % (kind, y))
        prev = line
        rows.append(line)
    return width, height, bpp, rows


def read_png(path):
    """Returns (width, height, rows), each row a bytes object of 3 bytes (R, G, B) a pixel."""
    with open(path, "rb") as f:
        data = f.read()
    width, height, bpp, lines = decode_png(data)
    if bpp == 3:
        return width, height, [bytes(line) for line in lines]
    # Alpha dropped: a screenshot's alpha says nothing about the picture.
    rows = []
    for line in lines:
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
        rows.append(bytes(rgb))
    return width, height, rows


def rgb_bytes(word):
    return bytes(((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF))


def find_window(width, rows, background):
    """Bounding box (left, top, right, bottom; right and bottom exclusive) of the pixels
    that are not the background colour, or None when there are none."""
    plain = rgb_bytes(background) * width
    top = bottom = None
    left, right = width, 0
    for y, row in enumerate(rows):
        if row == plain:
            continue
        if top is None:
            top = y
        bottom = y + 1
        pixels = [row[i : i + 3] for i in range(0, len(row), 3)]
        colour = rgb_bytes(background)
        first = next(x for x, p in enumerate(pixels) if p != colour)
        last = max(x for x, p in enumerate(pixels) if p != colour)
        left, right = min(left, first), max(right, last + 1)
    if top is None:
        return None
    return left, top, right, bottom


FRAME_MARGIN = 64


def find_board(board, rows, box):
    """(left, top) of a board exact at every pixel inside box, or None."""
    left, top, right, bottom = box
    want = [board.row(dy) for dy in range(board.height)]
    for y in range(top, bottom - board.height + 1):
        row = rows[y]
        at = row.find(want[0], left * 3, right * 3)
        while at >= 0:
            if at % 3 == 0:
                x = at // 3
                if all(rows[y + dy][x * 3 : (x + board.width) * 3] == want[dy] for dy in range(board.height)):
                    return x, y
            at = row.find(want[0], at + 1, right * 3)
    return None


def loose_pixel(board, rows, box, board_at, background):
    """The first pixel (x, y) in box that is not the desktop colour and not of one piece with
    the board (joined to it through such pixels), or None."""
    left, top, right, bottom = box
    bx, by = board_at
    w, h = board.width, board.height
    colour = rgb_bytes(background)
    inside = lambda x, y: bx <= x < bx + w and by <= y < by + h
    seen = set()
    todo = []
    for x in range(bx - 1, bx + w + 1):
        todo += [(x, by - 1), (x, by + h)]
    for y in range(by, by + h):
        todo += [(bx - 1, y), (bx + w, y)]
    while todo:
        x, y = todo.pop()
        if (x, y) in seen or not (left <= x < right and top <= y < bottom) or inside(x, y):
            continue
        seen.add((x, y))
        if rows[y][3 * x : 3 * x + 3] == colour:
            continue
        todo += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
    for y in range(top, bottom):
        for x in range(left, right):
            if (x, y) not in seen and not inside(x, y) and rows[y][3 * x : 3 * x + 3] != colour:
                return x, y
    return None


def check_framed(board, path, width, height, rows, box, background):
    """The check of a window that may have a frame: a status as main returns it."""
    left, top, right, bottom = box
    at = find_board(board, rows, box)
    if at is None:
        print(
            "%s: the window is %d x %d at (%d, %d), and no exact %d x %d board is in it"
            % (path, right - left, bottom - top, left, top, board.width, board.height)
        )
        return 1
    x, y = at
    margins = (x - left, y - top, right - x - board.width, bottom - y - board.height)
    if max(margins) > FRAME_MARGIN:
        print(
            "%s: the board at (%d, %d) has a frame (%d, %d) to (%d, %d) more than %d pixels wide"
            % (path, x, y, left, top, right, bottom, FRAME_MARGIN)
        )
        return 1
    loose = loose_pixel(board, rows, box, at, background)
    if loose is not None:
        print(
            "%s: the pixel (%d, %d) is neither the desktop nor of one piece with the board's frame"
            % ((path,) + loose)
        )
        return 1
    frame = "" if margins == (0, 0, 0, 0) else " in a frame (%d, %d) to (%d, %d)" % box
    print(
        "%s: the board, every one of its %d pixels exact, at (%d, %d)%s on a %d x %d picture"
        % (path, board.pixels, x, y, frame, width, height)
    )
    return 0


def main(argv):
    args = argv[1:]
    named = None
    if "--board" in args:
        at = args.index("--board")
        named = args[at + 1] if at + 1 < len(args) else ""
        args = args[:at] + args[at + 2 :]
    background = None
    framed = len(args) == 4 and args[3] == "--frame"
    if framed:
        args = args[:3]
    if len(args) == 3 and args[1] == "--background":
        background = int(args[2], 16)
        args = args[:1]
    elif framed:
        args = []
    if len(args) != 1:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 3
    path = args[0]
    try:
        board = Board(named)
    except BadFacts as e:
        print("%s: %s" % (path, e))
        return 3
    try:
        width, height, rows = read_png(path)
    except (OSError, BadPng) as e:
        print("%s: %s" % (path, e))
        return 3

    if background is None:
        box = (0, 0, width, height)
    else:
        box = find_window(width, rows, background)
        if box is None:
            print("%s: no window: every pixel is the desktop colour %06X" % (path, background))
            return 2
    if framed:
        return check_framed(board, path, width, height, rows, box, background)
    left, top, right, bottom = box
    if right - left != board.width or bottom - top != board.height:
        print(
            "%s: the window is %d x %d at (%d, %d), expected %d x %d"
            % (path, right - left, bottom - top, left, top, board.width, board.height)
        )
        return 1

    plain = rgb_bytes(background) * width if background is not None else b""
    wrong = 0
    first = None
    for y, row in enumerate(rows):
        if top <= y < bottom:
            want = plain[: left * 3] + board.row(y - top) + plain[right * 3 :]
        else:
            want = plain
        if row == want:
            continue
        for x in range(width):
            got, exp = row[3 * x : 3 * x + 3], want[3 * x : 3 * x + 3]
            if got == exp:
                continue
            wrong += 1
            if first is None:
                where = "(%d, %d)" % (x, y)
                if left <= x < right and top <= y < bottom:
                    where += " = window pixel (%d, %d)" % (x - left, y - top)
                else:
                    where += " outside the window"
                first = "first wrong pixel %s: expected %s, actual %s" % (
                    where,
                    exp.hex().upper(),
                    got.hex().upper(),
                )
    if wrong:
        print("%s: %s; %d of %d pixels wrong" % (path, first, wrong, width * height))
        return 1
    print(
        "%s: the board, every one of its %d pixels exact, at (%d, %d) on a %d x %d picture"
        % (path, board.pixels, left, top, width, height)
    )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
