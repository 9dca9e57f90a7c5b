#!/usr/bin/env python3
"""Draws the example documents' photos: small JPEG files with the camera's position and time
in their EXIF block.

    tools/make-example-photos.py [FOLDER]      (default: examples/ next to tools/)

Each picture is made of flat 8 x 8 blocks, so every block of the baseline JPEG is its DC value
and an end of block: the encoder stays a page long and needs nothing but Python.
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BLOCK = 8

# Annex K: the usual Huffman tables (code lengths 1..16, then the values).
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA_EOB = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], [0x01, 0x02, 0x03, 0x00])
AC_CHROMA_EOB = ([0, 2, 2, 2, 1, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 0x77], [0x00, 0x01, 0x02, 0x03])


def codes(table):
    """Code per value of a Huffman table (lengths, values)."""
    lengths, values = table
    result, code, k = {}, 0, 0
    for length, count in enumerate(lengths, 1):
        for _ in range(count):
            if k < len(values):
                result[values[k]] = (code, length)
            k += 1
            code += 1
        code <<= 1
    return result


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def dht(table_class, table_id, lengths, values):
    return segment(0xC4, bytes([table_class << 4 | table_id]) + bytes(lengths) + bytes(values))


# The AC tables are written whole only as far as the end-of-block code needs: the blocks hold
# no other AC symbol. A decoder builds its table from the lengths, so the value list is cut
# after the values of the shortest codes.
def ac_table(table):
    lengths, values = table
    shortest = []
    for length, count in enumerate(lengths, 1):
        shortest += [length] * count
    trimmed = [0] * 16
    for length in shortest[:len(values)]:
        trimmed[length - 1] += 1
    return trimmed, values


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.value = 0
        self.count = 0

    def put(self, code, length):
        for i in range(length - 1, -1, -1):
            self.value = self.value << 1 | (code >> i) & 1
            self.count += 1
            if self.count == 8:
                self.out.append(self.value)
                if self.value == 0xFF:
                    self.out.append(0)
                self.value = self.count = 0

    def flush(self):
        while self.count:
            self.put(1, 1)
        return bytes(self.out)


def ycbcr(rgb):
    r, g, b = rgb
    y = 0.299 * r + 0.587 * g + 0.114 * b
    return (y, 128 - 0.168736 * r - 0.331264 * g + 0.5 * b, 128 + 0.5 * r - 0.418688 * g - 0.081312 * b)


def rational(value):
    return struct.pack("<II", int(round(value * 10000)), 10000)


def dms(degrees):
    degrees = abs(degrees)
    d = int(degrees)
    m = int((degrees - d) * 60)
    s = (degrees - d - m / 60) * 3600
    return rational(d) + rational(m) + rational(s)


def exif(latitude, longitude, elevation, taken):
    """An APP1 EXIF block (little-endian TIFF) with the time taken and a GPS directory."""
    def ifd(entries, start):
        # entries: (tag, type, count, data bytes); data longer than 4 bytes goes after the table.
        table = struct.pack("<H", len(entries))
        extra = b""
        data_at = start + 2 + 12 * len(entries) + 4
        for tag, kind, count, data in entries:
            if len(data) <= 4:
                table += struct.pack("<HHI", tag, kind, count) + data.ljust(4, b"\0")
            else:
                table += struct.pack("<HHII", tag, kind, count, data_at + len(extra))
                extra += data + (b"\0" if len(data) % 2 else b"")
        return table + struct.pack("<I", 0) + extra

    ascii_time = taken.encode() + b"\0"
    ifd0_size = 2 + 12 * 2 + 4
    exif_at = 8 + ifd0_size
    exif_ifd = ifd([(0x9003, 2, len(ascii_time), ascii_time)], exif_at)
    gps_at = exif_at + len(exif_ifd)
    gps_ifd = ifd([(0x0000, 1, 4, bytes([2, 3, 0, 0])),
                   (0x0001, 2, 2, b"N\0" if latitude >= 0 else b"S\0"),
                   (0x0002, 5, 3, dms(latitude)),
                   (0x0003, 2, 2, b"E\0" if longitude >= 0 else b"W\0"),
                   (0x0004, 5, 3, dms(longitude)),
                   (0x0005, 1, 1, bytes([0])),
                   (0x0006, 5, 1, rational(elevation))], gps_at)
    ifd0 = ifd([(0x8769, 4, 1, struct.pack("<I", exif_at)), (0x8825, 4, 1, struct.pack("<I", gps_at))], 8)
    tiff = b"II*\0" + struct.pack("<I", 8) + ifd0 + exif_ifd + gps_ifd
    return segment(0xE1, b"Exif\0\0" + tiff)


def jpeg(blocks, latitude, longitude, elevation, taken):
    """blocks: rows of (r, g, b), one colour per 8 x 8 block."""
    rows, cols = len(blocks), len(blocks[0])
    out = b"\xff\xd8" + exif(latitude, longitude, elevation, taken)
    out += segment(0xDB, bytes([0]) + bytes([1] * 64))
    out += segment(0xC0, struct.pack(">BHHB", 8, rows * BLOCK, cols * BLOCK, 3) +
                   bytes([1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0]))
    ac_luma, ac_chroma = ac_table(AC_LUMA_EOB), ac_table(AC_CHROMA_EOB)
    out += dht(0, 0, *DC_LUMA) + dht(1, 0, *ac_luma) + dht(0, 1, *DC_CHROMA) + dht(1, 1, *ac_chroma)
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    dc = [codes(DC_LUMA), codes(DC_CHROMA), codes(DC_CHROMA)]
    eob = [codes(ac_luma)[0], codes(ac_chroma)[0], codes(ac_chroma)[0]]
    bits = Bits()
    previous = [0, 0, 0]
    for row in blocks:
        for colour in row:
            for c, level in enumerate(ycbcr(colour)):
                # With every quantiser 1, a flat block's DC coefficient is 8 (level - 128).
                value = int(round(8 * (level - 128)))
                diff = value - previous[c]
                previous[c] = value
                size = abs(diff).bit_length()
                bits.put(*dc[c][size])
                if size:
                    bits.put(diff if diff > 0 else diff + (1 << size) - 1, size)
                bits.put(*eob[c])
    return out + bits.flush() + b"\xff\xd9"


SKY, HILL, FIELD, SUN, TRUNK, LEAVES, TOWER = ((120, 170, 230), (70, 130, 70), (150, 190, 90), (250, 220, 80),
                                               (110, 80, 50), (40, 110, 50), (150, 150, 150))


def scene(width, height, draw):
    blocks = [[SKY if y < height // 2 else FIELD for _ in range(width)] for y in range(height)]
    for x in range(width):
        top = height // 2 - 1 - (2 if width // 3 <= x < 2 * width // 3 else 0)
        for y in range(top, height // 2):
            blocks[y][x] = HILL
    draw(blocks)
    return blocks


def birch(blocks):
    blocks[1][2] = blocks[1][3] = blocks[2][2] = blocks[2][3] = SUN
    for y in range(4, 13):
        blocks[y][12] = TRUNK if y > 7 else LEAVES
    for y in range(3, 8):
        for x in range(10, 15):
            if blocks[y][x] != TRUNK:
                blocks[y][x] = LEAVES


def cedar(blocks):
    blocks[2][15] = blocks[2][16] = SUN
    for y in range(2, 12):
        blocks[y][6] = TOWER
        blocks[y][7] = TOWER
    blocks[1][5] = blocks[1][6] = blocks[1][7] = blocks[1][8] = TRUNK


PHOTOS = [
    ("birch.jpg", birch, 47.3742, 8.5487, 455.0, "2024:05:04 10:40:00"),
    ("cedar.jpg", cedar, 47.3796, 8.5551, 492.0, "2024:05:04 12:20:00"),
]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "examples")
    for name, draw, latitude, longitude, elevation, taken in PHOTOS:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(jpeg(scene(20, 15, draw), latitude, longitude, elevation, taken))
    return 0


if __name__ == "__main__":
    sys.exit(main())
