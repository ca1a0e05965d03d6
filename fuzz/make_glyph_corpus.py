#!/usr/bin/env python3
"""Writes the seed glyph files of the glyph file fuzz target into fuzz/corpus/GlyphFileFuzzer.

Each seed is one byte of supersampling shift followed by a glyph file: six big-endian 16-bit header metrics, then
per glyph a marker byte 1, code size, character code, width, height, top, x offset, advance (16 bits each) and the
row code bytes, then an end byte 0. Rows are coded top down, each later row as its exclusive-or with the row above,
by halving spans depth first (1 bit per span: any ink in it), bits packed least significant first.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "GlyphFileFuzzer")


def code_rows(rows):
    bits = []

    def span(cells, lo, n):
        any_ink = any(cells[lo:lo + n])
        bits.append(1 if any_ink else 0)
        if any_ink and n > 1:
            first = (n + 1) // 2
            span(cells, lo, first)
            span(cells, lo + first, n - first)

    previous = [0] * len(rows[0])
    for row in rows:
        cells = [1 if c == "#" else 0 for c in row]
        span([a ^ b for a, b in zip(cells, previous)], 0, len(cells))
        previous = cells
    out = bytearray((len(bits) + 7) // 8)
    for i, b in enumerate(bits):
        out[i // 8] |= b << (i % 8)
    return bytes(out)


def glyph(code, rows, top, x_offset, advance):
    coded = code_rows(rows) if rows else b""
    width = len(rows[0]) if rows else 0
    height = len(rows)
    return b"\x01" + struct.pack(">hHhhhhh", len(coded), code, width, height, top, x_offset, advance) + coded


def header(ascent=22, descent=6, max_ascent=24, max_descent=7, height=28, leading=2):
    return struct.pack(">6h", ascent, descent, max_ascent, max_descent, height, leading)


A = ["..##..", ".#..#.", "#....#", "######", "#....#", "#....#"]
DOT = ["#"]
BAR = ["########"]
RING = [".###.", "#...#", "#...#", "#...#", ".###."]

SEEDS = {
    "two_glyphs_and_space": b"\x02" + header() + glyph(0x41, A, 20, 1, 26) + glyph(0x20, [], 0, 0, 12) + b"\x00",
    "no_end_byte": b"\x01" + header() + glyph(0x2E, DOT, 2, 1, 4),
    "header_only": b"\x00" + header() + b"\x00",
    "shared_chain": b"\x02" + header() + glyph(0x41, RING, 12, 0, 14) + glyph(0x41 + 61, BAR, 3, -2, 9) + b"\x00",
    "negative_fields": b"\x03" + header(-3, 40, 0, 0, 37, -1) + glyph(0xFFFF, A, -30, -40, -5) + b"\x00",
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
