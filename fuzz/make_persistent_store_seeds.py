#!/usr/bin/env python3
"""Writes seed inputs for PersistentStoreOpenFuzzer: persistent map stores (tree header, nodes, cells, id index, map
records) built with Python's struct and zlib from the documented layout, in StoreOpenFuzzer's input form.

Run from the repository root: python3 fuzz/make_persistent_store_seeds.py
"""
import os
import struct

from make_map_update_seeds import descriptor, s
from make_store_seeds import HEADER, record, slot

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "PersistentStoreOpenFuzzer")


def ints(*values):
    return struct.pack(">" + "i" * len(values), *values)


def record_file(records, roots):
    """Records (bytes) from offset 32 without gaps, then the directory (no free blocks, the given root values)."""
    body = bytearray(HEADER)
    offsets = []
    for raw in records:
        offsets.append(len(body))
        body += slot(record(raw))
    d = len(body)
    body += record(ints(0, len(roots), *roots)) + ints(d)
    return bytes(body), offsets


def offsets_of(records):
    return record_file(records, [])[1]


def map_header(raster, layers):
    out = s("map") + struct.pack(">h", 1) + s("x") + s("text") + struct.pack(">d", 1.5)
    out += ints(raster, raster, 100) + struct.pack(">dddd", 0.0, 0.0, 1.0, 1.0)
    out += struct.pack(">h", len(layers))
    for name, count, typ in layers:
        out += s(name) + struct.pack(">iB", count, typ) + descriptor([("v", 4)]) + ints(1) + descriptor([])
    return out


def map_info(text, generation=0):
    b = text.encode("utf-8")
    return struct.pack(">d", 1.5) + ints(generation, -1, len(b)) + b


def entry(rid, x, y):
    r = ints(rid, x, y)
    return ints(len(r)) + r


def two_layer_store():
    """Layers of depth 2 and 1 in a 2^16 raster; id 5 in both: (100, 100) in layer 0, (40000, 20000) in layer 1."""
    key0 = 0 | (2 << 8)   # level 2, cells 0 and 0
    key1 = 6 | (1 << 8)   # level 1, cell 2 + 4 x 1
    dat = [ints(16, 2, 2, 0, 2, 2, 1), entry(5, 100, 100), entry(5, 40000, 20000)]
    cell0, cell1 = offsets_of(dat)[1:3]
    dat.append(ints(5, key1, 5, key0))
    page = offsets_of(dat)[3]
    dat.append(ints(5, page))
    dat.append(ints(32, 16, 16))
    dat.append(map_info("Stadt \u00fc"))
    dat.append(map_header(65536, [("a", 10, 1), ("b", 10, 1)]))
    o = offsets_of(dat)
    nod = [ints(cell0)]                                    # level 2: one cell (layer 0)
    n2 = offsets_of(nod)[0]
    nod.append(ints(0, 0, n2, *[0] * 15) + bytes([1, 0]))  # level 1, path 0: child 0 holds layer 0
    nod.append(ints(0, cell1, *[0] * 16) + bytes(2))       # level 1, path 6: layer 1's cell
    n1a, n1b = offsets_of(nod)[1:3]
    children = [0] * 16
    children[0], children[6] = n1a, n1b
    nod.append(ints(0, 0, *children) + bytes([1, 0x20, 0, 0]))
    root = offsets_of(nod)[3]
    dat_file, _ = record_file(dat, [root, o[4], o[5], o[0]])
    nod_file, _ = record_file(nod, [o[6], o[7]])
    return dat_file, nod_file


def empty_tree_store():
    dat = [ints(16, 2, 1, 0, 1, 1), ints(0, 0), ints(0, 0), map_info(""), map_header(65536, [("a", 10, 1)])]
    o = offsets_of(dat)
    dat_file, _ = record_file(dat, [0, o[1], o[2], o[0]])
    nod_file, _ = record_file([], [o[3], o[4]])
    return dat_file, nod_file


def layers_disagree_store():
    """An empty tree of one layer under a map header of two layers."""
    dat = [ints(16, 2, 1, 0, 1, 1), ints(0, 0), ints(0, 0), map_info(""),
           map_header(65536, [("a", 10, 1), ("b", 10, 1)])]
    o = offsets_of(dat)
    dat_file, _ = record_file(dat, [0, o[1], o[2], o[0]])
    nod_file, _ = record_file([], [o[3], o[4]])
    return dat_file, nod_file


def line_past_its_end_store():
    """One line layer of depth 0; its one object says it has 2^20 points in 7-byte steps but brings only its start."""
    line = ints(5, 100, 100, 10, 10) + bytes([15, 0x10, 0, 0]) + bytes([63]) + ints(100, 100)
    dat = [ints(16, 2, 0, 0, 1, 0), ints(len(line)) + line]
    cell = offsets_of(dat)[1]
    dat.append(ints(5, 0))
    page = offsets_of(dat)[2]
    dat.append(ints(5, page))
    dat.append(ints(4 + len(line), 4 + len(line)))
    dat.append(map_info("line"))
    dat.append(map_header(65536, [("roads", 10, 2)]))
    o = offsets_of(dat)
    nod = [ints(cell)]
    root = offsets_of(nod)[0]
    dat_file, _ = record_file(dat, [root, o[3], o[4], o[0]])
    nod_file, _ = record_file(nod, [o[5], o[6]])
    return dat_file, nod_file


def seed(name, dat, nod, log=b""):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(struct.pack(">HH", len(dat), len(nod)) + dat + nod + log)


def main():
    os.makedirs(OUT, exist_ok=True)
    seed("two-layers", *two_layer_store())
    seed("empty-tree", *empty_tree_store())
    seed("line-past-its-end", *line_past_its_end_store())
    seed("layers-disagree", *layers_disagree_store())


if __name__ == "__main__":
    main()
