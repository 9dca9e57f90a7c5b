#!/usr/bin/env python3
"""Draws the program's icon and writes it as PNG files in the icon theme's sizes.

    tools/make-app-icon.py

Writes resources/icons/<N>x<N>/quorvel.png for N in 16, 22, 24, 32, 48, 64, 128 and 256:
a map tile of sea and land with a track across it and a position pin. Each size is drawn
from the same shapes with 4 x 4 samples per pixel; the script needs nothing but Python.
"""

import math
import os
import struct
import zlib

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SAMPLES = 4

SEA_TOP = (70, 140, 210)
SEA_BOTTOM = (30, 85, 165)
LAND = (95, 170, 85)
GRID = (255, 255, 255)
TRACK = (245, 150, 30)
TRACK_EDGE = (120, 60, 10)
PIN = (210, 40, 40)
PIN_EDGE = (110, 15, 15)
WHITE = (250, 250, 250)
FRAME = (20, 50, 100)

MARGIN = 0.04
RADIUS = 0.18
TRACK_POINTS = ((0.10, 0.82), (0.30, 0.60), (0.48, 0.68), (0.62, 0.50))
PIN_CENTRE = (0.66, 0.26)
PIN_RADIUS = 0.17
PIN_TIP = (0.62, 0.60)


def rounded_rect_distance(x, y):
    """Signed distance to the tile's outline: negative inside."""
    cx = min(max(x, MARGIN + RADIUS), 1 - MARGIN - RADIUS)
    cy = min(max(y, MARGIN + RADIUS), 1 - MARGIN - RADIUS)
    return math.hypot(x - cx, y - cy) - RADIUS


def in_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def track_distance(x, y):
    return min(segment_distance(x, y, TRACK_POINTS[i], TRACK_POINTS[i + 1]) for i in range(len(TRACK_POINTS) - 1))


def in_pin(x, y):
    """The pin: a disc with a point below it that ends at the tip."""
    cx, cy = PIN_CENTRE
    if math.hypot(x - cx, y - cy) <= PIN_RADIUS:
        return True
    tx, ty = PIN_TIP
    if not (cy <= y <= ty):
        return False
    half = PIN_RADIUS * 0.86 * (ty - y) / (ty - cy)
    mid = cx + (tx - cx) * (y - cy) / (ty - cy)
    return abs(x - mid) <= half


def colour_at(x, y):
    """The colour at a point of the unit square, or None outside the tile."""
    edge = rounded_rect_distance(x, y)
    if edge > 0:
        return None
    if edge > -0.025:
        return FRAME
    t = y
    colour = tuple(int(SEA_TOP[i] + (SEA_BOTTOM[i] - SEA_TOP[i]) * t) for i in range(3))
    if in_ellipse(x, y, 0.28, 0.72, 0.30, 0.20) or in_ellipse(x, y, 0.80, 0.86, 0.30, 0.14):
        colour = LAND
    for g in (0.35, 0.70):
        if abs(x - g) < 0.008 or abs(y - g) < 0.008:
            colour = tuple((c + 2 * w) // 3 for c, w in zip(colour, GRID))
    d = track_distance(x, y)
    if d < 0.045:
        colour = TRACK if d < 0.030 else TRACK_EDGE
    if in_pin(x, y):
        cx, cy = PIN_CENTRE
        r = math.hypot(x - cx, y - cy)
        colour = WHITE if r < 0.065 else PIN
        if r >= 0.065 and not in_pin_inner(x, y):
            colour = PIN_EDGE
    return colour


def in_pin_inner(x, y):
    """The pin less a rim, so that it shows against the sea at every size."""
    rim = 0.022
    return all(in_pin(x + dx, y + dy) for dx, dy in ((rim, 0), (-rim, 0), (0, rim), (0, -rim)))


def draw(size):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if c is not None:
                        covered += 1
                        for i in range(3):
                            acc[i] += c[i]
            if covered:
                row += bytes(int(round(a / covered)) for a in acc)
                row.append(int(round(255 * covered / (SAMPLES * SAMPLES))))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + r for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "icons")
    for size in SIZES:
        folder = os.path.join(root, "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "quorvel.png"), "wb") as f:
            f.write(png(size, draw(size)))


if __name__ == "__main__":
    main()
