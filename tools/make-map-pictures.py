#!/usr/bin/env python3
"""Draws the pictures of the map view: the placeholders of missing map tiles and the logo
of printed pages, as PNG files and as the C++ source that registers them as bitmap resources.

    tools/make-map-pictures.py

Writes resources/mapview/tile-<id>.png (256 x 256, one per placeholder), resources/mapview/
logo-5946.png (451 x 180 with alpha) and src/mapview/MapPictureData.cpp. The pictures are
made here from simple shapes and a small pixel font, so the script needs nothing but Python.
"""

import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_IMAGES = os.path.join(ROOT, "resources", "mapview")
OUT_SOURCE = os.path.join(ROOT, "src", "mapview", "MapPictureData.cpp")

TILE = 256
LOGO_W, LOGO_H = 451, 180

WAITING = (236, 236, 236)
LOADING = (232, 232, 232)
FAILED = (200, 200, 200)
WHITE = (255, 255, 255)
PALE_YELLOW = (255, 238, 150)

# 5 x 9 cells: rows 0-6 above the base line, 7-8 for descenders.
FONT = {
    " ": [],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "a": ["00000", "00000", "01110", "00001", "01111", "10001", "01111"],
    "c": ["00000", "00000", "01110", "10000", "10000", "10001", "01110"],
    "d": ["00001", "00001", "01101", "10011", "10001", "10001", "01111"],
    "e": ["00000", "00000", "01110", "10001", "11111", "10000", "01110"],
    "g": ["00000", "00000", "01111", "10001", "10001", "01111", "00001", "10001", "01110"],
    "h": ["10000", "10000", "10110", "11001", "10001", "10001", "10001"],
    "i": ["00100", "00000", "01100", "00100", "00100", "00100", "01110"],
    "l": ["01100", "00100", "00100", "00100", "00100", "00100", "01110"],
    "m": ["00000", "00000", "11010", "10101", "10101", "10101", "10101"],
    "n": ["00000", "00000", "10110", "11001", "10001", "10001", "10001"],
    "o": ["00000", "00000", "01110", "10001", "10001", "10001", "01110"],
    "p": ["00000", "00000", "11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "r": ["00000", "00000", "10110", "11001", "10000", "10000", "10000"],
    "s": ["00000", "00000", "01111", "10000", "01110", "00001", "11110"],
    "t": ["01000", "01000", "11100", "01000", "01000", "01001", "00110"],
    "u": ["00000", "00000", "10001", "10001", "10001", "10011", "01101"],
    "v": ["00000", "00000", "10001", "10001", "10001", "01010", "00100"],
}


class Picture:
    """RGBA pixels; shapes are painted with their coverage of each pixel (4 x 4 samples)."""

    def __init__(self, width, height, fill):
        self.w, self.h = width, height
        self.px = [[list(fill) for _ in range(width)] for _ in range(height)]

    def paint(self, inside, box, colour, alpha=255):
        x0, y0, x1, y1 = (int(math.floor(box[0])), int(math.floor(box[1])), int(math.ceil(box[2])),
                          int(math.ceil(box[3])))
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                hits = sum(1 for sy in range(4) for sx in range(4)
                           if inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4))
                if hits:
                    self.blend(x, y, colour, alpha * hits / 16)

    def blend(self, x, y, colour, alpha):
        p = self.px[y][x]
        a = alpha / 255
        out_a = a + p[3] / 255 * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            p[i] = round((colour[i] * a + p[i] * p[3] / 255 * (1 - a)) / out_a)
        p[3] = round(out_a * 255)

    def rect(self, x0, y0, x1, y1, colour, alpha=255):
        self.paint(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1), colour, alpha)

    def disc(self, cx, cy, r, colour, alpha=255):
        self.paint(lambda x, y: math.hypot(x - cx, y - cy) <= r, (cx - r, cy - r, cx + r, cy + r), colour, alpha)

    def ring(self, cx, cy, r, width, colour):
        self.paint(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2,
                   (cx - r - width, cy - r - width, cx + r + width, cy + r + width), colour)

    def stroke(self, xa, ya, xb, yb, width, colour):
        length = math.hypot(xb - xa, yb - ya)

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - xa) * (xb - xa) + (y - ya) * (yb - ya)) / (length * length)))
            return math.hypot(x - xa - t * (xb - xa), y - ya - t * (yb - ya)) <= width / 2

        r = width / 2 + 1
        self.paint(inside, (min(xa, xb) - r, min(ya, yb) - r, max(xa, xb) + r, max(ya, yb) + r), colour)

    def polygon(self, points, colour):
        def inside(x, y):
            crossings = 0
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= y < yb or yb <= y < ya) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
                    crossings += 1
            return crossings % 2 == 1

        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.paint(inside, (min(xs), min(ys), max(xs), max(ys)), colour)

    def text(self, line, cx, top, cell, colour):
        """One line of the pixel font centred on cx; cell is the size of a font pixel."""
        advance = 6 * cell
        left = cx - (len(line) * advance - cell) / 2
        for i, ch in enumerate(line):
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        x = left + i * advance + col * cell
                        y = top + row * cell
                        self.rect(x, y, x + cell, y + cell, colour)

    def lines(self, texts, cell, colour):
        """Lines of text centred in the picture."""
        pitch = 11 * cell
        top = (self.h - (len(texts) * pitch - 4 * cell)) / 2
        for i, line in enumerate(texts):
            self.text(line, self.w / 2, top + i * pitch, cell, colour)


def arrow_down(p, colour):
    p.rect(116, 76, 140, 146, colour)
    p.polygon([(92, 140), (164, 140), (128, 182)], colour)


def no_entry(p):
    p.ring(128, 128, 48, 14, WHITE)
    d = 48 / math.sqrt(2)
    p.stroke(128 - d, 128 - d, 128 + d, 128 + d, 14, WHITE)


def dash(p):
    p.rect(84, 120, 172, 138, WHITE)


def stopwatch(p):
    p.ring(128, 138, 46, 10, WHITE)
    p.rect(118, 78, 138, 88, WHITE)
    p.rect(124, 86, 132, 94, WHITE)
    p.stroke(160, 100, 170, 90, 8, WHITE)
    p.stroke(128, 138, 128, 106, 7, WHITE)
    p.stroke(128, 138, 148, 150, 7, WHITE)
    p.disc(128, 138, 6, WHITE)


def placeholder(fill, draw=None):
    p = Picture(TILE, TILE, fill + (255,))
    if draw:
        draw(p)
    return p


def words(*texts):
    return lambda p: p.lines(list(texts), 3, WHITE)


# In the order of the view's placeholder list: the tile states 0, 1, 2, 4, 6, 7, 8, 9, 10.
PLACEHOLDERS = [
    (2904, "kTileWaiting", lambda: placeholder(WAITING)),
    (3012, "kTileDownloading", lambda: placeholder(LOADING, lambda p: arrow_down(p, WHITE))),
    (3020, "kTileOnDisk", lambda: placeholder(LOADING, lambda p: arrow_down(p, PALE_YELLOW))),
    (3014, "kTileFailed", lambda: placeholder(FAILED, no_entry)),
    (3017, "kTileNotHere", lambda: placeholder(FAILED, words("No map at", "this location"))),
    (3018, "kTileZoomIn", lambda: placeholder(FAILED, words("No map at", "this scale", "Zoom in"))),
    (3019, "kTileZoomOut", lambda: placeholder(FAILED, words("No map at", "this scale", "Zoom out"))),
    (3015, "kTileNoData", lambda: placeholder(FAILED, dash)),
    (3016, "kTileTimedOut", lambda: placeholder(FAILED, stopwatch)),
]

BLUE = (36, 92, 170)
DEEP = (22, 52, 96)
GREEN = (52, 150, 84)
ORANGE = (236, 128, 36)


def logo():
    p = Picture(LOGO_W, LOGO_H, (255, 255, 255, 0))
    # A map pin over a winding track.
    track = [(8, 160), (40, 142), (70, 156), (100, 134), (128, 146)]
    for (xa, ya), (xb, yb) in zip(track, track[1:]):
        p.stroke(xa, ya, xb, yb, 7, ORANGE)
    cx, cy, r = 70, 62, 40
    tip = (70, 150)
    p.disc(cx, cy, r, BLUE)
    half = r * 0.83
    p.polygon([(cx - half, cy + r * 0.55), (cx + half, cy + r * 0.55), tip], BLUE)
    p.disc(cx, cy, 17, WHITE)
    p.disc(cx, cy, 8, GREEN)
    p.text("Quorvel", 290, 24, 8, DEEP)
    p.text("GPS data manager", 290, 118, 3, BLUE)
    return p


def png(picture, alpha):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    channels = 4 if alpha else 3
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px[:channels]) for row in picture.px)
    header = struct.pack(">IIBBBBB", picture.w, picture.h, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def cpp_array(name, data):
    rows = ["    " + ", ".join("0x%02x" % b for b in data[i:i + 20]) + "," for i in range(0, len(data), 20)]
    return "const BYTE %s[] = {\n%s\n};\n" % (name, "\n".join(rows))


def main():
    os.makedirs(OUT_IMAGES, exist_ok=True)
    pictures = [(rid, name, png(make(), False), "tile-%d.png" % rid) for rid, name, make in PLACEHOLDERS]
    pictures.append((5946, "kLogo", png(logo(), True), "logo-5946.png"))
    source = ["// Written by tools/make-map-pictures.py from the pictures it draws; run it again after a change.",
              "#include \"mapview/MapPictures.h\"", "", "#include \"afx/AfxGdi.h\"", "", "#include <mutex>", "",
              "namespace {", ""]
    for rid, name, data, file_name in pictures:
        with open(os.path.join(OUT_IMAGES, file_name), "wb") as f:
            f.write(data)
        source.append(cpp_array(name, data))
    source += ["} // namespace", "",
               "void RegisterMapPictureResources()",
               "{",
               "    static std::once_flag once;",
               "    std::call_once(once, [] {"]
    source += ["        AfxRegisterBitmapResource(%d, %s, sizeof %s);" % (rid, name, name)
               for rid, name, _, _ in pictures]
    source += ["    });", "}", ""]
    with open(OUT_SOURCE, "w", encoding="ascii") as f:
        f.write("\n".join(source))


if __name__ == "__main__":
    main()
