#!/usr/bin/env python3
"""Draws the 16 x 16 log type icons of geocache pages and writes them as GIF and PNG files.

    tools/make-log-icons.py [FOLDER]      (default: resources/images next to tools/)

The pictures are made here from simple shapes, so the script needs nothing but Python. The
GIF data goes through the LZW coder of make-smileys.py.
"""

import importlib.util
import math
import os
import struct
import sys
import zlib

SIZE = 16

# Palette index 0 is transparent; the GIF table needs a power of two entries.
PALETTE = [
    (255, 255, 255),  # 0 transparent
    (30, 30, 30),     # 1 outline
    (255, 214, 40),   # 2 yellow
    (255, 255, 255),  # 3 white
    (205, 35, 35),    # 4 red
    (40, 150, 60),    # 5 green
    (50, 100, 210),   # 6 blue
    (150, 150, 150),  # 7 grey
    (245, 150, 30),   # 8 orange
    (235, 235, 225),  # 9 paper
    (110, 110, 110),  # 10 dark grey
    (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0),
]
OUTLINE, YELLOW, WHITE, RED, GREEN, BLUE, GREY, ORANGE, PAPER, DARK = range(1, 11)


def load_lzw_coder():
    here = os.path.dirname(os.path.abspath(__file__))
    spec = importlib.util.spec_from_file_location("smileys", os.path.join(here, "make-smileys.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.lzw_codes, module.pack_bits


class Canvas:
    def __init__(self):
        self.pixels = [[0] * SIZE for _ in range(SIZE)]

    def dot(self, x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.pixels[y][x] = colour

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        self.line(x0, y0, x1, y0, colour)
        self.line(x0, y1, x1, y1, colour)
        self.line(x0, y0, x0, y1, colour)
        self.line(x1, y0, x1, y1, colour)

    def badge(self, fill):
        """A disc with an outline, the ground of most icons."""
        centre, radius = 7.5, 7.4
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x - centre, y - centre)
                if d <= radius - 1.2:
                    self.dot(x, y, fill)
                elif d <= radius:
                    self.dot(x, y, OUTLINE)


def face(c, fill, ink, smiling):
    c.badge(fill)
    c.rect(5, 5, 5, 6, ink)
    c.rect(10, 5, 10, 6, ink)
    corner, middle = (9, 11) if smiling else (12, 10)
    c.line(4, corner, 6, middle, ink)
    c.line(7, middle, 8, middle, ink)
    c.line(9, middle, 11, corner, ink)


def draw_found(c):
    face(c, YELLOW, OUTLINE, True)


def draw_dnf(c):
    face(c, BLUE, WHITE, False)


def draw_note(c):
    c.rect(3, 1, 12, 14, PAPER)
    c.frame(3, 1, 12, 14, DARK)
    for y in (4, 7, 10):
        c.line(5, y, 10, y, GREY)
    c.line(5, 12, 8, 12, GREY)
    # The folded corner.
    c.line(10, 1, 12, 3, DARK)
    c.dot(11, 1, 0)
    c.dot(12, 1, 0)
    c.dot(12, 2, 0)


def draw_disable(c):
    c.badge(RED)
    c.rect(4, 7, 11, 8, WHITE)


def draw_enable(c):
    c.badge(GREEN)
    c.line(4, 8, 6, 10, WHITE)
    c.line(4, 7, 6, 9, WHITE)
    c.line(7, 9, 11, 5, WHITE)
    c.line(7, 10, 11, 6, WHITE)


def draw_needs_maintenance(c):
    # A warning triangle with an exclamation mark.
    for y in range(1, 15):
        half = (y - 1) * 7 / 13
        left, right = round(7.5 - half), round(7.5 + half)
        c.line(left, y, right, y, ORANGE)
        c.dot(left, y, OUTLINE)
        c.dot(right, y, OUTLINE)
    c.line(1, 14, 14, 14, OUTLINE)
    c.rect(7, 5, 8, 10, OUTLINE)
    c.rect(7, 12, 8, 12, OUTLINE)


def calendar(c):
    c.rect(1, 2, 14, 14, WHITE)
    c.rect(1, 2, 14, 5, RED)
    c.frame(1, 2, 14, 14, DARK)
    c.rect(4, 0, 4, 3, DARK)
    c.rect(11, 0, 11, 3, DARK)


def draw_will_attend(c):
    calendar(c)
    c.frame(5, 7, 10, 12, GREY)


def draw_attended(c):
    calendar(c)
    c.line(4, 10, 6, 12, GREEN)
    c.line(4, 9, 6, 11, GREEN)
    c.line(7, 11, 11, 7, GREEN)
    c.line(7, 12, 11, 8, GREEN)


def draw_unknown(c):
    c.badge(GREY)
    c.line(6, 4, 9, 4, WHITE)
    c.dot(5, 5, WHITE)
    c.line(10, 5, 10, 6, WHITE)
    c.dot(9, 7, WHITE)
    c.line(8, 8, 8, 9, WHITE)
    c.rect(8, 11, 8, 11, WHITE)


ICONS = [
    ("found.gif", draw_found),
    ("dnf.gif", draw_dnf),
    ("note.png", draw_note),
    ("disable.png", draw_disable),
    ("enable.png", draw_enable),
    ("needs_maintenance.gif", draw_needs_maintenance),
    ("will_attend.png", draw_will_attend),
    ("attended.png", draw_attended),
    ("unknown.gif", draw_unknown),
]


def gif_file(canvas, lzw_codes, pack_bits):
    min_code_size = 4  # sixteen colours
    indices = [i for row in canvas.pixels for i in row]
    data = pack_bits(lzw_codes(indices, min_code_size))
    size = struct.pack("<HH", SIZE, SIZE)
    out = bytearray(b"GIF89a" + size + bytes([0xF3, 0, 0]))
    for colour in PALETTE:
        out += bytes(colour)
    out += bytes([0x21, 0xF9, 4, 0x01, 0, 0, 0, 0])  # graphic control: index 0 transparent
    out += b"\x2C" + struct.pack("<HH", 0, 0) + size + b"\x00"
    out.append(min_code_size)
    for start in range(0, len(data), 255):
        block = data[start:start + 255]
        out += bytes([len(block)]) + block
    out += b"\x00\x3B"
    return bytes(out)


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png_file(canvas):
    rows = bytearray()
    for row in canvas.pixels:
        rows.append(0)  # no filter
        for index in row:
            rows += bytes(PALETTE[index]) + bytes([0 if index == 0 else 255])
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            png_chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "images")
    os.makedirs(folder, exist_ok=True)
    lzw_codes, pack_bits = load_lzw_coder()
    for name, draw in ICONS:
        canvas = Canvas()
        draw(canvas)
        data = gif_file(canvas, lzw_codes, pack_bits) if name.endswith(".gif") else png_file(canvas)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
