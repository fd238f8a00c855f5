#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws settings24.png (24 x 24), the window icon of the recognition
settings dialogs: three faders on a blue tile. Run once; the PNG is kept."""
import struct
import sys
import zlib

W = H = 24
TILE = (47, 93, 138, 255)
TRACK = (220, 232, 244, 255)
KNOB = (242, 177, 52, 255)
EDGE = (29, 58, 87, 255)
CLEAR = (0, 0, 0, 0)

px = [[CLEAR] * W for _ in range(H)]


def rect(x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            px[y][x] = colour


rect(1, 1, 22, 22, TILE)
for cx, cy in ((1, 1), (22, 1), (1, 22), (22, 22)):  # rounded corners
    px[cy][cx] = CLEAR
for x in (5, 11, 17):  # fader tracks, two pixels wide
    rect(x, 4, x + 1, 19, TRACK)
for x, y in ((3, 12), (9, 6), (15, 14)):  # knobs with a dark edge
    rect(x, y, x + 5, y + 3, EDGE)
    rect(x + 1, y + 1, x + 4, y + 2, KNOB)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in px)
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
with open(sys.argv[1] if len(sys.argv) > 1 else "settings24.png", "wb") as out:
    out.write(png)
