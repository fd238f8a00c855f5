#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the equalizer dialog's pictures. Run once in this folder; the PNGs
are kept.

PianoImage.png (539 x 37): seven octaves of keys. Every pixel is coloured
from the key-area table the dialog's hit test uses (an octave is 96 units
wide, the strip 40 units high, black keys in the upper 22 units, white keys
with 2-unit gaps), mapping the pixel into those units the way the hit test
maps a mouse point, so picture and hit test agree pixel for pixel.
redCircle.png (5 x 5): the marker of the current key.
icon20.png (20 x 20): the window icon, equalizer bars on a blue tile."""
import struct
import zlib

CLEAR = (0, 0, 0, 0)

# (first unit, last unit, pitch class) per part of the octave.
UPPER = [(1, 7, 0), (8, 15, 1), (16, 23, 2), (24, 32, 3), (33, 38, 4), (41, 47, 5), (48, 55, 6),
         (56, 63, 7), (64, 71, 8), (72, 79, 9), (80, 87, 10), (88, 94, 11)]
LOWER = [(1, 11, 0), (14, 25, 2), (28, 38, 4), (41, 51, 5), (54, 66, 7), (69, 81, 9), (84, 94, 11)]
BLACK_KEYS = {1, 3, 6, 8, 10}


def key_at(u, r):
    """Pitch class under unit u (0..95 within the octave) and row r (0..39), or None."""
    for first, last, pc in (UPPER if r < 22 else LOWER):
        if first <= u <= last:
            return pc
    return None


def png(path, px):
    h, w = len(px), len(px[0])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in px)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(data)


def piano():
    w, h = 539, 37
    gap = (70, 70, 70, 255)
    white, white_shade = (255, 255, 255, 255), (226, 226, 230, 255)
    black, black_shine = (24, 24, 24, 255), (90, 90, 96, 255)
    px = []
    for y in range(h):
        r = y * 40 // h
        row = []
        for x in range(w):
            u = x * 672 // w
            pc = key_at(u % 96, r)
            if pc is None:
                row.append(gap)
            elif pc in BLACK_KEYS:
                row.append(black_shine if r == 19 else black)
            else:
                row.append(white_shade if r >= 37 else white)
        px.append(row)
    png("PianoImage.png", px)


def red_circle():
    red, rim = (230, 20, 20, 255), (150, 0, 0, 255)
    px = [[CLEAR] * 5 for _ in range(5)]
    for y in range(5):
        for x in range(5):
            d = (x - 2) ** 2 + (y - 2) ** 2
            if d <= 2:
                px[y][x] = red
            elif d <= 5:
                px[y][x] = rim
    for x, y in ((0, 0), (4, 0), (0, 4), (4, 4)):
        px[y][x] = CLEAR
    png("redCircle.png", px)


def icon():
    tile, bar, edge = (47, 93, 138, 255), (165, 219, 255, 255), (122, 169, 223, 255)
    px = [[CLEAR] * 20 for _ in range(20)]
    for y in range(1, 19):
        for x in range(1, 19):
            px[y][x] = tile
    for x, y in ((1, 1), (18, 1), (1, 18), (18, 18)):
        px[y][x] = CLEAR
    for i, height in enumerate((6, 11, 14, 9, 12)):
        x0 = 3 + i * 3  # bars two pixels wide, one apart
        for y in range(17 - height, 17):
            for x in (x0, x0 + 1):
                px[y][x] = bar if y > 17 - height else edge
    png("icon20.png", px)


piano()
red_circle()
icon()
