#!/usr/bin/env python3
"""Draws the 15 x 15 smiley pictures of geocache log pages and writes them as GIF files.

    tools/make-smileys.py [FOLDER]      (default: resources/images next to tools/)

The pictures are made here from simple shapes, so the script needs nothing but Python.
"""

import math
import os
import sys

SIZE = 15
CENTER = 7.0
RADIUS = 6.9

# Palette index 0 is transparent.
PALETTE = [
    (255, 255, 255),  # 0 transparent
    (40, 30, 10),     # 1 outline and features
    (255, 214, 40),   # 2 face
    (255, 255, 255),  # 3 white
    (215, 30, 30),    # 4 red
    (250, 140, 150),  # 5 pink
    (40, 90, 220),    # 6 blue
    (30, 160, 50),    # 7 green
]
OUTLINE, FACE, WHITE, RED, PINK, BLUE, GREEN = 1, 2, 3, 4, 5, 6, 7


class Picture:
    def __init__(self, face=FACE):
        self.pixels = [[0] * SIZE for _ in range(SIZE)]
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x - CENTER, y - CENTER)
                if d <= RADIUS - 1:
                    self.pixels[y][x] = face
                elif d <= RADIUS:
                    self.pixels[y][x] = OUTLINE

    def dot(self, x, y, colour=OUTLINE):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.pixels[y][x] = colour

    def dots(self, points, colour=OUTLINE):
        for x, y in points:
            self.dot(x, y, colour)

    def line(self, x0, y0, x1, y1, colour=OUTLINE):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def disc(self, cx, cy, r, colour):
        for y in range(SIZE):
            for x in range(SIZE):
                if math.hypot(x - cx, y - cy) <= r:
                    self.dot(x, y, colour)


def eyes(p, colour=OUTLINE):
    p.dots([(5, 5), (5, 6), (9, 5), (9, 6)], colour)


def smile(p):
    p.dots([(4, 9), (5, 10), (6, 10), (7, 10), (8, 10), (9, 10), (10, 9)])


def frown(p):
    p.dots([(4, 11), (5, 10), (6, 10), (7, 10), (8, 10), (9, 10), (10, 11)])


def flat_mouth(p):
    p.line(5, 10, 9, 10)


def draw_smile(p):
    eyes(p)
    smile(p)


def draw_big(p):
    eyes(p)
    p.line(4, 9, 10, 9)
    p.line(5, 10, 9, 10)
    p.line(6, 11, 8, 11)
    p.dots([(6, 10), (7, 10), (8, 10)], RED)


def draw_cool(p):
    p.line(3, 5, 11, 5)
    p.dots([(4, 6), (5, 6), (6, 6), (8, 6), (9, 6), (10, 6)])
    smile(p)


def draw_blush(p):
    eyes(p)
    smile(p)
    p.dots([(3, 8), (4, 8), (10, 8), (11, 8)], PINK)


def draw_tongue(p):
    eyes(p)
    p.line(4, 9, 10, 9)
    p.dots([(7, 10), (8, 10), (7, 11), (8, 11)], RED)


def draw_evil(p):
    p.dots([(4, 4), (5, 5), (10, 4), (9, 5)])
    p.dots([(5, 6), (9, 6)])
    p.dots([(2, 1), (3, 2), (12, 1), (11, 2)], RED)
    smile(p)


def draw_wink(p):
    p.dots([(5, 5), (5, 6)])
    p.line(8, 6, 10, 6)
    smile(p)


def draw_clown(p):
    eyes(p, BLUE)
    p.disc(7, 8, 1.2, RED)
    smile(p)


def draw_black_eye(p):
    p.disc(9, 5.5, 1.8, BLUE)
    eyes(p)
    smile(p)


def draw_eightball(p):
    p.disc(CENTER, CENTER, RADIUS - 1, OUTLINE)
    p.disc(7, 6, 2.6, WHITE)
    p.dots([(7, 4), (6, 5), (8, 5), (7, 6), (6, 7), (8, 7), (7, 8)])


def draw_frown(p):
    eyes(p)
    frown(p)


def draw_shy(p):
    p.dots([(5, 7), (9, 7)])
    p.dots([(3, 9), (11, 9)], PINK)
    p.line(6, 10, 8, 10)


def draw_shocked(p):
    for x in (5, 9):
        p.dots([(x - 1, 4), (x, 4), (x - 1, 5), (x, 5)], WHITE)
        p.dot(x, 5)
    p.dots([(6, 9), (7, 8), (8, 9), (6, 10), (8, 10), (7, 11)])


def draw_angry(p):
    p.line(4, 4, 6, 5)
    p.line(10, 4, 8, 5)
    p.dots([(5, 6), (9, 6)])
    frown(p)


def draw_dead(p):
    for x in (5, 9):
        p.dots([(x - 1, 4), (x + 1, 4), (x, 5), (x - 1, 6), (x + 1, 6)])
    flat_mouth(p)


def draw_sleepy(p):
    p.line(4, 6, 6, 6)
    p.line(8, 6, 10, 6)
    p.dots([(7, 9), (6, 10), (8, 10), (7, 11)])
    p.dots([(11, 1), (12, 1), (13, 1), (12, 2), (11, 3), (12, 3), (13, 3)], BLUE)


def draw_kisses(p):
    eyes(p)
    p.dots([(6, 9), (8, 9), (7, 10), (6, 11), (8, 11)], RED)


def draw_approve(p):
    draw_smile(p)
    p.dots([(9, 3), (10, 4), (11, 3), (12, 2), (13, 1)], GREEN)


def draw_disapprove(p):
    eyes(p)
    flat_mouth(p)
    p.dots([(10, 1), (12, 1), (11, 2), (10, 3), (12, 3)], RED)


def draw_question(p):
    p.dots([(6, 3), (7, 3), (8, 3), (5, 4), (9, 4), (9, 5), (8, 6), (7, 7), (7, 8), (7, 10)], BLUE)


SMILEYS = [
    ("icon_smile.gif", draw_smile, FACE),
    ("icon_smile_big.gif", draw_big, FACE),
    ("icon_smile_cool.gif", draw_cool, FACE),
    ("icon_smile_blush.gif", draw_blush, FACE),
    ("icon_smile_tongue.gif", draw_tongue, FACE),
    ("icon_smile_evil.gif", draw_evil, RED),
    ("icon_smile_wink.gif", draw_wink, FACE),
    ("icon_smile_clown.gif", draw_clown, FACE),
    ("icon_smile_black_eye.gif", draw_black_eye, FACE),
    ("icon_smile_eightball.gif", draw_eightball, FACE),
    ("icon_smile_frown.gif", draw_frown, FACE),
    ("icon_smile_shy.gif", draw_shy, FACE),
    ("icon_smile_shocked.gif", draw_shocked, FACE),
    ("icon_smile_angry.gif", draw_angry, RED),
    ("icon_smile_dead.gif", draw_dead, FACE),
    ("icon_smile_sleepy.gif", draw_sleepy, FACE),
    ("icon_smile_kisses.gif", draw_kisses, FACE),
    ("icon_smile_approve.gif", draw_approve, FACE),
    ("icon_smile_disapprove.gif", draw_disapprove, FACE),
    ("icon_smile_question.gif", draw_question, FACE),
]


def lzw_codes(indices, min_code_size):
    """The GIF variant of LZW: (code, width) pairs, starting with a clear code."""
    clear = 1 << min_code_size
    end = clear + 1
    width = min_code_size + 1
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    codes = [(clear, width)]
    word = ()
    for index in indices:
        longer = word + (index,)
        if longer in table:
            word = longer
            continue
        codes.append((table[word], width))
        if next_code < 4096:
            table[longer] = next_code
            next_code += 1
            # The decoder adds its entry one code later, so it widens after reading this one.
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            codes.append((clear, width))
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            width = min_code_size + 1
        word = (index,)
    codes.append((table[word], width))
    # The decoder still adds the entry of the last code, and may widen before the end code.
    if next_code >= (1 << width) and width < 12:
        width += 1
    codes.append((end, width))
    return codes


def pack_bits(codes):
    out = bytearray()
    accumulator = 0
    count = 0
    for code, width in codes:
        accumulator |= code << count
        count += width
        while count >= 8:
            out.append(accumulator & 0xFF)
            accumulator >>= 8
            count -= 8
    if count:
        out.append(accumulator & 0xFF)
    return bytes(out)


def gif_bytes(picture):
    min_code_size = 3  # eight colours
    data = pack_bits(lzw_codes([i for row in picture.pixels for i in row], min_code_size))
    out = bytearray(b"GIF89a")
    out += SIZE.to_bytes(2, "little") + SIZE.to_bytes(2, "little")
    out += bytes([0xF2, 0, 0])  # global table of 8 colours
    for r, g, b in PALETTE:
        out += bytes([r, g, b])
    out += bytes([0x21, 0xF9, 4, 0x01, 0, 0, 0, 0])  # index 0 transparent
    out += b"\x2C" + bytes(4) + SIZE.to_bytes(2, "little") + SIZE.to_bytes(2, "little") + b"\x00"
    out.append(min_code_size)
    for start in range(0, len(data), 255):
        block = data[start:start + 255]
        out.append(len(block))
        out += block
    out += b"\x00\x3B"
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "images")
    os.makedirs(folder, exist_ok=True)
    for name, draw, face in SMILEYS:
        picture = Picture(face)
        draw(picture)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(gif_bytes(picture))


if __name__ == "__main__":
    main()
