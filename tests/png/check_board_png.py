#!/usr/bin/env python3
"""Checks a screenshot of Kelvarine against the board picture, every pixel.

    check_board_png.py FILE.png                  the picture is the window itself
    check_board_png.py FILE.png --background RGB the window lies somewhere on a desktop
                                                 of that one colour (hex, e.g. 203040)
    check_board_png.py FILE.png --background RGB --frame
                                                 the same, the window perhaps in a frame
                                                 of its own (title bar, border, shadow)

The window is 480 x 480: cell (x, y) covers pixels 16x .. 16x + 13 and 16y .. 16y + 13
in grey 0x464646, every other pixel of it is black. With --background the window is
found as the bounding box of the pixels that differ from the desktop colour, and every
pixel outside it must be the desktop colour. With --frame that box may also be a frame
around the board, at most 64 pixels wide on any side and all of one piece with it: the
board is then found inside it, every pixel exact, and the frame's own pixels are not
checked. The line then says "in a frame (left, top) to (right, bottom)".

Exit status: 0 when every pixel is right; 1 when one is wrong (the first wrong pixel in
row order is named with its expected and actual colour); 2 when no window is in the
picture at all; 3 when the file is not a PNG this reads (8-bit RGB or RGBA, not
interlaced). Standard library only.
"""

import struct
import sys
import zlib

WINDOW = 480
GREY = 0x464646
BLACK = 0x000000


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


def board_row(y):
    """The 480 pixels of window row y, as RGB bytes."""
    if y % 16 >= 14:
        return rgb_bytes(BLACK) * WINDOW
    cell = rgb_bytes(GREY) * 14 + rgb_bytes(BLACK) * 2
    return cell * (WINDOW // 16)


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


def find_board(rows, box):
    """(left, top) of a board exact at every pixel inside box, or None."""
    left, top, right, bottom = box
    first = board_row(0)
    for y in range(top, bottom - WINDOW + 1):
        row = rows[y]
        at = row.find(first, left * 3, right * 3)
        while at >= 0:
            if at % 3 == 0:
                x = at // 3
                if all(rows[y + dy][x * 3 : x * 3 + WINDOW * 3] == board_row(dy) for dy in range(WINDOW)):
                    return x, y
            at = row.find(first, at + 1, right * 3)
    return None


def loose_pixel(rows, box, board_at, background):
    """The first pixel (x, y) in box that is not the desktop colour and not of one piece with
    the board (joined to it through such pixels), or None."""
    left, top, right, bottom = box
    bx, by = board_at
    colour = rgb_bytes(background)
    inside = lambda x, y: bx <= x < bx + WINDOW and by <= y < by + WINDOW
    seen = set()
    todo = []
    for x in range(bx - 1, bx + WINDOW + 1):
        todo += [(x, by - 1), (x, by + WINDOW)]
    for y in range(by, by + WINDOW):
        todo += [(bx - 1, y), (bx + WINDOW, y)]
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


def check_framed(path, width, height, rows, box, background):
    """The check of a window that may have a frame: a status as main returns it."""
    left, top, right, bottom = box
    at = find_board(rows, box)
    if at is None:
        print(
            "%s: the window is %d x %d at (%d, %d), and no exact %d x %d board is in it"
            % (path, right - left, bottom - top, left, top, WINDOW, WINDOW)
        )
        return 1
    x, y = at
    margins = (x - left, y - top, right - x - WINDOW, bottom - y - WINDOW)
    if max(margins) > FRAME_MARGIN:
        print(
            "%s: the board at (%d, %d) has a frame (%d, %d) to (%d, %d) more than %d pixels wide"
            % (path, x, y, left, top, right, bottom, FRAME_MARGIN)
        )
        return 1
    loose = loose_pixel(rows, box, at, background)
    if loose is not None:
        print(
            "%s: the pixel (%d, %d) is neither the desktop nor of one piece with the board's frame"
            % ((path,) + loose)
        )
        return 1
    frame = "" if margins == (0, 0, 0, 0) else " in a frame (%d, %d) to (%d, %d)" % box
    print(
        "%s: the board, every one of its %d pixels exact, at (%d, %d)%s on a %d x %d picture"
        % (path, WINDOW * WINDOW, x, y, frame, width, height)
    )
    return 0


def main(argv):
    args = argv[1:]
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
        return check_framed(path, width, height, rows, box, background)
    left, top, right, bottom = box
    if right - left != WINDOW or bottom - top != WINDOW:
        print(
            "%s: the window is %d x %d at (%d, %d), expected %d x %d"
            % (path, right - left, bottom - top, left, top, WINDOW, WINDOW)
        )
        return 1

    plain = rgb_bytes(background) * width if background is not None else b""
    wrong = 0
    first = None
    for y, row in enumerate(rows):
        if top <= y < bottom:
            want = plain[: left * 3] + board_row(y - top) + plain[right * 3 :]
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
        % (path, WINDOW * WINDOW, left, top, width, height)
    )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
