#!/usr/bin/env python3
"""Writes seed inputs for StoreOpenFuzzer: map stores built with Python's struct and zlib from the documented layout.

Each seed is two big-endian 16-bit lengths, the ".dat" file, the ".nod" file and the ".tlg" commit log.
Run from the repository root: python3 fuzz/make_store_seeds.py
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "StoreOpenFuzzer")
HEADER = b"python seed".ljust(28, b"\0") + struct.pack(">i", 3)


def record(raw):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return struct.pack(">I", zlib.crc32(raw)) + c.compress(raw) + c.flush()


def slot(data):
    return data + b"\0" * (-len(data) % 4)


def record_file(records, free_sizes, roots):
    """Records (bytes) from offset 32, each followed by a free gap of the given size; then directory and trailer."""
    body = bytearray(HEADER)
    offsets, free = [], []
    for raw, gap in zip(records, free_sizes):
        offsets.append(len(body))
        body += slot(record(raw))
        if gap:
            free.append((len(body), gap))
            body += b"\xee" * gap
    ints = [len(free)] + [v for pair in free for v in pair] + [len(roots)] + [offsets[r] if r >= 0 else 0 for r in roots]
    d = len(body)
    body += record(struct.pack(">" + "i" * len(ints), *ints)) + struct.pack(">i", d)
    return bytes(body), offsets


def section(new_length, entries):
    out = struct.pack(">ii", new_length, len(entries))
    crc = zlib.crc32(out)
    for pos, data in entries:
        head = struct.pack(">ii", pos, len(data))
        crc = zlib.crc32(head, crc)
        out += head + struct.pack(">I", crc) + data
        crc = zlib.crc32(data, crc)
    return out + struct.pack(">I", crc)


def seed(name, dat, nod, log=b""):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(struct.pack(">HH", len(dat), len(nod)) + dat + nod + log)


def main():
    os.makedirs(OUT, exist_ok=True)
    dat, _ = record_file([b"alpha" * 20, bytes(range(256)), b"map info"], [0, 8, 0], [0, 2, -1, 1])
    nod, _ = record_file([b"node" * 30], [0], [0])
    seed("committed", dat, nod)
    seed("fresh", HEADER + struct.pack(">i", -1), HEADER + struct.pack(">i", -1))
    empty, _ = record_file([], [], [])
    seed("empty", empty, empty)
    # A complete log that rewrites the data file's first record and sets both lengths.
    new_first = slot(record(b"replayed"))
    log = struct.pack(">i", 1) + section(len(dat), [(32, new_first)]) + section(len(nod), [])
    seed("complete-log", dat, nod, log)
    seed("incomplete-log", dat, nod, struct.pack(">i", 0) + log[4:])
    # The same log as the store now writes it: mark 2, then the contents' byte count and CRC-32. One flipped bit
    # makes it a torn log, which is not replayed.
    body = log[4:]
    checked = struct.pack(">iiI", 2, len(body), zlib.crc32(body)) + body
    seed("checked-log", dat, nod, checked)
    seed("torn-checked-log", dat, nod, checked[:-1] + bytes([checked[-1] ^ 1]))
    # A round of two commits as the store writes its log now: a head (mark 3, the round's start, its first commit's
    # number, CRC-32 of the three), then each commit's number, byte count and CRC-32 of number and contents. The
    # second commit rewrites the record again; torn, it is not replayed and the first commit's record stays.
    def commit(number, body):
        n = struct.pack(">i", number)
        return n + struct.pack(">iI", len(body), zlib.crc32(body, zlib.crc32(n))) + body
    again = section(len(dat), [(32, slot(record(b"again")))]) + section(len(nod), [])
    head = struct.pack(">iii", 3, 16, 7)
    head += struct.pack(">I", zlib.crc32(head))
    round_log = head + commit(7, body) + commit(8, again)
    seed("round-log", dat, nod, round_log)
    seed("torn-round-log", dat, nod, round_log[:-1] + bytes([round_log[-1] ^ 1]))
    big, _ = record_file([bytes((i * 7) % 251 for i in range(9000)), b"x"], [12, 0], [1, 0])
    seed("large-record", big, nod)


if __name__ == "__main__":
    main()
