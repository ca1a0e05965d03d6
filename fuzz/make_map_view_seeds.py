#!/usr/bin/env python3
# Writes the seeds of the map view record fuzz target from the documented layout with Python's struct:
# tilt, heading (doubles), eye distance, centre x, centre y (ints), zoom percent (double), window x, y, width,
# height (ints), all big-endian.
import os
import struct
import sys

FORMAT = ">ddiiidiiii"
SEEDS = {
    "tilted": (0.9, -2.5, 117, 123456789, -42, 37.25, 3, 25, 240, 295),
    "flat": (0.0, 0.0, -2, 5000, 7000, 0.0, 0, 0, 240, 320),
    "largest_zoom": (0.0, 0.0, -2, 0, 0, 100.0, 0, 0, 240, 320),
    "not_a_number": (float("nan"), float("inf"), 0, -1, -1, float("-inf"), -1, -1, -1, -1),
    "off_screen": (1.3, 3.1415927410125732, 32768, 2**31 - 1, -2**31, 100.5, 2**31 - 1, 0, 2**31 - 1, 10),
}

def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "MapViewRecordFuzzer")
    os.makedirs(folder, exist_ok=True)
    for name, values in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(struct.pack(FORMAT, *values))
    record = struct.pack(FORMAT, *SEEDS["tilted"])
    with open(os.path.join(folder, "cut"), "wb") as f:
        f.write(record[:51])
    with open(os.path.join(folder, "empty"), "wb") as f:
        pass
    with open(os.path.join(folder, "tail"), "wb") as f:
        f.write(record + b"more")

if __name__ == "__main__":
    main()
