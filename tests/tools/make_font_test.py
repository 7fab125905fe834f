#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The glyph-table conversion (tools/make_font.py) on small made-up console fonts: it takes each
character's own glyph, passes over a font that lists a character under another character's glyph,
and refuses tables with a missing character or two codes of one bitmap.

Run as: python3 tests/tools/make_font_test.py (the CTest case tools.MakeFontRefusesStandIns).
"""

import gzip
import os
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TOOL = os.path.join(ROOT, "tools", "make_font.py")
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.dont_write_bytecode = True  # nothing written into the source tree
import make_font  # noqa: E402  (the table of code page 437 and the font names)

SINGLE, DOUBLE = ord("─"), ord("═")


def glyph(code, height):
    """A bitmap of its own for each code: the code in the top row, a frame below."""
    return bytes([code] + [0x81] * (height - 1))


def write_psf2(path, height, entries):
    """entries: [(rows, [code points])], the first code point the glyph's own character."""
    table = b"".join("".join(map(chr, cps)).encode("utf-8") + b"\xff" for _, cps in entries)
    header = struct.pack("<8I", 0x864AB572, 0, 32, 1, len(entries), height, height, 8)
    with gzip.open(path, "wb") as f:
        f.write(header + b"".join(rows for rows, _ in entries) + table)


def fonts(folder, height, second_entries, first_entries=None):
    """The two fonts make_font reads for a height; the first lacks everything unless told."""
    names = make_font.FONTS_16 if height == 16 else make_font.FONTS_8
    write_psf2(os.path.join(folder, names[0] + ".psf.gz"), height, first_entries or [(bytes(height), [0x20])])
    write_psf2(os.path.join(folder, names[1] + ".psf.gz"), height, second_entries)


def complete(height):
    """Every character of code page 437 as a glyph of its own."""
    return [(bytes(height) if code in (0x00, 0x20, 0xFF) else glyph(code, height), [ord(ch)])
            for code, ch in enumerate(make_font.CP437) if code not in (0x00, 0xFF)]


class MakeFont(unittest.TestCase):
    def run_tool(self, entries16, entries8, first16=None):
        with tempfile.TemporaryDirectory() as folder:
            fonts(folder, 16, entries16, first16)
            fonts(folder, 8, entries8)
            out = os.path.join(folder, "font.cpp")
            done = subprocess.run([sys.executable, TOOL, "--fonts", folder, "--out", out],
                                  capture_output=True, text=True)
            text = ""
            if os.path.exists(out):
                with open(out, encoding="utf-8") as f:
                    text = f.read()
            return done, text

    def test_takes_each_characters_own_glyph(self):
        done, text = self.run_tool(complete(16), complete(8))
        self.assertEqual(done.returncode, 0, done.stderr)
        double = ", ".join(f"0x{b:02X}" for b in glyph(0xCD, 16))
        self.assertIn("{" + double + "}, // 0xCD '═' U+2550", text)

    def test_passes_over_a_stand_in_for_the_next_font(self):
        # The first font draws the double line with the single line's glyph; the second has its own.
        first = [(glyph(0xC4, 16), [SINGLE, DOUBLE])]
        done, text = self.run_tool(complete(16), complete(8), first16=first)
        self.assertEqual(done.returncode, 0, done.stderr)
        double = ", ".join(f"0x{b:02X}" for b in glyph(0xCD, 16))
        self.assertIn("{" + double + "}, // 0xCD '═' U+2550", text)

    def test_takes_the_own_glyph_over_an_earlier_stand_in_in_the_same_font(self):
        entries = complete(16)
        entries = [(rows, cps + [DOUBLE] if cps == [SINGLE] else cps) for rows, cps in entries]
        done, text = self.run_tool(entries, complete(8))
        self.assertEqual(done.returncode, 0, done.stderr)
        double = ", ".join(f"0x{b:02X}" for b in glyph(0xCD, 16))
        self.assertIn("{" + double + "}, // 0xCD '═' U+2550", text)

    def test_refuses_a_stand_in_no_font_replaces(self):
        entries = [e for e in complete(16) if e[1] != [DOUBLE]]
        entries = [(rows, cps + [DOUBLE] if cps == [SINGLE] else cps) for rows, cps in entries]
        done, text = self.run_tool(entries, complete(8))
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("0xCD U+2550", done.stderr)
        self.assertIn("with the glyph of U+2500 '─', a stand-in", done.stderr)
        self.assertEqual(text, "", "nothing is written")

    def test_refuses_two_codes_of_one_bitmap(self):
        # A font whose entries are all its own but draws the triangle with the arrow's bitmap.
        entries = [(glyph(0x18, 16) if cps == [ord("▲")] else rows, cps) for rows, cps in complete(16)]
        done, text = self.run_tool(entries, complete(8))
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("0x18 '↑' and 0x1E '▲' have the same bitmap", done.stderr)
        self.assertEqual(text, "")

    def test_refuses_a_missing_character(self):
        entries = [e for e in complete(8) if e[1] != [ord("Σ")]]
        done, _ = self.run_tool(complete(16), entries)
        # Σ is one of the 8x8 glyphs drawn by hand, so the table is still whole.
        self.assertEqual(done.returncode, 0, done.stderr)
        entries = [e for e in complete(8) if e[1] != [ord("ß")]]
        done, text = self.run_tool(complete(16), entries)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("no 8-row glyph for 0xE1 U+00DF 'ß'", done.stderr)
        self.assertEqual(text, "")


if __name__ == "__main__":
    unittest.main()
