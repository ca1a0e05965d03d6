#!/usr/bin/env python3
"""Writes the seed inputs of VorlinkRequestFuzzer into fuzz/corpus/VorlinkRequestFuzzer: the client's request frames
to the map service laid out as documented (big-endian numbers, masked strings, descriptors and records): each kind
alone, a session's run of them, and frames the service must refuse."""
import math
import os

from service_bytes import i16, i32

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "VorlinkRequestFuzzer")
MAGIC = bytes([0x7F, 0xEB])
RECORD, UBYTE, INT, DOUBLE, STRING, RECORDS = 0, 2, 4, 5, 6, 128


def u8(v):
    return bytes([v & 255])


def masked(text):
    """A string as the client sends it: its length, then each character XORed with the mask of its position."""
    data = text.encode("latin-1")
    out = u8(len(data)) if len(data) < 255 else u8(255) + i16(len(data))
    return out + bytes(c ^ (0xA3 if i & 1 else 0x5C) for i, c in enumerate(data))


# A field: (type, name, value); a record's value is its fields, a record array's (shape, elements).
def descriptor(fields):
    out = i16(len(fields))
    for typ, name, value in fields:
        out += i16(typ) + masked(name)
        if typ == RECORD:
            out += descriptor(value)
        elif typ == RECORDS:
            out += descriptor(value[0])
    return out


def values(fields):
    out = b""
    for typ, name, value in fields:
        if typ == RECORD:
            out += values(value)
        elif typ == RECORDS:
            out += i16(len(value[1])) + b"".join(values(e) for e in value[1])
        elif typ == UBYTE:
            out += u8(value)
        elif typ == INT:
            out += i32(value)
        else:
            out += masked(value)
    return out


def record(fields):
    return descriptor(fields) + values(fields)


def position(name, x, y):
    """The world position in arc minutes of raster point (x, y) of the demo map."""
    lon = 480 + x / (1852 * math.cos(math.radians(50)))
    lat = 3000 + (4096 - y) / 1852
    return (RECORD, name, [(RECORD, "LatLong", [(DOUBLE, "Longitude", "%.9f" % lon),
                                                 (DOUBLE, "Latitude", "%.9f" % lat)])])


def call(request_id, service, method, request):
    params = [(UBYTE, "NB", 1)]
    fields = [(STRING, "Version", "1"), (STRING, "Client", "ostrel"), (STRING, "Language", "en"),
              (STRING, "Session", "s"), (STRING, "service", service), (STRING, "method", method),
              (RECORD, "Request", request)]
    return i16(10042) + masked("PeloxService") + i32(request_id) + record(params) + record(fields) + MAGIC


FRAMES = {
    "keep_alive": i16(2) + MAGIC,
    "connect": i16(20015) + i32(1) + masked("user") +
               record([(STRING, "PW", "pw"), (STRING, "T", "0"), (STRING, "DB", "")]) + MAGIC,
    "open": i16(20011) + i32(2) + masked("demo") + i32(0) + masked("-1.") + record([(STRING, "T", "1")]) + MAGIC,
    "open_with_info": i16(20011) + i32(3) + masked("demo") + i32(1) + masked("1.") + masked("info") + i32(4) +
                      record([(STRING, "T", "0")]) + MAGIC,
    "area": i16(20005) + i32(4) + i16(-3) + i16(5) + i32(1) + i32(1900) + i32(1900) + i32(2100) + i32(2100) +
            i32(4) + i16(16) + b"".join(u8(1) + u8(3) for _ in range(16)) + MAGIC,
    "area_whole_town": i16(20005) + i32(5) + i16(-2) + i16(5) + i32(2) + i32(0) + i32(0) + i32(4096) + i32(4096) +
                       i32(16) + i16(3) + u8(1) + u8(3) + u8(0) + u8(0xFE) + u8(1) + u8(2) + MAGIC,
    "release": i16(20016) + i32(6) + i16(5) + i16(2) + u8(0x12) + u8(0x80) + MAGIC,
    "close": i16(20004) + i32(7) + i16(5) + MAGIC,
    "end": i16(20001) + i32(8) + MAGIC,
    "command": i16(20002) + i32(9) + masked("status") + MAGIC,
    "area_of_map": i16(20008) + i32(10) + i16(1) + i16(5) + masked("demo") + u8(0) + i16(0) + i32(0) + i32(0) +
                   i32(4096) + i32(4096) + i16(1) + u8(255) + MAGIC,
    "route_car": call(11, "PeloxRouting", "calculateRoute",
                      [position("Start", 2000, 2000), position("Destination", 3800, 0),
                       (STRING, "CalculationMode", "Fastest"), (STRING, "VehicleType", "Car")]),
    "route_walk": call(12, "PeloxRouting", "calculateRoute",
                       [position("Start", 1400, 2200), position("Destination", 1600, 2400),
                        (STRING, "CalculationMode", "Shortest"), (STRING, "VehicleType", "Pedestrian")]),
    "search_free": call(13, "PeloxMapSearch", "searchFree",
                        [(STRING, "SearchText", "market street 12"), (INT, "MaxNoOfAlternatives", 10)]),
    "search_near": call(14, "PeloxLocationService", "findByPoints",
                        [(RECORDS, "Points", ([(RECORD, "LatLong", [(DOUBLE, "Longitude", ""), (DOUBLE, "Latitude", "")])],
                                              [[position("LatLong", 2000, 2000)[2][0]]])),
                         (INT, "Radius", 500), (INT, "MaxNoOfGeocodeAlternatives", 5),
                         (RECORDS, "PeloxLayerIDs", ([(INT, "ID", 0)], [[(INT, "ID", 1)], [(INT, "ID", 2)]]))]),
    "update_check": call(15, "PeloxAuthenticationService", "checkPeloxMobileClientVersion",
                         [(STRING, "Version", "1.0")]),
    "log": call(16, "PeloxLogService", "log",
                [(STRING, "LogKey", "start"),
                 (RECORDS, "LogValues", ([(STRING, "Key", ""), (STRING, "Value", "")],
                                         [[(STRING, "Key", "k"), (STRING, "Value", "v")]]))]),
}

BAD = {
    "unknown_command": i16(30000) + i32(1) + MAGIC,
    "empty_records_past_the_bound": i16(10042) + masked("call") + i32(9) + i16(1) + i16(RECORDS) + masked("A") +
                                    i16(0) + i16(-1) + i32(100000) + i16(0) + MAGIC,
    "header_value_not_a_number": i16(20011) + i32(2) + masked("demo") + i32(0) + masked("x") + MAGIC,
    "descriptor_too_deep": i16(20015) + i32(1) + masked("u") + b"".join(i16(1) + i16(RECORD) + masked("r")
                                                                         for _ in range(20)) + i16(0),
    "cut_area": FRAMES["area"][:17],
    "long_name": i16(20011) + i32(2) + masked("m" * 300) + i32(0) + masked("-1.") + record([]) + MAGIC,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = dict(FRAMES)
    seeds.update(BAD)
    seeds["session"] = b"".join(FRAMES[k] for k in ("keep_alive", "connect", "open", "area", "route_car",
                                                      "search_free", "search_near", "release", "close", "end"))
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
