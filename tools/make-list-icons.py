#!/usr/bin/env python3
"""Draws the lists' row pictures and writes them as PNG data into a C++ table.

    tools/make-list-icons.py [FILE]      (default: src/res/ListRowIcons.cpp next to tools/)

The shapes and the PNG writer are those of make-viewer-icons.py; the pictures are 16 pixels
square. The script needs nothing but Python.
"""

import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("viewer_icons", os.path.join(HERE, "make-viewer-icons.py"))
icons = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(icons)
polygon, line, disc, ring, rect, draw, png, c_bytes = (icons.polygon, icons.line, icons.disc, icons.ring, icons.rect,
                                                       icons.draw, icons.png, icons.c_bytes)

DARK = icons.DARK
BLUE = icons.BLUE
GREEN = icons.GREEN
RED = icons.RED
GREY = icons.GREY
PAPER = icons.PAPER
YELLOW = icons.YELLOW
BROWN = (140, 90, 40, 255)
ORANGE = (235, 140, 30, 255)
PURPLE = (130, 60, 170, 255)


def flag(colour):
    return [line((0.3, 0.1), (0.3, 0.92), 0.1, DARK), polygon([(0.34, 0.12), (0.86, 0.28), (0.34, 0.46)], colour)]


def box(colour):
    return [rect(0.14, 0.3, 0.86, 0.86, colour), rect(0.14, 0.3, 0.86, 0.42, DARK), rect(0.44, 0.3, 0.56, 0.55, YELLOW)]


def letter_box(colour, mark):
    return [rect(0.1, 0.1, 0.9, 0.9, colour), rect(0.18, 0.18, 0.82, 0.82, PAPER)] + mark


ICONS = [
    # the active point: a target
    (1062, [ring(0.5, 0.5, 0.36, 0.1, RED), ring(0.5, 0.5, 0.18, 0.1, RED), disc(0.5, 0.5, 0.06, RED)]),
    # a point of a line
    (1005, [disc(0.5, 0.5, 0.3, BLUE), disc(0.5, 0.5, 0.14, PAPER)]),
    # the first, a middle and the last point of a line
    (1011, [polygon([(0.2, 0.1), (0.85, 0.5), (0.2, 0.9)], GREEN)]),
    (1012, [rect(0.2, 0.2, 0.8, 0.8, RED)]),
    (1020, [disc(0.5, 0.5, 0.22, GREY)]),
    # geocaches: travel bugs, then the cache types
    (1039, [rect(0.1, 0.2, 0.9, 0.8, GREY), rect(0.2, 0.3, 0.8, 0.7, PAPER), line((0.3, 0.5), (0.7, 0.5), 0.1, DARK)]),
    (1040, box(BROWN) + [disc(0.5, 0.62, 0.1, GREEN)]),
    (1041, box(GREEN)),
    (1042, box(YELLOW) + [rect(0.3, 0.55, 0.7, 0.75, BLUE)]),
    (1043, box(ORANGE)),
    (1044, [polygon([(0.5, 0.08), (0.92, 0.5), (0.5, 0.92), (0.08, 0.5)], BLUE), disc(0.5, 0.5, 0.14, PAPER)]),
    (1045, [polygon([(0.5, 0.08), (0.92, 0.5), (0.5, 0.92), (0.08, 0.5)], RED), disc(0.5, 0.5, 0.14, PAPER)]),
    (1046, [ring(0.5, 0.5, 0.34, 0.12, PURPLE), disc(0.5, 0.5, 0.12, PURPLE)]),
    # logs: found, not found, notes and the others
    (1047, letter_box(GREEN, [line((0.28, 0.52), (0.44, 0.7), 0.12, GREEN), line((0.44, 0.7), (0.74, 0.3), 0.12, GREEN)])),
    (1048, letter_box(RED, [line((0.3, 0.3), (0.7, 0.7), 0.12, RED), line((0.7, 0.3), (0.3, 0.7), 0.12, RED)])),
    (1049, letter_box(BLUE, [line((0.3, 0.38), (0.7, 0.38), 0.08, BLUE), line((0.3, 0.6), (0.7, 0.6), 0.08, BLUE)])),
    (1050, letter_box(ORANGE, [disc(0.5, 0.5, 0.16, ORANGE)])),
    (1051, letter_box(GREY, [line((0.3, 0.5), (0.7, 0.5), 0.1, GREY)])),
    (1052, letter_box(PURPLE, [polygon([(0.5, 0.26), (0.74, 0.72), (0.26, 0.72)], PURPLE)])),
    (1053, letter_box(DARK, [rect(0.36, 0.36, 0.64, 0.64, DARK)])),
    (1054, flag(YELLOW)),
]


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "src", "res", "ListRowIcons.cpp")
    pictures = sorted((ident, png(draw(shapes, 16))) for ident, shapes in ICONS)
    out = ["// Written by tools/make-list-icons.py from the pictures it draws; run it again after a change.",
           '#include "res/IconResources.h"', "", "#include <iterator>", "", "namespace res {", "namespace {", ""]
    for ident, data in pictures:
        out.append("constexpr unsigned char kIcon%d[] = {" % ident)
        out.append(c_bytes(data))
        out.append("};")
        out.append("")
    out.append("constexpr IconResource kIcons[] = {")
    for ident, _ in pictures:
        out.append("    {%d, kIcon%d, sizeof kIcon%d}," % (ident, ident, ident))
    out += ["};", "", "} // namespace", "", "const IconResource* ListRowIcons() noexcept", "{", "    return kIcons;", "}",
            "", "size_t ListRowIconCount() noexcept", "{", "    return std::size(kIcons);", "}", "", "} // namespace res"]
    with open(target, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
