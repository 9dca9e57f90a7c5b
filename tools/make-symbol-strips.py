#!/usr/bin/env python3
"""Draws the waypoint symbol strip and the geocache and photo icon strips as PNG files, and
writes the C++ source that builds them into the program.

    tools/make-symbol-strips.py

Every strip is 16 pixels high, one 16 x 16 cell per picture, on a magenta background that
the program makes transparent. Opaque white marks the parts that turn yellow when a symbol
is highlighted. The symbol strip's cells follow the cell numbers of src/styles/SymbolTable.cpp;
cell 0 is the active-waypoint arrow. The pictures are made here from simple shapes, so the
script needs nothing but Python.
"""

import os
import re
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "src", "styles", "SymbolTable.cpp")
OUT_IMAGES = os.path.join(ROOT, "resources", "symbols")
OUT_SOURCE = os.path.join(ROOT, "src", "styles", "SymbolStripData.cpp")

CELL = 16
SYMBOL_CELLS = 600
ICON_STRIP_WIDTH = 152

MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (20, 20, 20)
GREY = (120, 120, 120)
RED = (210, 30, 30)
GREEN = (30, 150, 50)
BLUE = (30, 80, 210)
YELLOW = (240, 200, 20)
ORANGE = (240, 130, 20)
BROWN = (140, 85, 40)
VIOLET = (140, 60, 190)
AMBER = (230, 160, 0)
SKY = (90, 170, 230)
DARK_GREEN = (20, 100, 40)
SKIN = (235, 190, 150)

COLOURS = {
    "blue": BLUE, "green": GREEN, "red": RED, "yellow": YELLOW, "amber": AMBER,
    "black": BLACK, "orange": ORANGE, "violet": VIOLET, "white": WHITE,
}

# 3 x 5 glyphs, rows top to bottom, "#" set.
GLYPHS = {
    "A": ".#. #.# ### #.# #.#", "B": "##. #.# ##. #.# ##.", "C": ".## #.. #.. #.. .##",
    "D": "##. #.# #.# #.# ##.", "E": "### #.. ##. #.. ###", "F": "### #.. ##. #.. #..",
    "G": ".## #.. #.# #.# .##", "H": "#.# #.# ### #.# #.#", "I": "### .#. .#. .#. ###",
    "J": "..# ..# ..# #.# .#.", "K": "#.# #.# ##. #.# #.#", "L": "#.. #.. #.. #.. ###",
    "M": "#.# ### ### #.# #.#", "N": "##. #.# #.# #.# #.#", "O": ".#. #.# #.# #.# .#.",
    "P": "##. #.# ##. #.. #..", "Q": ".#. #.# #.# ##. .##", "R": "##. #.# ##. #.# #.#",
    "S": ".## #.. .#. ..# ##.", "T": "### .#. .#. .#. .#.", "U": "#.# #.# #.# #.# ###",
    "V": "#.# #.# #.# #.# .#.", "W": "#.# #.# ### ### #.#", "X": "#.# #.# .#. #.# #.#",
    "Y": "#.# #.# .#. .#. .#.", "Z": "### ..# .#. #.. ###",
    "0": "### #.# #.# #.# ###", "1": ".#. ##. .#. .#. ###", "2": "### ..# ### #.. ###",
    "3": "### ..# .## ..# ###", "4": "#.# #.# ### ..# ..#", "5": "### #.. ### ..# ###",
    "6": "### #.. ### #.# ###", "7": "### ..# .#. .#. .#.", "8": "### #.# ### #.# ###",
    "9": "### #.# ### ..# ###",
}


def glyph_rows(ch):
    return GLYPHS[ch].split()


class Cell:
    def __init__(self):
        self.px = [[MAGENTA] * CELL for _ in range(CELL)]

    def dot(self, x, y, c):
        if 0 <= x < CELL and 0 <= y < CELL:
            self.px[int(y)][int(x)] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y0, c)
            self.dot(x, y1, c)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, c)
            self.dot(x1, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(CELL):
            for x in range(CELL):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.dot(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(CELL):
            for x in range(CELL):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    self.dot(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def polygon(self, points, c):
        for y in range(CELL):
            for x in range(CELL):
                if inside(points, x + 0.5, y + 0.5):
                    self.dot(x, y, c)

    def text(self, s, x, y, c):
        for ch in s:
            for dy, row in enumerate(glyph_rows(ch)):
                for dx, bit in enumerate(row):
                    if bit == "#":
                        self.dot(x + dx, y + dy, c)
            x += 4

    def outline(self, c):
        """Rings every drawn shape with colour c where it meets the background."""
        drawn = [[self.px[y][x] != MAGENTA for x in range(CELL)] for y in range(CELL)]
        for y in range(CELL):
            for x in range(CELL):
                if drawn[y][x]:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < CELL and 0 <= ny < CELL and drawn[ny][nx]:
                        self.px[y][x] = c
                        break


def inside(points, x, y):
    result = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


# ---- pictograms ------------------------------------------------------------------------

def shape(p, kind, c):
    if kind == "block":
        p.rect(3, 3, 12, 12, c)
    elif kind == "square":
        p.rect(2, 2, 13, 13, c)
        p.rect(5, 5, 10, 10, WHITE)
    elif kind == "rectangle":
        p.rect(1, 4, 14, 11, c)
    elif kind == "circle":
        p.disc(7.5, 7.5, 6.5, c)
        p.disc(7.5, 7.5, 3.0, WHITE)
    elif kind == "oval":
        p.ellipse(7.5, 7.5, 7.0, 4.5, c)
    elif kind == "triangle":
        p.polygon([(8, 1), (15, 14), (1, 14)], c)
    elif kind == "diamond":
        p.polygon([(8, 0), (16, 8), (8, 16), (0, 8)], c)
    elif kind == "cross":
        p.rect(6, 1, 9, 14, c)
        p.rect(1, 6, 14, 9, c)
    elif kind == "flag":
        p.rect(3, 1, 4, 15, BLACK)
        p.polygon([(5, 1), (14, 4), (5, 8)], c)
    elif kind == "pin":
        p.disc(7.5, 5, 4.5, c)
        p.line(7, 9, 7, 15, BLACK)
        p.line(8, 9, 8, 15, BLACK)
        p.dot(6, 3, WHITE)
    p.outline(BLACK if c != BLACK else WHITE)


def badge(p, text, c, round_badge=True):
    if round_badge:
        p.disc(7.5, 7.5, 7.4, c)
    else:
        p.rect(1, 1, 14, 14, c)
    width = 4 * len(text) - 1
    p.text(text, 8 - (width + 1) // 2, 5, WHITE)


def navaid(p, colours):
    top = colours[0]
    bottom = colours[-1]
    p.polygon([(8, 1), (12, 9), (4, 9)], top)
    p.rect(4, 9, 11, 12, bottom)
    p.rect(2, 13, 13, 14, BLACK)
    p.outline(GREY)


def face(p, name):
    hair = {"Afro": BLACK, "Alien": GREEN, "Dreadlocks": BROWN, "Pirate": BLACK, "Ranger": DARK_GREEN,
            "Biker": BLACK, "Ball Cap": BLUE, "Sumo": BLACK, "Spike": ORANGE}.get(name, BROWN)
    skin = {"Alien": (150, 220, 120), "Pig": (250, 160, 170), "Cat": ORANGE, "Dog": BROWN,
            "Bug": (60, 60, 60), "Smiley": YELLOW}.get(name, SKIN)
    p.disc(7.5, 8.5, 6.5, skin)
    if name in ("Afro", "Dreadlocks", "Sumo"):
        p.ellipse(7.5, 3.5, 6.5, 3.0, hair)
    elif name in ("Ball Cap", "Ranger", "Biker", "Pirate"):
        p.rect(2, 2, 13, 4, hair)
    elif name == "Spike":
        for x in range(3, 13, 3):
            p.line(x, 0, x + 1, 3, hair)
    elif name in ("Big Ears", "Cat", "Dog"):
        p.disc(2, 4, 2, skin)
        p.disc(13, 4, 2, skin)
    p.dot(5, 7, WHITE)
    p.dot(10, 7, WHITE)
    p.dot(5, 8, BLACK)
    p.dot(10, 8, BLACK)
    p.line(5, 12, 10, 12, BLACK)
    if name.startswith("Female"):
        p.line(1, 5, 1, 13, hair)
        p.line(14, 5, 14, 13, hair)
    p.outline(BLACK)


def plane(p, c=BLUE):
    p.rect(7, 1, 8, 14, c)
    p.polygon([(1, 8), (7, 5), (8, 5), (14, 8), (14, 9), (1, 9)], c)
    p.rect(5, 13, 10, 14, c)
    p.outline(WHITE)


def anchor(p):
    p.disc(7.5, 2.5, 1.8, BLACK)
    p.rect(7, 3, 8, 13, BLACK)
    p.rect(4, 5, 11, 5, BLACK)
    p.line(2, 10, 7, 14, BLACK)
    p.line(13, 10, 8, 14, BLACK)
    p.outline(WHITE)


def fish(p, c=SKY):
    p.ellipse(6.5, 8, 5.5, 3.2, c)
    p.polygon([(11, 8), (15, 4), (15, 12)], c)
    p.dot(3, 7, WHITE)
    p.outline(BLACK)


def house(p, c=BROWN):
    p.polygon([(8, 1), (15, 8), (1, 8)], RED)
    p.rect(3, 8, 12, 14, c)
    p.rect(7, 10, 9, 14, WHITE)
    p.outline(BLACK)


def tree(p):
    p.polygon([(8, 0), (14, 11), (2, 11)], DARK_GREEN)
    p.rect(7, 11, 8, 15, BROWN)
    p.outline(WHITE)


def car(p, c=RED):
    p.rect(1, 7, 14, 11, c)
    p.rect(4, 4, 11, 7, c)
    p.rect(5, 5, 10, 6, WHITE)
    p.disc(4, 12, 1.8, BLACK)
    p.disc(11, 12, 1.8, BLACK)
    p.outline(BLACK)


def boat(p):
    p.polygon([(1, 9), (15, 9), (12, 13), (4, 13)], BROWN)
    p.rect(7, 1, 8, 9, BLACK)
    p.polygon([(8, 1), (14, 8), (8, 8)], WHITE)
    p.outline(BLACK)


def skull(p):
    p.disc(7.5, 6, 5.5, WHITE)
    p.rect(5, 10, 10, 13, WHITE)
    p.disc(5, 6, 1.5, BLACK)
    p.disc(10, 6, 1.5, BLACK)
    p.line(6, 12, 6, 13, BLACK)
    p.line(9, 12, 9, 13, BLACK)
    p.outline(BLACK)


def geocache_box(p, c=DARK_GREEN, mark=None):
    p.rect(2, 5, 13, 13, c)
    p.rect(2, 5, 13, 6, BROWN)
    p.rect(7, 7, 8, 9, YELLOW)
    if mark:
        p.line(4, 9, 6, 12, WHITE)
        p.line(6, 12, 12, 2, WHITE)
    p.outline(BLACK)


def tower(p):
    p.line(8, 1, 3, 15, BLACK)
    p.line(8, 1, 12, 15, BLACK)
    p.line(5, 9, 11, 9, BLACK)
    p.line(4, 13, 12, 13, BLACK)
    p.disc(8, 1, 1.2, RED)
    p.outline(WHITE)


def lighthouse(p):
    p.polygon([(6, 4), (10, 4), (12, 15), (4, 15)], RED)
    p.rect(4, 8, 11, 10, WHITE)
    p.rect(6, 1, 9, 3, YELLOW)
    p.rect(5, 3, 10, 3, BLACK)
    p.outline(BLACK)


def parking(p):
    p.rect(2, 1, 13, 14, BLUE)
    p.rect(5, 4, 6, 12, WHITE)
    p.rect(7, 4, 9, 5, WHITE)
    p.rect(7, 8, 9, 9, WHITE)
    p.rect(10, 5, 10, 8, WHITE)
    p.outline(WHITE)


def prohibited(p):
    """A red ring and bar over what the cell holds."""
    for y in range(CELL):
        for x in range(CELL):
            if 6.0 <= ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5 <= 7.6:
                p.dot(x, y, RED)
    for i in range(3, 13):
        p.dot(i, i, RED)
        p.dot(i + 1, i, RED)


def summit(p):
    p.polygon([(8, 2), (15, 14), (1, 14)], BROWN)
    p.polygon([(8, 2), (10, 6), (6, 6)], WHITE)
    p.outline(BLACK)


def city(p, r):
    p.disc(7.5, 7.5, r, WHITE)
    p.disc(7.5, 7.5, r - 1.5, BLACK)
    p.outline(BLACK)


def arrow(p):
    p.polygon([(8, 0), (15, 10), (10, 8), (10, 15), (6, 15), (6, 8), (1, 10)], RED)
    p.outline(WHITE)


def dot(p):
    p.disc(7.5, 7.5, 4, WHITE)
    p.outline(BLACK)


def waypoint(p):
    p.disc(7.5, 7.5, 6, BLACK)
    p.disc(7.5, 7.5, 4, WHITE)
    p.disc(7.5, 7.5, 1.5, RED)


def water(p):
    p.polygon([(8, 1), (13, 10), (3, 10)], SKY)
    p.disc(8, 10, 5, SKY)
    p.dot(6, 9, WHITE)
    p.outline(BLUE)


def tracks(p, c=BROWN):
    for x, y in ((4, 3), (10, 7), (4, 11)):
        p.ellipse(x + 0.5, y + 1, 1.6, 2.2, c)
        p.dot(x - 1, y - 2, c)
        p.dot(x + 2, y - 2, c)
    p.outline(WHITE)


def initials(name):
    words = re.findall(r"[A-Za-z0-9]+", name)
    if not words:
        return "?"
    if len(words) == 1:
        return words[0][:2].upper()
    return (words[0][0] + words[1][0]).upper()


def name_colour(name):
    palette = [BLUE, GREEN, RED, VIOLET, ORANGE, BROWN, DARK_GREEN, (0, 130, 140), (170, 40, 110)]
    return palette[zlib.crc32(name.encode()) % len(palette)]


# Each name is matched by whole words (or phrases) of its lowercased letters and digits: "park"
# must not find "Parking Area", nor "house" "Lighthouse". The one-word names of some receivers
# run words together, and those are listed as they are written.
KEYWORD_PICTURES = [
    (("airport", "airplane", "plane", "heliport", "glider", "ultralight", "parachute", "seaplane",
      "private field", "soft field"), plane),
    (("anchor", "marina"), anchor),
    (("fish", "fishing", "bait", "bigfish", "smallfish", "schoolfish", "longfish", "twofish"), fish),
    (("house", "residence", "building", "lodge", "lodging", "hotel"), house),
    (("lighthouse",), lighthouse),
    (("parking",), parking),
    (("tree", "forest", "park", "garden", "oak", "roost", "treestand"), tree),
    (("car", "truck", "wrecker", "atv", "auto"), car),
    (("boat", "boating", "boatramp", "shipwreck", "wreck"), boat),
    (("skull", "skullandcrossbones", "danger"), skull),
    (("tower", "aerial", "beacon"), tower),
    (("summit", "mountain", "mountains", "hills"), summit),
    (("drinking water", "water source", "water hydrant", "swimming", "swimmer", "beach"), water),
    (("tracks", "deertracks", "turkeytracks", "trail", "paw"), tracks),
    (("white dot",), dot),
    (("waypoint", "default"), waypoint),
]


def name_words(name):
    return re.findall(r"[a-z0-9]+", name.lower())


def keyword_picture(name):
    """The picture whose keyword is a word or phrase of the name, or None."""
    padded = " %s " % " ".join(name_words(name))
    for keywords, picture in KEYWORD_PICTURES:
        if any(" %s " % keyword in padded for keyword in keywords):
            return picture
    return None


def draw_symbol(p, name):
    low = name.lower()
    m = re.match(r"(block|flag|pin|circle|triangle|diamond|rectangle|square|oval|cross),\s*(\w+)$", low)
    if m and m.group(2) in COLOURS:
        shape(p, m.group(1), COLOURS[m.group(2)])
        return
    m = re.match(r"(letter|number) (\w), (\w+)$", low)
    if m:
        badge(p, m.group(2).upper(), COLOURS[m.group(3)], m.group(1) == "number")
        return
    m = re.match(r"navaid, ([\w/]+)$", low)
    if m:
        navaid(p, [COLOURS[c] for c in m.group(1).split("/")])
        return
    m = re.match(r"contact, (.+)$", name)
    if m:
        face(p, m.group(1))
        return
    if low.startswith("city (") or low.endswith(" city"):
        city(p, {"small": 3.5, "medium": 4.5, "large": 5.5, "major": 6.5, "capitol": 7.0}.get(
            re.sub(r"[()]", "", low.replace("city", "")).strip(), 4.5))
        return
    if low.startswith("geocache") or low in ("treasure", "multitreasure", "multi-cache", "puzzle cache",
                                             "letterbox cache", "mystery", "box"):
        geocache_box(p, mark=low == "geocache found")
        return
    picture = keyword_picture(name)
    if picture is None:
        badge(p, initials(name), name_colour(name))
        return
    picture(p)
    if "prohibited" in name_words(name):
        prohibited(p)


def read_table_cells():
    pattern = re.compile(r'\{(\d+), -?\d+, \d+, -?\d+, "[^"]*", "([^"]*)", 0x[0-9A-F]+\}')
    cells = {}
    with open(TABLE, encoding="ascii") as f:
        for m in pattern.finditer(f.read()):
            cells.setdefault(int(m.group(1)), m.group(2))
    return cells


# ---- strips ------------------------------------------------------------------------------

def strip(cells, width):
    rows = [[MAGENTA] * width for _ in range(CELL)]
    for index, cell in cells.items():
        for y in range(CELL):
            for x in range(CELL):
                if index * CELL + x < width:
                    rows[y][index * CELL + x] = cell.px[y][x]
    return rows


def symbol_strip():
    cells = {}
    for index, name in read_table_cells().items():
        p = Cell()
        if index == 0:
            arrow(p)
        else:
            draw_symbol(p, name)
        cells[index] = p
    return strip(cells, SYMBOL_CELLS * CELL)


def camera(body, lens):
    p = Cell()
    p.rect(1, 4, 14, 13, body)
    p.rect(5, 2, 10, 4, body)
    p.disc(7.5, 8.5, 3.5, WHITE)
    p.disc(7.5, 8.5, 1.8, lens)
    p.outline(WHITE)
    return p


def photo_strip():
    position = Cell()
    position.disc(7.5, 7.5, 5, YELLOW)
    position.disc(7.5, 7.5, 2, BLACK)
    position.outline(BLACK)
    # 0: a photo, 1: where the camera stood, 2: a photo linked to another object
    return strip({0: camera(BLACK, SKY), 1: position, 2: camera(BLUE, BLACK)}, ICON_STRIP_WIDTH)


def geocache_strip():
    cells = {}
    bug = Cell()                        # 0: travel bugs aboard
    bug.ellipse(7.5, 8.5, 4, 5.5, BLACK)
    bug.line(7, 3, 8, 14, WHITE)
    bug.line(2, 5, 4, 7, BLACK)
    bug.line(13, 5, 11, 7, BLACK)
    bug.line(2, 12, 4, 10, BLACK)
    bug.line(13, 12, 11, 10, BLACK)
    bug.outline(WHITE)
    cells[0] = bug
    colours = [DARK_GREEN, ORANGE, BLUE, VIOLET, BROWN, (0, 130, 140), RED]
    marks = [None, "T", "M", "?", "L", "E", "W"]
    for i in range(1, 8):
        p = Cell()
        geocache_box(p, colours[i - 1])
        if marks[i - 1]:
            p.rect(6, 7, 9, 13, colours[i - 1])
            p.text(marks[i - 1].replace("?", "Q"), 6, 8, WHITE)
        cells[i] = p
    return strip(cells, ICON_STRIP_WIDTH)


def png(rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def cpp_array(name, data):
    lines = []
    for i in range(0, len(data), 20):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 20]) + ",")
    return "const BYTE %s[] = {\n%s\n};\n" % (name, "\n".join(lines))


def main():
    os.makedirs(OUT_IMAGES, exist_ok=True)
    strips = [("kSymbolStrip", "gps-symbols.png", symbol_strip()),
              ("kGeocacheIconStrip", "geocache-icons.png", geocache_strip()),
              ("kPhotoIconStrip", "photo-icons.png", photo_strip())]
    source = ["// Written by tools/make-symbol-strips.py from the PNG files in resources/symbols.",
              "", '#include "styles/SymbolStrips.h"', "", '#include "afx/AfxGdi.h"', "", "namespace", "{"]
    for name, file_name, rows in strips:
        data = png(rows)
        with open(os.path.join(OUT_IMAGES, file_name), "wb") as f:
            f.write(data)
        source.append(cpp_array(name, data))
    source += ["} // namespace", "",
               "void RegisterSymbolStripResources()",
               "{",
               "    AfxRegisterBitmapResource(IDB_GPS_SYMBOLS, kSymbolStrip, sizeof kSymbolStrip);",
               "    AfxRegisterBitmapResource(IDB_GEOCACHE_ICONS, kGeocacheIconStrip, sizeof kGeocacheIconStrip);",
               "    AfxRegisterBitmapResource(IDB_PHOTO_ICONS, kPhotoIconStrip, sizeof kPhotoIconStrip);",
               "}", ""]
    with open(OUT_SOURCE, "w", encoding="ascii") as f:
        f.write("\n".join(source))


if __name__ == "__main__":
    main()
