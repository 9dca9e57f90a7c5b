#!/usr/bin/env python3
"""Draws the main toolbar's picture strips and writes them as PNG files and as C++ data.

    tools/make-toolbar.py

Writes resources/toolbar/main-toolbar.png (normal) and main-toolbar-disabled.png, each
672 x 46 pixels: fourteen 48 x 46 pictures in button order. Grey 192,192,192 is the
transparent colour, so no drawn pixel may have it. The same bytes go into
src/res/ToolbarBitmaps.cpp so that the program needs no files to show its toolbar.
The pictures are made here from simple shapes; the script needs nothing but Python.
"""

import math
import os
import struct
import zlib

W, H, COUNT = 48, 46, 14
GREY = (192, 192, 192)

BLACK = (20, 20, 20)
DARK = (70, 70, 80)
WHITE = (250, 250, 250)
PAPER = (236, 238, 244)
YELLOW = (240, 200, 60)
BROWN = (170, 120, 40)
BLUE = (40, 90, 200)
LIGHTBLUE = (150, 190, 240)
RED = (210, 40, 40)
GREEN = (40, 150, 60)
LIGHTGREEN = (140, 200, 110)
ORANGE = (240, 140, 30)
SCREEN = (170, 210, 170)
ROAD = (250, 230, 150)


class Picture:
    def __init__(self):
        self.px = [[GREY] * W for _ in range(H)]

    def dot(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c, fill=None):
        if fill:
            self.rect(x0, y0, x1, y1, fill)
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0), 1) * 2)
        r = (width - 1) / 2
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            if width == 1:
                self.dot(x, y, c)
            else:
                self.disc(x, y, r, c)

    def polyline(self, points, c, width=1):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], c, width)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                if math.hypot(x - cx, y - cy) <= r + 0.25:
                    self.dot(x, y, c)

    def ring(self, cx, cy, r, c, width=2):
        for y in range(int(cy - r - width), int(cy + r + width + 1)):
            for x in range(int(cx - r - width), int(cx + r + width + 1)):
                if abs(math.hypot(x - cx, y - cy) - r) <= width / 2:
                    self.dot(x, y, c)

    def polygon(self, points, c):
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= y < yb) or (yb <= y < ya):
                    xs.append(xa + (y - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(int(math.ceil(a)), int(math.floor(b)) + 1):
                    self.dot(x, y, c)


def page(p):
    p.polygon([(12, 5), (30, 5), (37, 12), (37, 41), (12, 41)], PAPER)
    p.polyline([(12, 5), (30, 5), (37, 12), (37, 41), (12, 41), (12, 5)], DARK)
    p.polyline([(30, 5), (30, 12), (37, 12)], DARK)


def draw_new(p):
    page(p)
    for y in (18, 23, 28, 33):
        p.line(16, y, 33, y, LIGHTBLUE)


def draw_open(p):
    p.polygon([(6, 12), (18, 12), (21, 15), (38, 15), (38, 38), (6, 38)], BROWN)
    p.polygon([(10, 20), (44, 20), (38, 38), (6, 38)], YELLOW)
    p.polyline([(10, 20), (44, 20), (38, 38), (6, 38), (6, 12), (18, 12), (21, 15), (38, 15), (38, 20)], DARK)


def draw_save(p):
    p.frame(9, 6, 39, 39, DARK, BLUE)
    p.frame(14, 6, 34, 18, DARK, WHITE)
    p.rect(28, 8, 31, 15, DARK)
    p.frame(13, 25, 35, 39, DARK, PAPER)


def draw_print_map(p):
    p.frame(14, 5, 34, 18, DARK, PAPER)
    p.polyline([(17, 15), (22, 9), (26, 13), (31, 8)], GREEN, 2)
    p.frame(6, 18, 42, 33, DARK, (150, 150, 160))
    p.disc(37, 22, 1.5, GREEN)
    p.frame(13, 28, 35, 41, DARK, WHITE)
    p.line(16, 34, 32, 34, LIGHTBLUE)


def receiver(p):
    p.frame(15, 8, 31, 41, BLACK, DARK)
    p.rect(18, 2, 20, 8, BLACK)
    p.frame(18, 12, 28, 24, BLACK, SCREEN)
    for y in (29, 34):
        for x in (19, 23, 27):
            p.rect(x - 1, y - 1, x + 1, y + 1, (210, 210, 215))


def arrow(p, x, y0, y1, c):
    p.line(x, y0, x, y1, c, 3)
    d = 1 if y1 > y0 else -1
    p.polygon([(x - 6, y1 - 6 * d), (x + 6, y1 - 6 * d), (x, y1 + 1 * d)], c)


def draw_send(p):
    receiver(p)
    arrow(p, 39, 38, 12, RED)


def draw_receive(p):
    receiver(p)
    arrow(p, 39, 8, 34, GREEN)


def draw_move_map(p):
    c = (24, 23)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        tip = (c[0] + dx * 18, c[1] + dy * 18)
        p.line(c[0], c[1], tip[0] - dx * 5, tip[1] - dy * 5, BLUE, 3)
        px, py = -dy, dx
        p.polygon([(tip[0], tip[1]), (tip[0] - dx * 7 + px * 6, tip[1] - dy * 7 + py * 6),
                   (tip[0] - dx * 7 - px * 6, tip[1] - dy * 7 - py * 6)], BLUE)
    p.disc(24, 23, 3, DARK)


def draw_zoom(p):
    p.disc(20, 19, 11, LIGHTBLUE)
    p.ring(20, 19, 11, DARK, 3)
    p.line(28, 27, 40, 39, BROWN, 5)
    p.line(15, 19, 25, 19, DARK, 2)
    p.line(20, 14, 20, 24, DARK, 2)


def draw_select(p):
    pts = [(15, 5), (15, 36), (22, 29), (27, 41), (32, 39), (27, 27), (37, 27)]
    p.polygon(pts, WHITE)
    p.polyline(pts + [pts[0]], BLACK)


def draw_waypoint(p):
    p.line(16, 6, 16, 41, DARK, 3)
    p.polygon([(17, 6), (38, 12), (17, 20)], RED)
    p.rect(10, 40, 22, 42, DARK)


def draw_route(p):
    pts = [(8, 36), (18, 14), (30, 30), (40, 9)]
    p.polyline(pts, RED, 3)
    for x, y in pts:
        p.disc(x, y, 3.5, WHITE)
        p.ring(x, y, 3.5, DARK, 1.5)


def draw_track(p):
    pts = [(6 + i, 30 - 12 * math.sin(i / 7.0) + i * 0.15) for i in range(0, 37, 3)]
    p.polyline(pts, ORANGE, 3)
    for x, y in pts[::2]:
        p.disc(x, y, 1.5, DARK)


def draw_street_map(p):
    p.frame(5, 5, 42, 40, DARK, (238, 234, 224))
    p.line(6, 16, 41, 24, ROAD, 4)
    p.line(20, 6, 28, 39, ROAD, 4)
    p.line(6, 33, 41, 30, (250, 250, 250), 3)
    p.rect(32, 8, 39, 14, LIGHTGREEN)
    p.line(6, 8, 14, 39, LIGHTBLUE, 3)


def draw_aerial(p):
    p.frame(5, 5, 42, 40, DARK, (90, 130, 60))
    p.polygon([(6, 6), (24, 6), (18, 22), (6, 26)], (150, 170, 80))
    p.polygon([(26, 20), (41, 14), (41, 39), (30, 39)], (120, 95, 60))
    p.disc(16, 32, 5, (60, 100, 150))
    p.line(6, 20, 41, 28, (215, 205, 180), 2)


DRAWINGS = [draw_new, draw_open, draw_save, draw_print_map, draw_send, draw_receive, draw_move_map,
            draw_zoom, draw_select, draw_waypoint, draw_route, draw_track, draw_street_map, draw_aerial]


def disabled(colour):
    if colour == GREY:
        return GREY
    level = (colour[0] * 30 + colour[1] * 59 + colour[2] * 11) // 100
    level = 128 + level // 3
    # Keep away from the transparent grey.
    return (level, level, level) if level != 192 else (193, 193, 193)


def strip(transform=None):
    rows = [[GREY] * (W * COUNT) for _ in range(H)]
    for i, draw in enumerate(DRAWINGS):
        p = Picture()
        draw(p)
        for y in range(H):
            for x in range(W):
                c = p.px[y][x]
                if c != GREY and c == (192, 192, 192):
                    c = (193, 193, 193)
                rows[y][i * W + x] = transform(c) if transform else c
    return rows


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for c in row for v in c) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def cpp_array(name, data):
    lines = []
    for i in range(0, len(data), 20):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 20]) + ",")
    return "constexpr unsigned char %s[] = {\n%s\n};\n" % (name, "\n".join(lines))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    normal = png(strip())
    grey = png(strip(disabled))
    folder = os.path.join(root, "resources", "toolbar")
    os.makedirs(folder, exist_ok=True)
    for name, data in (("main-toolbar.png", normal), ("main-toolbar-disabled.png", grey)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    source = (
        "// Written by tools/make-toolbar.py from the pictures it draws; run it again after a change.\n"
        "#include \"res/ToolbarResources.h\"\n\n"
        "#include <iterator>\n\n"
        "namespace res {\nnamespace {\n\n"
        + cpp_array("kMainToolbarPng", normal) + "\n" + cpp_array("kMainToolbarDisabledPng", grey) +
        "\nconstexpr ToolbarBitmap kBitmaps[] = {\n"
        "    {kMainToolbarBitmap, kMainToolbarPng, sizeof(kMainToolbarPng)},\n"
        "    {kMainToolbarDisabledBitmap, kMainToolbarDisabledPng, sizeof(kMainToolbarDisabledPng)},\n"
        "};\n\n} // namespace\n\n"
        "const ToolbarBitmap* FindToolbarBitmap(uint32_t id) noexcept\n{\n"
        "    for (const ToolbarBitmap& bitmap : kBitmaps)\n"
        "        if (bitmap.id == id)\n"
        "            return &bitmap;\n"
        "    return nullptr;\n}\n\n} // namespace res\n")
    with open(os.path.join(root, "src", "res", "ToolbarBitmaps.cpp"), "w") as f:
        f.write(source)


if __name__ == "__main__":
    main()
