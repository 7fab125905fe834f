#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Renders sample text from the tables in device/font.cpp into PNGs, to eyeball the glyphs.

Run from the repo root: python3 tools/font_preview.py [out_dir]   (standard library only)
Writes font_preview_8x16.png and font_preview_8x8.png (white on black, 1x, then 3x below),
plus a grid of all 256 glyphs per table.
"""

import os
import re
import struct
import sys
import zlib

SAMPLES = ["VANTORISK II", "Version 1.0", "What is your name?", "HIGHSCORES", "SCORE  100",
           "äöüé░▒▓│┤", "┌──┬──┐╔══╦══╗", "└──┴──┘╚══╩══╝"]


def load_tables(path):
    text = open(path, encoding="utf-8").read()
    tables = {}
    for name in ("kGlyphs8x16", "kGlyphs8x8"):
        body = re.search(name + r"\[256\]\[\d+\] = \{\n(.*?)\n\};", text, re.S).group(1)
        rows = [[int(b, 16) for b in re.findall(r"0x([0-9A-F]{2})", line.split("//")[0])]
                for line in body.splitlines()]
        assert len(rows) == 256
        tables[name] = rows
    return tables


def write_png(path, pixels):
    h, w = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(255 if p else 0 for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def render_lines(glyphs, lines, cols):
    gh = len(glyphs[0])
    img = []
    for codes in lines:
        codes = list(codes) + [0x20] * (cols - len(codes))
        for y in range(gh):
            img.append([glyphs[c][y] >> (7 - x) & 1 for c in codes for x in range(8)])
    return img


def scale(img, k):
    return [[p for p in row for _ in range(k)] for row in img for _ in range(k)]


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    tables = load_tables(os.path.join(root, "device", "font.cpp"))
    for name, tag in (("kGlyphs8x16", "8x16"), ("kGlyphs8x8", "8x8")):
        glyphs = tables[name]
        lines = [s.encode("cp437") for s in SAMPLES]
        cols = max(len(l) for l in lines) + 1
        small = render_lines(glyphs, lines, cols)
        big = scale(small, 3)
        pad = [[0] * len(big[0]) for _ in range(8)]
        write_png(os.path.join(out_dir, f"font_preview_{tag}.png"),
                  [row + [0] * (len(big[0]) - len(row)) for row in small] + pad + big)
        grid = render_lines(glyphs, [bytes(range(r * 16, r * 16 + 16)) for r in range(16)], 16)
        # Scaled 2x so single pixels are easy to see.
        write_png(os.path.join(out_dir, f"font_grid_{tag}.png"), scale(grid, 2))


if __name__ == "__main__":
    main()
