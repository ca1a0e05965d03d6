#!/usr/bin/env python3
"""Writes the seed inputs of SearchAnswerFuzzer into fuzz/corpus/SearchAnswerFuzzer: bodies of generic answers
(frame 10043 without its command id) as the map service sends them, each a service envelope around a geocoding,
proximity, route or route shape response laid out as the client's readers expect it."""
import os
import struct

from service_bytes import i16, i32, packed

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "SearchAnswerFuzzer")
RECORD, UBYTE, INT, DOUBLE, STRING = 0, 2, 4, 5, 6
RECORDS, INTS, DOUBLES, STRINGS = 128, 132, 133, 134


# A field: (type, name, value). A record's value is its fields; a record array's value is (shape, elements), each
# element a list of fields; the other arrays list their element values.
def f(typ, name, value=None):
    return (typ, name, value)


def descriptor(fields):
    out = i16(len(fields))
    for typ, name, value in fields:
        out += i16(typ) + packed(name)
        if typ == RECORD:
            out += descriptor(value)
        elif typ == RECORDS:
            out += descriptor(value[0])
    return out


def scalar(typ, value):
    if typ in (UBYTE,):
        return bytes([value & 0xFF])
    if typ == INT:
        return i32(value)
    if typ == DOUBLE:
        return packed(value)
    if typ == STRING:
        return packed(value)
    return values(value)


def values(fields):
    out = b""
    for typ, name, value in fields:
        if typ < RECORDS:
            out += scalar(typ, value)
        elif typ == RECORDS:
            out += i16(len(value[1])) + b"".join(values(e) for e in value[1])
        else:
            out += i16(len(value)) + b"".join(scalar(typ - RECORDS, v) for v in value)
    return out


def envelope(response):
    fields = [f(STRING, n, v) for n, v in (("CustomerID", "M"), ("ClientID", "S"), ("RequestID", ""),
                                           ("AuthenticationKey", ""), ("service", "PeloxRouting"),
                                           ("method", "calculateRoute"))]
    fields.append(f(RECORD, "response", response))
    params = [f(UBYTE, "NB", 1)]
    return packed("agent") + struct.pack(">ii", 1, 0) + descriptor(params) + values(params) + descriptor(fields) + \
        values(fields)


def pairs(name, items):
    shape = [f(STRING, "key", ""), f(STRING, "value", "")]
    return f(RECORDS, name, (shape, [[f(STRING, "key", k), f(STRING, "value", v)] for k, v in items]))


def place(lon, lat, properties, attributes):
    return [f(RECORD, "Coordinate", [f(DOUBLE, "Longitude", lon), f(DOUBLE, "Latitude", lat)]),
            f(STRING, "Name", ""), pairs("Properties", properties), pairs("Attributes", attributes)]


def geocoding():
    items = [place("510.", "2880.5", [("name", "Opera"), ("street", "Main"), ("zip", "8008"), ("city", "Zurich")],
                   [("Type", "3"), ("SYMBOL_ID", "405")]),
             place("7.", "46.", [("city", "Bern"), ("district", "West")], [])]
    return [f(RECORDS, "Items", (place("0.", "0.", [], []), items))]


def near(distance, side, name, street, city, symbol):
    fields = [f(INT, "id", 0), f(STRING, "layer", ""), f(INT, "kind", 0), f(DOUBLE, "Longitude", "690.5"),
              f(DOUBLE, "Latitude", "2880.25"), f(INT, "distance", distance), f(STRING, "direction", side),
              f(STRING, "text7", ""), f(STRING, "name1", name), f(STRING, "name2", ""), f(STRING, "name3", ""),
              f(STRING, "street", street), f(STRING, "zip", "8008"), f(STRING, "city", city)]
    fields += [f(STRING, "t%d" % i, "") for i in range(14, 22)]
    return fields + [f(INT, "symbolid", symbol)]


def proximity():
    items = [near(250, "left", "Opera", "Main", "Zurich", 405), near(0, "", "", "", "Bern", 99999)]
    first = [f(STRING, "f%d" % i, "") for i in range(10)]
    first.append(f(RECORDS, "Locations", (near(0, "", "", "", "", 0), items)))
    return [f(RECORDS, "Addresses", (first, [first]))]


def segment(length, turn, world, points):
    fields = [f(RECORD, "Position", [f(DOUBLE, "Longitude", "510."), f(DOUBLE, "Latitude", "2880.")]),
              f(INT, "Length", length), f(INT, "Duration", length // 10),
              f(RECORD, "Turn", [f(INT, "Kind", 0), f(INT, "Angle", turn)])]
    fields += [f(STRING, "Text%d" % (i % 10), "") for i in range(4, 13)]
    fields.append(f(RECORDS, "Instructions", ([f(STRING, "Text", "")], [[f(STRING, "Text", "[PLX]left[/PLX]")]])))
    if world:
        fields.append(f(RECORD, "Coordinates", [f(DOUBLES, "X", [p[0] for p in points]),
                                                f(DOUBLES, "Y", [p[1] for p in points])]))
    else:
        fields.append(f(RECORD, "MapCoordinates", [f(INTS, "X", [p[0] for p in points]),
                                                   f(INTS, "Y", [p[1] for p in points])]))
    fields.append(pairs("Properties", [("StreetTypeAsInt", "3"), ("NodeTypeAsInt", "x")]))
    return fields


def route(world):
    pts = [("601.", "3001.")] if world else [(10, 20), (30, 40)]
    segments = [segment(100, -180, world, pts), segment(250, 180, world, pts)]
    return [f(RECORD, "Route", [f(STRING, "RouteID", "R-1"),
                                f(RECORDS, "Segments", (segment(0, 0, world, []), segments)),
                                f(INT, "Distance", 350), f(STRINGS, "Overview", ["R-1"])])]


def shape(world):
    if world:
        return [f(RECORD, "Coordinates", [f(DOUBLES, "X", ["601.", "602."]), f(DOUBLES, "Y", ["3001.", "3000."])])]
    return [f(RECORD, "MapCoordinates", [f(INTS, "X", [1, 2, 3]), f(INTS, "Y", [4, 5])])]


SEEDS = {
    "geocoding": envelope(geocoding()),
    "proximity": envelope(proximity()),
    "route_map": envelope(route(False)),
    "route_world": envelope(route(True)),
    "shape_map": envelope(shape(False)),
    "shape_world": envelope(shape(True)),
    "empty": envelope([]),
}
SEEDS["all"] = b"".join(SEEDS.values())

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(data)
