#!/usr/bin/env python3
"""Writes the window icons of the main frame (1000) and the document windows (1001) as PNG
data into a C++ table.

    tools/make-frame-icons.py [FILE]      (default: src/res/FrameIcons.cpp next to tools/)

The main frame takes the program's 32-pixel icon that tools/make-app-icon.py drew; the
document icon is drawn here: a page with a folded corner and a track to a position pin, 32
pixels square, with the photo viewer icons' drawing code. The script needs nothing but Python.
"""

import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("viewer_icons", os.path.join(HERE, "make-viewer-icons.py"))
icons = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(icons)

EDGE = (60, 70, 90, 255)
PAPER = (250, 250, 246, 255)
FOLD = (200, 205, 215, 255)
LAND = (150, 200, 130, 255)
TRACK = (235, 135, 25, 255)
PIN = (205, 40, 40, 255)

PAGE = [(0.16, 0.04), (0.62, 0.04), (0.86, 0.28), (0.86, 0.96), (0.16, 0.96)]
INNER = [(0.21, 0.09), (0.60, 0.09), (0.81, 0.30), (0.81, 0.91), (0.21, 0.91)]

DOCUMENT = [
    icons.polygon(PAGE, EDGE),
    icons.polygon(INNER, PAPER),
    icons.polygon([(0.21, 0.56), (0.50, 0.48), (0.81, 0.60), (0.81, 0.91), (0.21, 0.91)], LAND),
    icons.polygon([(0.58, 0.06), (0.84, 0.32), (0.58, 0.32)], FOLD),
    icons.line((0.58, 0.04), (0.58, 0.32), 0.05, EDGE),
    icons.line((0.58, 0.32), (0.86, 0.32), 0.05, EDGE),
    icons.line((0.28, 0.84), (0.42, 0.66), 0.08, TRACK),
    icons.line((0.42, 0.66), (0.56, 0.72), 0.08, TRACK),
    icons.line((0.56, 0.72), (0.64, 0.56), 0.08, TRACK),
    icons.polygon([(0.56, 0.40), (0.72, 0.40), (0.64, 0.56)], PIN),
    icons.disc(0.64, 0.38, 0.10, PIN),
    icons.disc(0.64, 0.38, 0.04, PAPER),
]


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "src", "res", "FrameIcons.cpp")
    with open(os.path.join(HERE, "..", "resources", "icons", "32x32", "quorvel.png"), "rb") as f:
        program = f.read()
    pictures = [(1000, program), (1001, icons.png(icons.draw(DOCUMENT, 32)))]
    out = ["// Written by tools/make-frame-icons.py; run it again after a change.",
           '#include "res/IconResources.h"', "", "#include <iterator>", "", "namespace res {", "namespace {", ""]
    for ident, data in pictures:
        out += ["constexpr unsigned char kIcon%d[] = {" % ident, icons.c_bytes(data), "};", ""]
    out.append("constexpr IconResource kIcons[] = {")
    out += ["    {%d, kIcon%d, sizeof kIcon%d}," % (ident, ident, ident) for ident, _ in pictures]
    out += ["};", "", "} // namespace", "",
            "const IconResource* FrameIcons() noexcept", "{", "    return kIcons;", "}", "",
            "size_t FrameIconCount() noexcept", "{", "    return std::size(kIcons);", "}", "",
            "} // namespace res"]
    with open(target, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
