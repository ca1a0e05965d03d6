#!/usr/bin/env python3
"""Writes the seed inputs of VorlinkAnswerFuzzer into fuzz/corpus/VorlinkAnswerFuzzer (the service's frames)."""
import os
import struct

from service_bytes import i16, i32, packed

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "VorlinkAnswerFuzzer")
MAGIC = struct.pack(">H", 0x7FEB)


def descriptor(fields):
    out = i16(len(fields))
    for name, typ in fields:
        out += i16(typ) + packed(name)
    return out


def frame(cid, body):
    return i16(cid) + body + MAGIC


def objects_lines():
    body = i16(5) + i16(0) + i16(2)
    for k, (x, y) in enumerate([(100, 200), (300, 400)]):
        body += struct.pack(">H", 7 + k) + bytes([3, 9]) + i32(x) + i32(y) + bytes([1, 2, 3, 4])
        body += i32(k) + packed("road")
    body += i16(1) + struct.pack(">H", 7) + bytes([2, 9, 5, 6])
    return frame(20104, body)


def objects_points():
    body = i16(5) + i16(1) + i16(2) + i32(10) + i32(20) + i16(3) + i32(30) + i32(40) + i16(4) + i16(0)
    return frame(20104, body)


def description():
    body = bytes([1]) + i32(9) + i16(6) + packed("info") + packed("m") + i16(1) + packed("s") + packed("t")
    body += packed("2.5") + i32(4096) + i32(4096) + i32(1) + packed("0.") + packed("0.") + packed("1.") + packed("1.")
    body += i16(1) + packed("l") + i32(5) + bytes([0]) + descriptor([("v", 4)]) + i32(1) + descriptor([("a0", 6)])
    return frame(20111, body + descriptor([("v", 4)]) + i32(2))


SEEDS = {
    "status": frame(20100, i32(3) + i16(110) + packed("no map")),
    "connected": frame(20101, i32(1) + i32(0) + packed("x") + packed("service") + descriptor([("v", 4)]) + i32(7)),
    "map_list": frame(20102, i32(2) + i16(2) + packed("a") + i16(1) + packed("h") + packed("t") + packed("1.5")
                      + i16(0) + packed("b") + i16(0) + packed("") + packed("-1.") + i16(0)),
    "entries": frame(20105, i32(4) + i16(1) + i32(1) + packed("e") + i32(2) + i32(3)),
    "released": frame(20106, i32(5) + i16(5) + i16(0) + i16(0)),
    "generic": frame(10043, packed("calc") + i32(-1) + i32(0) + descriptor([("NB", 2)]) + bytes([1])
                     + descriptor([("n", 4), ("s", 6)]) + i32(42) + packed("ok")),
    "objects_lines": objects_lines(),
    "objects_points": objects_points(),
    "description": description(),
    "keep_alive": frame(2, b""),
}
SEEDS["all"] = b"".join(SEEDS.values())

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
