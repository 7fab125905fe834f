#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Generates device/font.cpp, the 8x16 and 8x8 glyph tables of code page 437, from Debian's VGA console fonts.

Needs the console fonts of console-setup: apt-get install console-setup-linux
(or, without installing it: apt-get download console-setup-linux && dpkg -x console-setup-linux_*.deb DIR,
then pass --fonts DIR/usr/share/consolefonts).
Run from the repo root: python3 tools/make_font.py [--fonts DIR]   (writes device/font.cpp)

Each character is looked up by its Unicode value in the fonts in turn (FONTS_16, FONTS_8) and its
glyph copied bit for bit. A font that lists the character under another character's glyph (the
double lines under the single ones, the triangles under the arrows) is passed over for it: that glyph
is a stand-in. Glyphs no font has right are drawn in HAND_8X8. The tables are refused if a character
is missing, or if two codes other than the blanks 0x00, 0x20 and 0xFF come out with one bitmap.
It prints where each range of codes came from. See device/FONT-LICENSE.txt.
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

# The pointers 0x10 and 0x11 under the other Unicode names the fonts give the same shapes.
ALIASES = {0x25BA: 0x25B6, 0x25C4: 0x25C0}

# Drawn blank whatever a font has there: NUL and the no-break space.
BLANK = {0x00, 0xFF}

# Console-setup's "Full" fonts carry the double-line box characters, the solid triangles and the
# Greek letters as glyphs of their own; Uni2 carries the accented Latin letters those lack.
FONTS_16 = ["Uni2-VGA16", "FullGreek-VGA16"]
FONTS_8 = ["Uni2-VGA8", "FullGreek-VGA8"]

# 8x8 glyphs drawn for this game, in the manner of the PC's 8x8 characters: single lines two pixels
# wide in columns 3-4 and on row 4, double lines in columns 2-3 and 5-6 and on rows 2 and 4, so
# that each box piece meets its neighbours.
# - 0x9E, 0xA9, 0xEC, 0xEF, 0xF0: in no VGA8 font.
# - 0xE0, 0xE2-0xE5, 0xE7-0xEB, 0xED, 0xEE: every VGA8 font holds other characters' bitmaps under these letters
#   and signs (alpha is the sharp s, pi the identical-to sign, omega a box corner).
# - The box pieces that mix single and double lines (0xB5-0xB8, 0xBD, 0xBE, 0xC6, 0xC7, 0xCF-0xD8):
#   the VGA8 fonts draw them with one-pixel strokes that miss the two-pixel lines they meet.
# - 0xF4, 0xF5, 0xF7, 0xFB, 0xFC: one-pixel strokes in the VGA8 fonts, where the PC's are two wide
#   (the two halves of the integral then meet the box pieces' verticals).
HAND_8X8 = {
    0x9E: ["#####...", "##..##..", "##..##..", "#####.#.", "##...##.", "##..####", "##...##.", "##...###"],
    0xA9: ["........", "........", "........", "######..", "##......", "##......", "........", "........"],
    0xB5: ["...##...", "...##...", "#####...", "...##...", "#####...", "...##...", "...##...", "...##..."],
    0xB6: ["..##.##.", "..##.##.", "..##.##.", "..##.##.", "####.##.", "..##.##.", "..##.##.", "..##.##."],
    0xB7: ["........", "........", "........", "........", "#######.", "..##.##.", "..##.##.", "..##.##."],
    0xB8: ["........", "........", "#####...", "...##...", "#####...", "...##...", "...##...", "...##..."],
    0xBD: ["..##.##.", "..##.##.", "..##.##.", "..##.##.", "#######.", "........", "........", "........"],
    0xBE: ["...##...", "...##...", "#####...", "...##...", "#####...", "........", "........", "........"],
    0xC6: ["...##...", "...##...", "...#####", "...##...", "...#####", "...##...", "...##...", "...##..."],
    0xC7: ["..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.###", "..##.##.", "..##.##.", "..##.##."],
    0xCF: ["...##...", "...##...", "########", "........", "########", "........", "........", "........"],
    0xD0: ["..##.##.", "..##.##.", "..##.##.", "..##.##.", "########", "........", "........", "........"],
    0xD1: ["........", "........", "########", "........", "########", "...##...", "...##...", "...##..."],
    0xD2: ["........", "........", "........", "........", "########", "..##.##.", "..##.##.", "..##.##."],
    0xD3: ["..##.##.", "..##.##.", "..##.##.", "..##.##.", "..######", "........", "........", "........"],
    0xD4: ["...##...", "...##...", "...#####", "...##...", "...#####", "........", "........", "........"],
    0xD5: ["........", "........", "...#####", "...##...", "...#####", "...##...", "...##...", "...##..."],
    0xD6: ["........", "........", "........", "........", "..######", "..##.##.", "..##.##.", "..##.##."],
    0xD7: ["..##.##.", "..##.##.", "..##.##.", "..##.##.", "########", "..##.##.", "..##.##.", "..##.##."],
    0xD8: ["...##...", "...##...", "########", "...##...", "########", "...##...", "...##...", "...##..."],
    0xE0: ["........", "........", ".###.##.", "##.###..", "##..#...", "##.###..", ".###.##.", "........"],
    0xE2: ["........", "######..", "##..##..", "##......", "##......", "##......", "##......", "........"],
    0xE3: ["........", "#######.", ".##.##..", ".##.##..", ".##.##..", ".##.##..", ".##.##..", "........"],
    0xE4: ["######..", "##..##..", ".##.....", "..##....", ".##.....", "##..##..", "######..", "........"],
    0xE5: ["........", "........", ".######.", "##.##...", "##.##...", "##.##...", ".###....", "........"],
    0xE7: ["........", ".###.##.", "##.###..", "...##...", "...##...", "...##...", "...##...", "........"],
    0xE8: ["######..", "..##....", ".####...", "##..##..", "##..##..", ".####...", "..##....", "######.."],
    0xE9: ["..###...", ".##.##..", "##...##.", "#######.", "##...##.", ".##.##..", "..###...", "........"],
    0xEA: ["..###...", ".##.##..", "##...##.", "##...##.", ".##.##..", ".##.##..", "###.###.", "........"],
    0xEB: ["...###..", "..##....", "...##...", ".#####..", "##..##..", "##..##..", ".####...", "........"],
    0xEC: ["........", "........", ".######.", "##.##.##", "##.##.##", ".######.", "........", "........"],
    0xED: [".....##.", "....##..", ".######.", "##.##.##", "##.##.##", ".######.", ".##.....", "##......"],
    0xEE: ["..###...", ".##.....", "##......", "#####...", "##......", ".##.....", "..###...", "........"],
    0xEF: [".####...", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..", "........"],
    0xF0: ["........", "######..", "........", "######..", "........", "######..", "........", "........"],
    0xF4: ["....###.", "...##.##", "...##.##", "...##...", "...##...", "...##...", "...##...", "...##..."],
    0xF5: ["...##...", "...##...", "...##...", "...##...", "...##...", "##.##...", "##.##...", ".###...."],
    0xF7: ["........", ".###.##.", "##.###..", "........", ".###.##.", "##.###..", "........", "........"],
    0xFB: ["....####", "....##..", "....##..", "....##..", "###.##..", ".##.##..", "..####..", "...###.."],
    0xFC: [".####...", ".##.##..", ".##.##..", ".##.##..", ".##.##..", "........", "........", "........"],
}


def load_psf(path):
    """Returns (height, [(own character, other characters, rows)]) of an 8-pixel-wide PSF1 or PSF2 font.

    A glyph's own character is the first Unicode value the font lists for it; the others are the
    characters the font draws with the same glyph."""
    with gzip.open(path) as f:
        data = f.read()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count, offset, size = (512 if mode & 1 else 256), 4, height
        glyphs = [data[offset + i * size : offset + (i + 1) * size] for i in range(count)]
        entries, pos = [], offset + count * size
        for i in range(count if mode & 2 else 0):
            in_sequence, singles = False, []
            while True:
                (u,) = struct.unpack_from("<H", data, pos)
                pos += 2
                if u == 0xFFFF:
                    break
                if u == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    singles.append(u)
            entries.append(singles)
    else:
        magic, _, header, flags, count, size, height, width = struct.unpack_from("<8I", data, 0)
        if magic != 0x864AB572 or width != 8:
            sys.exit(f"{path}: not an 8-pixel-wide PSF font")
        glyphs = [data[header + i * size : header + (i + 1) * size] for i in range(count)]
        entries, pos = [], header + count * size
        for i in range(count if flags & 1 else 0):
            end = data.index(b"\xff", pos)
            entries.append([ord(ch) for ch in data[pos:end].split(b"\xfe")[0].decode("utf-8")])
            pos = end + 1
    if not entries:
        sys.exit(f"{path}: no Unicode table")
    return height, [(e[0], e[1:], bytes(glyphs[i])) for i, e in enumerate(entries) if e]


class Font:
    """One console font: where each character's glyph is, and whose glyph it is."""

    def __init__(self, folder, name, height):
        self.name = name
        path = os.path.join(folder, name + ".psf.gz")
        got, entries = load_psf(path)
        if got != height:
            sys.exit(f"{path}: {got} rows, not {height}")
        # A character's own glyph wins over another glyph the font also lists it under.
        self.entry = {}
        for own, _, rows in entries:
            self.entry.setdefault(own, (own, rows))
        for own, others, rows in entries:
            for cp in others:
                self.entry.setdefault(cp, (own, rows))

    def lookup(self, cp):
        """(rows, None) for the character's own glyph, (None, why) for a stand-in or a gap."""
        for candidate in (cp, ALIASES.get(cp)):
            if candidate in self.entry:
                own, rows = self.entry[candidate]
                if own in (cp, ALIASES.get(cp)):
                    return rows, None
                return None, f"{self.name} draws it with the glyph of U+{own:04X} '{chr(own)}', a stand-in"
        return None, f"{self.name} has no glyph for it"


def picture_rows(picture):
    if len(picture) != 8 or any(len(r) != 8 or set(r) - set(".#") for r in picture):
        sys.exit(f"a drawn glyph is not 8 rows of 8 '.' or '#': {picture}")
    return bytes(int(r.replace(".", "0").replace("#", "1"), 2) for r in picture)


def table(fonts, drawn, height):
    """The 256 glyphs from the first font that has each character as a glyph of its own."""
    glyphs, origin = [], []
    for code, ch in enumerate(CP437):
        if code in BLANK:
            glyphs.append(bytes(height))
            origin.append("blank")
            continue
        if code in drawn:
            glyphs.append(picture_rows(drawn[code]))
            origin.append("drawn")
            continue
        refused = []
        for font in fonts:
            rows, why = font.lookup(ord(ch))
            if rows is not None:
                glyphs.append(rows)
                origin.append(font.name)
                break
            refused.append(why)
        else:
            sys.exit(f"no {height}-row glyph for 0x{code:02X} U+{ord(ch):04X} '{ch}': " + "; ".join(refused))
    seen = {}
    for code, rows in enumerate(glyphs):
        if any(rows):
            if rows in seen:
                sys.exit(f"8x{height}: 0x{seen[rows]:02X} '{CP437[seen[rows]]}' and 0x{code:02X} '{CP437[code]}' "
                         "have the same bitmap; one of them is a stand-in")
            seen[rows] = code
        elif code != 0x20 and code not in BLANK:
            sys.exit(f"8x{height}: 0x{code:02X} '{CP437[code]}' is blank")
    return glyphs, origin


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
    parser.add_argument("--out", default=OUT, help="the C++ file to write (device/font.cpp)")
    args = parser.parse_args()
    g16, from16 = table([Font(args.fonts, n, 16) for n in FONTS_16], {}, 16)
    g8, from8 = table([Font(args.fonts, n, 8) for n in FONTS_8], HAND_8X8, 8)
    rows16 = ["    {" + ", ".join(f"0x{b:02X}" for b in g) + "}, // " + comment(c, CP437[c]) for c, g in enumerate(g16)]
    rows8 = ["    {" + ", ".join(f"0x{b:02X}" for b in g) + "}, // " + comment(c, CP437[c]) for c, g in enumerate(g8)]
    out = "\n".join([
        "// Glyph tables for the text cells; generated by tools/make_font.py, do not edit by hand.",
        "// SPDX-License-Identifier: GPL-2.0-or-later",
        "// From the VGA console fonts of Debian's console-setup and glyphs drawn in tools/make_font.py;",
        "// see device/FONT-LICENSE.txt.",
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
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(out)
    print(f"wrote {os.path.normpath(args.out)}")
    for tag, origin in (("8x16", from16), ("8x8", from8)):
        runs, start = [], 0
        for code in range(1, 257):
            if code == 256 or origin[code] != origin[start]:
                runs.append(f"{start:02X}" + (f"-{code - 1:02X}" if code - 1 > start else "") + f" {origin[start]}")
                start = code
        print(f"{tag}: " + ", ".join(runs))


if __name__ == "__main__":
    main()
