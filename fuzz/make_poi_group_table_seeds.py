#!/usr/bin/env python3
"""Writes the seeds of PoiGroupTableFuzzer: group definitions and a "hidelayers" value as UTF-16LE text, each ended
by a 0 unit, then the bytes of the session identifier file. Run from anywhere."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "PoiGroupTableFuzzer")


def seed(definition, hidden, sid_file):
    return (definition + "\0").encode("utf-16-le") + (hidden + "\0").encode("utf-16-le") + sid_file


SEEDS = {
    "groups": seed(" Food , eat, 5-12, 9, 19 | Fuel,x,3,39 | |Shop,s,7-zz-4,88|Park,p,1-2-3-4,7",
                   ",Fuel,Park", "abc123".encode("utf-16-le") + b"\0\0"),
    "symbol_limits": seed("A,a,0-32767-32768,1|B,b,007-99999-,2|C,c,-1- 4-+5,3", ",B", b""),
    "all_hidden": seed("A,a,1,10,11|B,b,2,12", ",A,B,", " spaced id ".encode("utf-16-le") + b"\0\0"),
    "no_layers": seed("A,a,1|B,b,2", "", b"\xff\xfe\x00"),
    "sid_beyond_latin": seed("", "", "\u00e9\u4e2d\U0001f600".encode("utf-16-le") + b"\0\0"),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
