#!/usr/bin/env python3
"""Generates device/font.cpp, the 8x16 and 8x8 glyph tables, from Debian's VGA console fonts.

Needs the console fonts of console-setup: apt-get install console-setup-linux
(or, without installing it: apt-get download console-setup-linux && dpkg -x console-setup-linux_*.deb DIR,
then pass --fonts DIR/usr/share/consolefonts).
Run from the repo root: python3 tools/make_font.py [--fonts DIR]   (writes device/font.cpp)

8x16: the VGA16 fonts (Uni2-VGA16 first, then the other charsets for what it lacks); all of them
      come from one source and agree glyph for glyph.
8x8:  the VGA8 fonts of the same drawing (Uni2-VGA8 first, then Uni1, Lat15, Greek and the Cyrillic
      ones). Five characters none of them has are drawn here (MISSING_8X8).
Both are used unchanged: every glyph is copied bit for bit, and each character is looked up by its
Unicode value, so the fonts' own charset order does not matter. Only 0x00 (and the spaces 0x20,
0xFF) are blank. See device/FONT-LICENSE.txt.
"""

import argparse
import gzip
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "device", "font.cpp")

# Code page 437 byte -> Unicode character. 0x00 is NUL (drawn blank), 0xFF is no-break space.
CP437 = (
    "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    + "".join(chr(c) for c in range(0x20, 0x7F))
    + "⌂"
    + "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    + "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    + "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"
)
assert len(CP437) == 256
assert CP437[0x80:] == bytes(range(0x80, 0x100)).decode("cp437")

# The fonts draw the two pointers under their other Unicode names.
ALIASES = {0x25BA: 0x25B6, 0x25C4: 0x25C0}

FONTS_16 = ["Uni2-VGA16", "Uni1-VGA16", "Lat15-VGA16", "FullGreek-VGA16", "Greek-VGA16", "CyrSlav-VGA16"]
FONTS_8 = ["Uni2-VGA8", "Uni1-VGA8", "Lat15-VGA8", "Greek-VGA8", "FullGreek-VGA8", "CyrSlav-VGA8",
           "FullCyrSlav-VGA8"]

# Drawn for this game in the VGA8 fonts' manner (two-pixel verticals, the full cell width).
MISSING_8X8 = {
    0x20A7: [0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7],  # peseta sign
    0x2310: [0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0x00, 0x00],  # reversed not sign
    0x221E: [0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00],  # infinity
    0x2229: [0x00, 0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x00],  # intersection
    0x2261: [0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00],  # identical to
}


def load_psf(path):
    """Returns (height, {codepoint: row bytes}) of an 8-pixel-wide PSF1 or PSF2 console font."""
    with gzip.open(path) as f:
        data = f.read()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count, offset, size = (512 if mode & 1 else 256), 4, height
        glyphs = [data[offset + i * size : offset + (i + 1) * size] for i in range(count)]
        table, pos = {}, offset + count * size
        for i in range(count if mode & 2 else 0):
            in_sequence = False
            while True:
                (u,) = struct.unpack_from("<H", data, pos)
                pos += 2
                if u == 0xFFFF:
                    break
                if u == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    table.setdefault(u, glyphs[i])
        return height, table
    magic, _, header, flags, count, size, height, width = struct.unpack_from("<8I", data, 0)
    if magic != 0x864AB572 or width != 8:
        sys.exit(f"{path}: not an 8-pixel-wide PSF font")
    glyphs = [data[header + i * size : header + (i + 1) * size] for i in range(count)]
    table, pos = {}, header + count * size
    for i in range(count if flags & 1 else 0):
        end = data.index(b"\xff", pos)
        singles = data[pos:end].split(b"\xfe")[0].decode("utf-8")
        pos = end + 1
        for ch in singles:
            table.setdefault(ord(ch), glyphs[i])
    return height, table


def merged(folder, names, height):
    """Every character of the fonts, the first font that has it winning."""
    glyphs = {}
    for name in names:
        path = os.path.join(folder, name + ".psf.gz")
        got, table = load_psf(path)
        if got != height:
            sys.exit(f"{path}: {got} rows, not {height}")
        for cp, rows in table.items():
            glyphs.setdefault(cp, bytes(rows))
    return glyphs


def glyph_for(code, ch, glyphs, extra, height):
    if code == 0x00:
        return bytes(height)
    cp = ord(ch)
    for candidate in (cp, ALIASES.get(cp)):
        if candidate in glyphs:
            return glyphs[candidate]
    if cp in extra:
        return bytes(extra[cp])
    sys.exit(f"no {height}-row glyph for 0x{code:02X} U+{cp:04X}")


def comment(code, ch):
    cp = ord(ch)
    if code == 0x00:
        return "0x00 blank"
    if ch == " ":
        return "0x20 space"
    if cp == 0xA0:
        return "0xFF no-break space"
    return f"0x{code:02X} '{ch}' U+{cp:04X}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", default="/usr/share/consolefonts", help="folder of the .psf.gz console fonts")
    args = parser.parse_args()
    vga16 = merged(args.fonts, FONTS_16, 16)
    vga8 = merged(args.fonts, FONTS_8, 8)
    rows16, rows8 = [], []
    for code, ch in enumerate(CP437):
        g16 = glyph_for(code, ch, vga16, {}, 16)
        g8 = glyph_for(code, ch, vga8, MISSING_8X8, 8)
        rows16.append("    {" + ", ".join(f"0x{b:02X}" for b in g16) + "}, // " + comment(code, ch))
        rows8.append("    {" + ", ".join(f"0x{b:02X}" for b in g8) + "}, // " + comment(code, ch))
    out = "\n".join([
        "// Glyph tables for the text cells; generated by tools/make_font.py, do not edit by hand.",
        "// From the VGA console fonts of Debian's console-setup; see device/FONT-LICENSE.txt.",
        '#include "device/font.h"',
        "",
        "const std::uint8_t kGlyphs8x16[256][16] = {",
        *rows16,
        "};",
        "",
        "const std::uint8_t kGlyphs8x8[256][8] = {",
        *rows8,
        "};",
        "",
    ])
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(out)
    print(f"wrote {os.path.normpath(OUT)}")


if __name__ == "__main__":
    main()
