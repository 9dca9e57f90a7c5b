#!/usr/bin/env python3
"""Draws the photo viewer's button icons and writes them as PNG data into a C++ table.

    tools/make-viewer-icons.py [FILE]      (default: src/res/PhotoViewerIcons.cpp next to tools/)

Each icon is drawn twice, 16 and 32 pixels square, from shapes given in a 0..1 square, and
smoothed by drawing at four times the size and averaging. The script needs nothing but Python.
"""

import math
import os
import struct
import sys
import zlib

OVERSAMPLE = 4

DARK = (40, 60, 90, 255)
BLUE = (45, 110, 200, 255)
GREEN = (40, 150, 70, 255)
RED = (200, 40, 40, 255)
GREY = (120, 120, 120, 255)
PAPER = (245, 245, 240, 255)
SKY = (150, 200, 240, 255)
HILL = (70, 150, 80, 255)
YELLOW = (240, 200, 50, 255)


def inside_polygon(x, y, points):
    result = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def distance_to_segment(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


# Shapes: each takes a point of the unit square and says whether it is covered.
def polygon(points, colour):
    return lambda x, y: colour if inside_polygon(x, y, points) else None


def line(a, b, width, colour):
    return lambda x, y: colour if distance_to_segment(x, y, a, b) <= width / 2 else None


def disc(cx, cy, r, colour):
    return lambda x, y: colour if math.hypot(x - cx, y - cy) <= r else None


def ring(cx, cy, r, width, colour):
    return lambda x, y: colour if abs(math.hypot(x - cx, y - cy) - r) <= width / 2 else None


def rect(x0, y0, x1, y1, colour):
    return lambda x, y: colour if x0 <= x <= x1 and y0 <= y <= y1 else None


def gear(cx, cy, colour):
    def shape(x, y):
        r = math.hypot(x - cx, y - cy)
        angle = math.atan2(y - cy, x - cx)
        outer = 0.42 if math.cos(angle * 8) > 0.2 else 0.32
        return colour if 0.14 <= r <= outer else None
    return shape


def frame(colour):
    return [rect(0.08, 0.18, 0.92, 0.82, colour), rect(0.14, 0.24, 0.86, 0.76, PAPER)]


ICONS = [
    # (small id, large id, shapes drawn in order)
    (1055, 3347, [polygon([(0.72, 0.1), (0.72, 0.9), (0.2, 0.5)], BLUE)]),
    (1056, 3348, [polygon([(0.28, 0.1), (0.28, 0.9), (0.8, 0.5)], BLUE)]),
    (1058, 3349, frame(DARK) + [polygon([(0.38, 0.32), (0.38, 0.68), (0.68, 0.5)], GREEN)]),
    (1059, 3350, frame(DARK) + [rect(0.14, 0.24, 0.86, 0.76, SKY), disc(0.68, 0.38, 0.08, YELLOW),
                                polygon([(0.14, 0.76), (0.4, 0.42), (0.66, 0.76)], HILL)]),
    (1060, 3351, [line((0.2, 0.8), (0.78, 0.22), 0.2, YELLOW), line((0.7, 0.3), (0.8, 0.2), 0.2, RED),
                  polygon([(0.1, 0.9), (0.14, 0.7), (0.3, 0.86)], DARK)]),
    (1061, 3353, [gear(0.5, 0.5, GREY), disc(0.5, 0.5, 0.08, PAPER)]),
    (1063, 3352, [line((0.2, 0.2), (0.8, 0.8), 0.18, RED), line((0.8, 0.2), (0.2, 0.8), 0.18, RED)]),
]


def draw(shapes, size):
    big = size * OVERSAMPLE
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(OVERSAMPLE):
                for sx in range(OVERSAMPLE):
                    x = (px * OVERSAMPLE + sx + 0.5) / big
                    y = (py * OVERSAMPLE + sy + 0.5) / big
                    colour = None
                    for shape in shapes:
                        colour = shape(x, y) or colour
                    if colour:
                        for i in range(3):
                            total[i] += colour[i] * colour[3]
                        total[3] += colour[3]
            n = OVERSAMPLE * OVERSAMPLE
            alpha = total[3] // n
            rgb = [total[i] // total[3] if total[3] else 0 for i in range(3)]
            row.append((rgb[0], rgb[1], rgb[2], alpha))
        pixels.append(row)
    return pixels


def png(pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def c_bytes(data):
    lines = []
    for i in range(0, len(data), 20):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 20]) + ",")
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src", "res", "PhotoViewerIcons.cpp")
    pictures = []
    for small, large, shapes in ICONS:
        pictures.append((small, png(draw(shapes, 16))))
        pictures.append((large, png(draw(shapes, 32))))
    pictures.sort()
    out = ["// Written by tools/make-viewer-icons.py from the pictures it draws; run it again after a change.",
           '#include "res/IconResources.h"', "", "#include <iterator>", "", "namespace res {", "namespace {", ""]
    for ident, data in pictures:
        out.append("constexpr unsigned char kIcon%d[] = {" % ident)
        out.append(c_bytes(data))
        out.append("};")
        out.append("")
    out.append("constexpr IconResource kIcons[] = {")
    for ident, _ in pictures:
        out.append("    {%d, kIcon%d, sizeof kIcon%d}," % (ident, ident, ident))
    out.append("};")
    out.append("")
    out.append("} // namespace")
    out.append("")
    out.append("const IconResource* PhotoViewerIcons() noexcept")
    out.append("{")
    out.append("    return kIcons;")
    out.append("}")
    out.append("")
    out.append("size_t PhotoViewerIconCount() noexcept")
    out.append("{")
    out.append("    return std::size(kIcons);")
    out.append("}")
    out.append("")
    out.append("} // namespace res")
    with open(target, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
