#!/usr/bin/env python3
"""Writes the seed inputs of RouteObjectAnswerFuzzer into fuzz/corpus/RouteObjectAnswerFuzzer: bodies of generic
answers (frame 10043 without its command id) around a route laid out for both of the client's readers (start 0,
route id 1, destination 2, segments 3; a segment's text 6, instructions 13, properties 14, world points 15), and the
shapes that they must refuse or cut: an answer of six fields, a response that is no record, a route without segments,
and segments whose point arrays differ in length."""
import os
import struct

from make_search_answer_seeds import DOUBLE, DOUBLES, INT, RECORD, RECORDS, STRING, UBYTE, descriptor, f, pairs, \
    values
from service_bytes import packed

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "RouteObjectAnswerFuzzer")


def answer(fields):
    params = [f(UBYTE, "NB", 1)]
    return packed("agent") + struct.pack(">ii", 1, 0) + descriptor(params) + values(params) + descriptor(fields) + \
        values(fields)


def wrapper(response):
    fields = [f(STRING, n, v) for n, v in (("CustomerID", "M"), ("ClientID", "S"), ("RequestID", ""),
                                           ("AuthenticationKey", ""), ("service", "PeloxRouting"),
                                           ("method", "fetchRoute"))]
    return fields + [response]


def coordinate(name, lon, lat):
    return f(RECORD, name, [f(DOUBLE, "Longitude", lon), f(DOUBLE, "Latitude", lat)])


def segment(text, instruction, lons, lats):
    fields = [coordinate("Position", "601.", "3001."), f(INT, "Length", 100), f(INT, "Duration", 10),
              f(RECORD, "Turn", [f(INT, "Kind", 0), f(INT, "Angle", 90)])]
    fields += [f(STRING, "Text%d" % i, text if i == 6 else "") for i in range(4, 13)]
    instructions = [[f(STRING, "Text", instruction)]] if instruction is not None else []
    fields.append(f(RECORDS, "Instructions", ([f(STRING, "Text", "")], instructions)))
    fields.append(pairs("Properties", [("StreetTypeAsInt", "2")]))
    fields.append(f(RECORD, "Coordinates", [f(DOUBLES, "X", lons), f(DOUBLES, "Y", lats)]))
    return fields


def route(segments):
    shape = segment("", "", [], [])
    return f(RECORD, "response", [f(RECORD, "Route", [coordinate("Start", "601.", "3001."),
                                                      f(STRING, "RouteID", "R-7"),
                                                      coordinate("Destination", "602.", "3001."),
                                                      f(RECORDS, "Segments", (shape, segments))])])


EAST = [segment("first", "Go [MB]east[/MB] on [MStreet]Main", ["601.", "601.1", "601.2", "601.3", "601.5"],
                ["3001.5"] * 5),
        segment("second", "Arrive", ["601.5", "601.75", "602."], ["3001.5"] * 3)]

SEEDS = {
    "both_readers": answer(wrapper(route(EAST))),
    "six_fields": answer(wrapper(route(EAST))[:6]),
    "response_no_record": answer(wrapper(f(STRING, "response", "none"))),
    "no_segments": answer(wrapper(route([]))),
    "uneven_points": answer(wrapper(route([segment("odd", "Keep [Mleft", ["601.", "601.5", "602."], ["3001."]),
                                           segment("bare", None, ["602."], ["3001.", "3002."])]))),
}
SEEDS["all"] = b"".join(SEEDS.values())

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(data)
