#!/usr/bin/env python3
"""Writes the seeds of the bookmark file target from the documented layout, with Python's struct."""
import os
import struct
import sys


def record(name, numbers, kind):
    texts = [name] + numbers
    out = b"\x01" + struct.pack("<7i", *[len(t.encode("utf-16-le")) // 2 for t in texts])
    for t in texts:
        out += t.encode("utf-16-le")
    return out + struct.pack("<i", kind)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "BookmarkFileFuzzer")
    os.makedirs(folder, exist_ok=True)
    view = ["512.25", "2839.5", "500.", "2850.", "524.5", "2829."]
    seeds = {
        "empty": b"\x00",
        "one": record("Home", view, 0) + b"\x00",
        "imported": record("Office \u20ac", ["1.e+020", "-1.e-005", "0.", "nan", "inf", "-inf"], 1) + b"\x00",
        "two_no_end": record("", view, 0) + record("Z\u00fcrich", ["12.5abc", "", "x", " -3", "1e3", "2."], 0),
        "cut": (record("a", view, 0) + record("bb", view, 0))[:-7],
        "negative_length": record("a", view, 0) + b"\x01" + struct.pack("<7i", -1, 0, 0, 0, 0, 0, 0),
        "other_flag": record("a", view, 0) + b"\x07" + record("b", view, 0),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
