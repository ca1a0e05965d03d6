#!/usr/bin/env python3
"""Writes the seed inputs of MapUpdateFuzzer into fuzz/corpus/MapUpdateFuzzer (store-stream descriptions)."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "MapUpdateFuzzer")


def s(text):
    b = text.encode("utf-8")
    return struct.pack(">h", len(b)) + b


def descriptor(fields):
    out = struct.pack(">h", len(fields))
    for name, typ in fields:
        out += struct.pack(">h", typ) + s(name)
    return out


def description(raster=4096, layers=(), scale=1.0, flag=2):
    out = struct.pack(">BihB", flag, 7, 3, 0)[:-1] + s("info")
    out += s("map") + struct.pack(">h", 1) + s("x") + s("text") + struct.pack(">d", 1.5)
    out += struct.pack(">iii", raster, raster, 100) + struct.pack(">dddd", 0.0, 0.0, scale, scale)
    out += struct.pack(">h", len(layers))
    for name, count, typ, attrs in layers:
        out += s(name) + struct.pack(">iB", count, typ)
        out += descriptor([("v", 4)]) + struct.pack(">i", 1)
        out += descriptor(attrs)
    return out + descriptor([("v", 4)]) + struct.pack(">i", 2)


def count(n):
    return bytes([n + 16])


def line(rid, pts, attrs=b"", change=False):
    out = struct.pack(">i", rid) + bytes(16) + count(len(pts)) + bytes([18])
    if not change:
        out += struct.pack(">ii", *pts[0])
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        out += struct.pack(">hh", x1 - x0, y1 - y0)
    return out + attrs


def point(rid, x, y, attrs=b""):
    return struct.pack(">iii", rid, x, y) + attrs


def entry(layer, changed, record):
    return struct.pack(">BBH", layer, 1 if changed else 0, len(record)) + record


def seed(desc, entries):
    return struct.pack(">H", len(desc)) + desc + b"".join(entries)


LAYERS = (("pois", 50, 1, [("name", 6), ("kind", 2)]),
          ("roads", 5000, 2, [("class", 1), ("w", 3), ("id", 4), ("len", 5), ("name", 6), ("arr", 132)]))


def road_attrs(i):
    name = ("Road %d" % i).encode()
    return struct.pack(">bhid", i % 5, i * 3, i * 100, i * 0.5) + count(len(name)) + name


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "points": seed(description(layers=LAYERS), [entry(0, False, point(i, i * 40, i * 30, count(1) + b"p" + bytes([i])))
                                                   for i in range(6)]),
        "roads_and_changes": seed(description(layers=LAYERS), [
            entry(1, False, line(1, [(10, 10), (50, 60), (20, 90)], road_attrs(1))),
            entry(1, False, line(2, [(1000, 1000), (1100, 900)], road_attrs(2))),
            entry(1, True, line(1, [(10, 10), (400, 40), (30, 3000), (5, 5)], change=True)),
            entry(1, True, line(9, [(0, 0), (1, 1)], change=True)),
        ]),
        "wide_raster": seed(description(raster=1 << 30, layers=LAYERS[1:]), [
            entry(0, False, line(5, [(1 << 29, 7), (1 << 29, 9)], road_attrs(5)))]),
        "no_layers": seed(description(layers=()), []),
        "bad_scale": seed(description(layers=LAYERS, scale=0.0), []),
        "no_header": seed(struct.pack(">BihB", 0, 1, 2, 0)[:-1] + s("x") + descriptor([]), []),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
