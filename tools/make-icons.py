#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the built-in icons (an open book with a ribbon mark) as 256x256 PNG files.

Run from the repository root: python3 tools/make-icons.py. Pure Python, no imaging library.
"""
import struct
import zlib

SIZE = 256
SS = 3  # supersampling per axis for smooth edges


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def shape(x, y, palette):
    """Colour at a point in 0..256 space, or None for transparent."""
    bg, page, spine, ribbon, line = palette
    # page lines
    colour = None
    if inside_round_rect(x, y, 16, 16, 240, 240, 48):
        colour = bg
    # two pages of an open book
    left = 40 <= x <= 126 and 64 + (126 - x) * 0.12 <= y <= 200 - (126 - x) * 0.05
    right = 130 <= x <= 216 and 64 + (x - 130) * 0.12 <= y <= 200 - (x - 130) * 0.05
    if left or right:
        colour = page
        for ly in (96, 116, 136, 156, 176):
            if abs(y - ly) <= 2 and (52 <= x <= 116 or 140 <= x <= 204):
                colour = line
    if 126 < x < 130 and 60 <= y <= 204:
        colour = spine
    # ribbon bookmark hanging from the right page
    if 168 <= x <= 188 and 56 <= y <= 214:
        notch = y > 198 and abs(x - 178) < (y - 198) * 0.7
        if not notch:
            colour = ribbon
    return colour


def render(palette):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    c = shape(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS, palette)
                    if c is not None:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 255
            n = SS * SS
            a = acc[3] // n
            if a:
                cov = acc[3] / 255
                row += bytes([int(acc[0] / cov), int(acc[1] / cov), int(acc[2] / cov), a])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))
    return b"".join(rows)


def write_png(path, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


PALETTES = {
    "logo.png": ((46, 125, 92), (250, 248, 240), (30, 80, 60), (214, 60, 52), (190, 200, 190)),
    "logo_1.png": ((52, 92, 160), (250, 248, 240), (30, 55, 100), (236, 176, 50), (190, 195, 210)),
    "logo_2.png": ((60, 60, 66), (235, 235, 228), (30, 30, 34), (214, 60, 52), (170, 170, 170)),
    "logo_3.png": ((204, 250, 226), (255, 255, 255), (46, 125, 92), (214, 60, 52), (180, 210, 195)),
}

if __name__ == "__main__":
    for name, palette in PALETTES.items():
        write_png("images/" + name, render(palette))
        print("wrote images/" + name)
