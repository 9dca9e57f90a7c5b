#!/usr/bin/env python3
"""Checks a grab of the screen for the main frame's menu bar, toolbar and status bar.

    tools/screenshot-check.py check GRAB.xwd TOOLBAR.png DISABLED.png OUT.ppm
    tools/screenshot-check.py log LOG_FOLDER

The toolbar is found by its first two pictures, each normal or disabled (every pixel but
the transparent grey must match); the menu bar must show text in the band above it, and the bottom band of the
frame must show the status bar's text. Exit status 0 when all three are there.
With "log", exit status 0 when no message log in the folder holds a failed check or an error.
"""

import itertools
import struct
import sys
import zlib

GREY = (192, 192, 192)
ICON_W, ICON_H = 48, 46


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    offset = header_size + ncolors * 12
    if bits_per_pixel not in (24, 32):
        raise SystemExit("unsupported grab depth %d" % bits_per_pixel)
    step = bits_per_pixel // 8
    # Least significant byte first: blue, green, red.
    channels = (2, 1, 0) if byte_order == 0 else (0, 1, 2)
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        rows.append(list(zip(*(line[c::step] for c in channels))))
    return width, height, rows


def read_png(path):
    """Reads the 8-bit RGB PNG files that tools/make-toolbar.py writes."""
    data = open(path, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    return [[tuple(raw[y * stride + 1 + x * 3: y * stride + 4 + x * 3]) for x in range(width)] for y in range(height)]


def close(a, b, tolerance=12):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def icon_pixels(strip, index):
    return [(x, y, strip[y][index * ICON_W + x]) for y in range(ICON_H) for x in range(ICON_W)
            if strip[y][index * ICON_W + x] != GREY]


def find_icon(rows, width, height, pixels):
    ax, ay, anchor = pixels[len(pixels) // 2]
    for y in range(height - ICON_H):
        row = rows[y + ay]
        for x in range(width - ICON_W):
            if close(row[x + ax], anchor, 0) and all(close(rows[y + py][x + px], c) for px, py, c in pixels):
                return x, y
    return None


def dark(c):
    return sum(c) < 200


def text_in(rows, x0, x1, y0, y1):
    return sum(1 for y in range(max(y0, 0), y1) for x in range(max(x0, 0), x1) if dark(rows[y][x]))


def write_ppm(path, width, height, rows):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, height))
        f.write(b"".join(bytes(itertools.chain.from_iterable(row)) for row in rows))


# What the message log holds for a failed check, an error report or an escaped exception.
LOG_FAULTS = ("Assertion Failed!", "Fatal Error!", "Unhandled Exception!", "An Error Occurred:",
              "*** Error Message ***", "Operation abandoned after a failed check", "Failed to load string")


def check_logs(folder):
    import glob
    import os
    found = 0
    paths = glob.glob(os.path.join(folder, "*.txt"))
    if not paths:
        print("no message log in %s" % folder)
        return 1
    for path in paths:
        text = open(path, "rb").read().decode("utf-16", errors="replace")
        for fault in LOG_FAULTS:
            if fault in text:
                print("%s holds \"%s\":" % (os.path.basename(path), fault))
                print(text)
                found += 1
    return 1 if found else 0


def main():
    if sys.argv[1] == "log":
        return check_logs(sys.argv[2])
    _, grab, toolbar, disabled, out = sys.argv[1:6]
    width, height, rows = read_xwd(grab)
    write_ppm(out, width, height, rows)
    strips = [read_png(toolbar), read_png(disabled)]
    first = None
    for strip in strips:
        first = first or find_icon(rows, width, height, icon_pixels(strip, 0))
    if not first:
        print("toolbar: the first button's picture is not on the screen")
        return 1
    x, y = first
    seconds = [icon_pixels(strip, 1) for strip in strips]
    if not any(all(close(rows[y + py][x + dx + px], c) for px, py, c in second)
               for second in seconds for dx in range(ICON_W, ICON_W + 24)):
        print("toolbar: the second button's picture does not follow the first")
        return 1
    # The frame: the area around the toolbar that is not the screen's black background.
    left = x
    while left > 0 and rows[y][left - 1] != (0, 0, 0):
        left -= 1
    right = x
    while right < width - 1 and rows[y][right + 1] != (0, 0, 0):
        right += 1
    bottom = y
    while bottom < height - 1 and rows[bottom + 1][x] != (0, 0, 0):
        bottom += 1
    menu_text = text_in(rows, left, left + 300, y - 40, y - 2)
    status_text = text_in(rows, left, left + 200, bottom - 22, bottom - 2)
    print("toolbar at %d,%d; frame %d..%d wide, bottom %d; menu text pixels %d; status text pixels %d"
          % (x, y, left, right, bottom, menu_text, status_text))
    if menu_text < 20:
        print("menu bar: no text above the toolbar")
        return 1
    if status_text < 20:
        print("status bar: no text along the bottom")
        return 1
    print("menu bar, toolbar and status bar are shown")
    return 0


if __name__ == "__main__":
    sys.exit(main())
