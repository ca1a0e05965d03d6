#!/usr/bin/env python3
"""Writes the seeds of the keypad history file target from the documented layout, with Python's struct."""
import os
import struct
import sys


def history(count, entries, tail=b""):
    out = struct.pack("<I", count)
    for length, text in entries:
        out += struct.pack("<I", length) + text.encode("utf-16-le")
    return out + tail


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "HistoryFileFuzzer")
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "two_entries": history(2, [(3, "oak"), (3, "elm")]),
        "count_beyond": history(9, [(2, "ab")]),
        "count_below": history(1, [(2, "ab"), (2, "cd")]),
        "length_past_end": history(2, [(2, "ab"), (7, "cd")]),
        "huge_length": history(2, [(2, "ab"), (0xFFFFFFFF, "cd")]),
        "half_character": history(1, [(1, "")], b"x"),
        "zero_length": history(2, [(0, ""), (1, "z")]),
        "repeats_counted": history(3, [(1, "a"), (1, "b")]),
        "non_latin": history(1, [(4, "\u00e9\u4e2d\u0416\u0628")]),
        "short_count": b"\x02\x00",
        "empty": b"",
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
