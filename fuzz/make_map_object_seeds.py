#!/usr/bin/env python3
# Writes the seeds of the map-object record fuzz target with Python's struct, from the documented wire form of
# record descriptors and records over the store stream: a first byte 0 (the store stream), the descriptor (int16
# field count; per field int16 type, the name as int16 length and UTF-8, the sub-descriptor of record and record
# array fields), then records (values in descriptor order: int32, IEEE doubles, strings as int16 length and UTF-8,
# sub-records inline, arrays as an int16 count and their elements), all big-endian.
import os
import struct
import sys

REC, INT, DOUBLE, STRING, REC_ARR, DOUBLE_ARR, STRING_ARR = 0, 4, 5, 6, 128, 133, 134


def text(s):
    b = s.encode("utf-8")
    return struct.pack(">h", len(b)) + b


def descriptor(fields):
    out = struct.pack(">h", len(fields))
    for name, kind, sub in fields:
        out += struct.pack(">h", kind) + text(name)
        if kind in (REC, REC_ARR):
            out += descriptor(sub)
    return out


def values(fields, record):
    out = b""
    for (name, kind, sub), value in zip(fields, record):
        if kind == INT:
            out += struct.pack(">i", value)
        elif kind == DOUBLE:
            out += struct.pack(">d", value)
        elif kind == STRING:
            out += text(value)
        elif kind == REC:
            out += values(sub, value)
        elif kind == REC_ARR:
            out += struct.pack(">h", len(value)) + b"".join(values(sub, v) for v in value)
        elif kind == DOUBLE_ARR:
            out += struct.pack(">h", len(value)) + b"".join(struct.pack(">d", v) for v in value)
        elif kind == STRING_ARR:
            out += struct.pack(">h", len(value)) + b"".join(text(v) for v in value)
    return out


COLOR = [("red", INT, None), ("green", INT, None), ("blue", INT, None), ("alpha", INT, None)]
PAIR = [("Longitude", DOUBLE, None), ("Latitude", DOUBLE, None)]
STEP = [("SymbolID", INT, None), ("LogoURL", STRING, None), ("Duration", INT, None)]
RULE = [("MinMPP", INT, None), ("SymbolID", INT, None), ("MinScaleFactor", DOUBLE, None),
        ("MaxScaleFactor", DOUBLE, None), ("AnimationSteps", REC_ARR, STEP)]
DETAIL = [("MinMPP", INT, None), ("Width", INT, None), ("Color", REC, COLOR), ("Offset", INT, None)]
LINE_RULE = [("DrawPhase", STRING, None), ("MaxMPP", INT, None), ("Details", REC_ARR, DETAIL)]
PROPERTY = [("k", STRING, None), ("v", STRING, None)]
CUSTOMIZE = [("Handler", STRING, None), ("Properties", REC_ARR, PROPERTY)]
FIELDS = [
    ("MapObjectID", STRING, None), ("Coordinate", REC, PAIR), ("Center", REC, PAIR), ("SymbolID", INT, None),
    ("LogoURL", STRING, None), ("Description", STRING, None), ("MaxMPP", INT, None), ("MinMPP", INT, None),
    ("Transparency", INT, None), ("SymbolIDOnMouseOver", INT, None), ("PaintRule:0", REC, RULE),
    ("PaintRule:1", REC, RULE),
    ("Coordinates", REC, [("Longitudes", DOUBLE_ARR, None), ("Latitudes", DOUBLE_ARR, None)]),
    ("Color", REC, COLOR), ("FillColor", REC, COLOR), ("StrokePaintRules", REC_ARR, LINE_RULE),
    ("IconPaintRules", REC_ARR, LINE_RULE), ("FillPaintRules", REC_ARR, LINE_RULE), ("Text", STRING_ARR, None),
    ("BgrdColor", REC, COLOR), ("InscriptionColor", REC, COLOR), ("Anchor", STRING, None), ("XOffset", INT, None),
    ("Width", INT, None), ("Height", INT, None), ("MapObjectIDs", STRING_ARR, None), ("Customize", REC, CUSTOMIZE),
    ("AnimationSteps", REC_ARR, STEP),
]


def record(symbol, lons, lats, width, steps, text_lines, ids, extreme=False):
    big = 2**31 - 1 if extreme else 1000
    rule0 = [0, symbol, 0.5, 1.0, []]
    rule1 = [100, symbol ^ 1, 0.2, 3.0 if extreme else 0.9, steps]
    line_rule = ["ROADS", 5000, [[1000, 3, [1, 2, 3, 255], 2], [0, 1, [4, 5, 6, 0], -1]]]
    return [
        "obj", [610.0, 3003.0], [610.5, 3003.5], symbol, "http://host/logo.gif", "description", 1000000, 0, 200, 4,
        rule0, rule1, [lons, lats], [255, 0, 0, 255], [0, 0, 255, 128], [line_rule], [line_rule], [line_rule],
        text_lines, [0, 0, 0, 255], [0, 0, 0, 255], "NORTH_EAST", 5, width, big, ids, ["h", [["k", "v"], ["k", "w"]]],
        steps,
    ]


SEEDS = {
    "all_kinds": [record(5, [610.0, 610.5, 611.0], [3003.0, 3003.5, 3003.0], 2000, [[1, "", 250], [2, "", 0]],
                         ["A", "BB"], ["a", "b", "c", "zz"]),
                  record(7, [610.0], [3003.0], 500, [], ["C"], ["b"]),
                  record(9, [], [], 0, [[3, "http://host/x.gif", 100]], [], [])],
    "extreme": [record(-1, [1e300, -1e300, float("nan")], [float("inf"), 0.0], 2**31 - 1, [[1, "", -5]], [""], [""],
                       extreme=True),
                record(2**31 - 1, [610.0, 611.0], [3003.0], -2**31, [], [], ["f", "e", "d"], extreme=True),
                record(0, [0.0], [0.0], 1, [], [], [], extreme=True)],
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus",
                                                                   "MapObjectRecordFuzzer")
    os.makedirs(folder, exist_ok=True)
    for name, records in SEEDS.items():
        body = b"\x00" + descriptor(FIELDS) + b"".join(values(FIELDS, r) for r in records)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(body)
        with open(os.path.join(folder, name + "_cut"), "wb") as f:
            f.write(body[: len(body) * 2 // 3])
    with open(os.path.join(folder, "transport_bytes"), "wb") as f:
        f.write(b"\x01" + descriptor(FIELDS[:6]))


if __name__ == "__main__":
    main()
