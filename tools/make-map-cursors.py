#!/usr/bin/env python3
"""Draws the cursors of the map tools (32 x 32, black outlines over white, transparent around)
and writes the C++ source that registers them by id with their hot spots.

    tools/make-map-cursors.py

Writes resources/mapview/cursor-<id>.png and src/mapview/MapCursorData.cpp. Needs nothing but
Python.
"""

import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_IMAGES = os.path.join(ROOT, "resources", "mapview")
OUT_SOURCE = os.path.join(ROOT, "src", "mapview", "MapCursorData.cpp")

SIZE = 32
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
YELLOW = (255, 230, 40, 255)


class Cursor:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def set(self, x, y, colour):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = colour

    def line(self, x0, y0, x1, y1, colour=BLACK, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dx in range(width):
                for dy in range(width):
                    self.set(x + dx - width // 2, y + dy - width // 2, colour)

    def polygon(self, points, fill, outline=BLACK):
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            n = len(points)
            for i in range(n):
                (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
                if (ya <= y + 0.5 < yb) or (yb <= y + 0.5 < ya):
                    xs.append(xa + (y + 0.5 - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(int(math.ceil(a - 0.5)), int(math.floor(b - 0.5)) + 1):
                    self.set(x, y, fill)
        for i in range(len(points)):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % len(points)]
            self.line(xa, ya, xb, yb, outline)

    def ring(self, cx, cy, r, colour=BLACK, width=1):
        for i in range(int(2 * math.pi * r * 3) + 8):
            a = 2 * math.pi * i / (int(2 * math.pi * r * 3) + 8)
            for w in range(width):
                self.set(cx + (r - w) * math.cos(a), cy + (r - w) * math.sin(a), colour)

    def disc(self, cx, cy, r, colour):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, colour)

    def outlined_line(self, x0, y0, x1, y1):
        self.line(x0, y0, x1, y1, WHITE, 3)
        self.line(x0, y0, x1, y1, BLACK, 1)


ARROW = [(0, 0), (0, 17), (4, 13), (7, 20), (10, 19), (7, 12), (12, 12)]


def arrow(fill=WHITE):
    c = Cursor()
    c.polygon(ARROW, fill)
    return c


def hand(closed):
    c = Cursor()
    if closed:
        palm = [(8, 12), (24, 12), (25, 22), (21, 28), (11, 28), (7, 22)]
        c.polygon(palm, WHITE)
        for x in (10, 14, 18, 22):
            c.line(x, 12, x, 15)
    else:
        palm = [(8, 14), (24, 14), (25, 22), (21, 28), (11, 28), (7, 22)]
        for x in (10, 14, 18, 22):
            c.polygon([(x - 2, 15), (x - 2, 5), (x + 2, 5), (x + 2, 15)], WHITE)
        c.polygon(palm, WHITE)
        c.polygon([(4, 14), (8, 14), (9, 20), (6, 20)], WHITE)
    return c


def magnifier(sign):
    c = Cursor()
    c.disc(12, 12, 9, WHITE)
    c.ring(12, 12, 9, BLACK, 2)
    c.line(19, 19, 28, 28, BLACK, 3)
    c.line(8, 12, 16, 12)
    if sign == "+":
        c.line(12, 8, 12, 16)
    return c


def cross_and_magnifier():
    c = Cursor()
    c.outlined_line(0, 7, 14, 7)
    c.outlined_line(7, 0, 7, 14)
    c.disc(21, 21, 7, WHITE)
    c.ring(21, 21, 7, BLACK, 2)
    c.line(18, 21, 24, 21)
    c.line(21, 18, 21, 24)
    c.line(26, 26, 31, 31, BLACK, 2)
    return c


def move_arrow():
    c = arrow()
    cx, cy = 22, 22
    c.outlined_line(cx - 8, cy, cx + 8, cy)
    c.outlined_line(cx, cy - 8, cx, cy + 8)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        tip = (cx + 9 * dx, cy + 9 * dy)
        side = (dy, dx)
        c.polygon([tip, (tip[0] - 3 * dx + 3 * side[0], tip[1] - 3 * dy + 3 * side[1]),
                   (tip[0] - 3 * dx - 3 * side[0], tip[1] - 3 * dy - 3 * side[1])], BLACK)
    return c


def diamond():
    c = Cursor()
    c.polygon([(15, 9), (21, 15), (15, 21), (9, 15)], WHITE)
    c.set(15, 15, BLACK)
    return c


def ring(plus):
    c = Cursor()
    c.ring(15, 15, 8, WHITE, 4)
    c.ring(15, 15, 7, BLACK, 2)
    if plus:
        c.outlined_line(24, 28, 30, 28)
        c.outlined_line(27, 25, 27, 31)
    return c


def crosshair():
    c = Cursor()
    for (x0, y0, x1, y1) in ((2, 15, 11, 15), (19, 15, 28, 15), (15, 2, 15, 11), (15, 19, 15, 28)):
        c.outlined_line(x0, y0, x1, y1)
    return c


def pencil():
    c = Cursor()
    c.polygon([(0, 31), (2, 24), (22, 4), (27, 9), (7, 29)], YELLOW)
    c.polygon([(0, 31), (2, 24), (7, 29)], WHITE)
    c.line(19, 7, 24, 12)
    return c


def square():
    c = Cursor()
    c.polygon([(12, 12), (18, 12), (18, 18), (12, 18)], WHITE)
    return c


# id, picture, hot spot
CURSORS = [
    (128, "kOpenHand", lambda: hand(False), (16, 16)),
    (1119, "kGrabbingHand", lambda: hand(True), (16, 18)),
    (2927, "kArrow", lambda: arrow(), (0, 0)),
    (2929, "kArrowYellow", lambda: arrow(YELLOW), (0, 0)),
    (131, "kMoveArrow", move_arrow, (0, 0)),
    (1131, "kPlainArrow", lambda: arrow(), (0, 0)),
    (1111, "kDiamond", diamond, (15, 15)),
    (1120, "kRing", lambda: ring(False), (15, 15)),
    (1127, "kRingPlus", lambda: ring(True), (15, 15)),
    (127, "kCrosshair", crosshair, (15, 15)),
    (1112, "kPencil", pencil, (0, 31)),
    (1121, "kSquare", square, (15, 15)),
    (124, "kZoomIn", lambda: magnifier("+"), (12, 12)),
    (126, "kZoomOut", lambda: magnifier("-"), (12, 12)),
    (125, "kZoomBox", cross_and_magnifier, (7, 7)),
]


def png(cursor):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in cursor.px)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def cpp_array(name, data):
    rows = ["    " + ", ".join("0x%02x" % b for b in data[i:i + 20]) + "," for i in range(0, len(data), 20)]
    return "const BYTE %s[] = {\n%s\n};\n" % (name, "\n".join(rows))


def main():
    os.makedirs(OUT_IMAGES, exist_ok=True)
    source = ["// Written by tools/make-map-cursors.py from the cursors it draws; run it again after a change.",
              "#include \"mapview/MapCursors.h\"", "", "#include \"afx/AfxCursor.h\"", "#include \"afx/AfxWinApp.h\"", "", "#include <mutex>", "",
              "namespace {", ""]
    calls = []
    for rid, name, make, (hx, hy) in CURSORS:
        data = png(make())
        with open(os.path.join(OUT_IMAGES, "cursor-%d.png" % rid), "wb") as f:
            f.write(data)
        source.append(cpp_array(name, data))
        calls.append("        AfxRegisterCursorResource(%d, %s, sizeof %s, %d, %d);" % (rid, name, name, hx, hy))
    source += ["} // namespace", "", "void RegisterMapCursorResources()", "{", "    static std::once_flag once;",
               "    std::call_once(once, [] {"] + calls + ["    });", "}", "",
               "HCURSOR LoadMapCursor(UINT nId)",
               "{",
               "    RegisterMapCursorResources();",
               "    // The program has no module handle of its own; any instance names its own pictures.",
               "    HINSTANCE hInstance = AfxGetInstanceHandle();",
               "    static int s_nModule = 0;",
               "    return LoadCursor(hInstance ? hInstance : reinterpret_cast<HINSTANCE>(&s_nModule), MAKEINTRESOURCE(nId));",
               "}", ""]
    with open(OUT_SOURCE, "w") as f:
        f.write("\n".join(source))


if __name__ == "__main__":
    main()
