#!/usr/bin/env python3
# Writes the seeds of the tile cache file fuzz target from the documented layout: texts in UTF-8, each ended by
# a byte 0, a byte 1 ending the texts, then the encoded image up to the end of the file.
import os
import sys

GIF = bytes.fromhex("474946383961010001008000000000ffffff21f90401000000002c00000000010001000002024401003b")

SEEDS = {
    "both_texts": "p=1".encode() + b"\0" + "\u00a9 Maps \u6771\u4eac".encode() + b"\0\1" + GIF,
    "credit_only": b"\0" + b"X" + b"\0\1" + GIF,
    "no_texts_old": b"\1" + GIF,
    "p_only_old": b"p\0\1" + GIF,
    "three_texts": b"a\0b\0c\0\1" + GIF,
    "no_byte_one": b"abc\0def",
    "nothing_after_one": b"p\0c\0\1",
    "empty": b"",
    "overlong_one": b"\xc0\x81\0\xe0\x80\x81z\0\1data",
    "cut_sequence": b"\xe6\x9d\0\xc3\0\1data",
}

def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "PlxFileFuzzer")
    os.makedirs(folder, exist_ok=True)
    for name, content in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)

if __name__ == "__main__":
    main()
