#!/usr/bin/env python3
# Writes the seeds of the map command fuzz target with Python's struct, from the documented wire form of record
# descriptors and records over the store stream (the encoder of make_map_object_seeds.py): a first byte (bit 1 names
# the envelope "MLC", bit 2 makes it wait for the map), the envelope's descriptor, then the envelope: "answerCode",
# "empty", "componentName", one field per command, and "commandID".
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_map_object_seeds import (COLOR, DOUBLE, DOUBLE_ARR, INT, LINE_RULE, PAIR, REC, REC_ARR, STRING, STRING_ARR,
                                   descriptor, values)

COORDINATES = [("Longitudes", DOUBLE_ARR, None), ("Latitudes", DOUBLE_ARR, None)]
LOCATION = [("MapObjectID", STRING, None), ("Coordinate", REC, PAIR), ("SymbolID", INT, None),
            ("LogoURL", STRING, None), ("Description", STRING, None)]
POLYLINE = [("MapObjectID", STRING, None), ("Coordinates", REC, COORDINATES), ("Color", REC, COLOR),
            ("StrokePaintRules", REC_ARR, LINE_RULE)]
GROUP = [("MapObjectID", STRING, None), ("MapObjectIDs", STRING_ARR, None)]
CONTROL_OBJECT = [("command", STRING, None), ("MapObjectIDs", STRING_ARR, None), ("LayerIDs", STRING_ARR, None)]
MODIFY = [("CommandName", STRING, None), ("MapObjectID", STRING, None),
          ("Command", REC, [("Index", INT, None), ("Control", STRING, None), ("StrokePaintRule", REC, LINE_RULE)])]
VIEW = [("ClippingWidth", REC, [("MinimumWidth", INT, None), ("ViewPercentage", DOUBLE, None)]),
        ("Coordinates", REC_ARR, PAIR), ("MapObjectIDs", STRING_ARR, None)]
UPDATE = [("MapObjectID", STRING_ARR, None), ("SymbolID", INT, None), ("Coordinate", REC, PAIR)]
REMOVE = [("MapObjectIDs", STRING_ARR, None)]
COMPONENT = [("component", STRING, None), ("control", STRING, None),
             ("properties", REC_ARR, [("key", STRING, None), ("value", STRING, None)])]
LAYER = [("Control", STRING, None), ("LayerIDs", STRING_ARR, None), ("PeloxLayers", INT, None)]

ENVELOPE = [("answerCode", INT, None), ("empty", INT, None), ("componentName", STRING, None),
            ("DeclarePeloxLocation", REC, LOCATION), ("DeclarePeloxPolyline", REC, POLYLINE),
            ("DeclareMapObjectGroup", REC, GROUP), ("ControlMapObject", REC, CONTROL_OBJECT),
            ("ModifyPeloxLocation", REC, MODIFY), ("SetMapView", REC, VIEW), ("SetHomeView", REC, VIEW),
            ("UpdatePeloxLocation", REC, UPDATE), ("ControlComponent", REC, COMPONENT), ("ControlLayer", REC, LAYER),
            ("RemoveMapObject", REC, REMOVE), ("commandID", INT, None)]

# The dynamic-map form: the names of the maps and whether they are opened ("add" non-zero) or closed.
DMEPS_ENVELOPE = [("answerCode", INT, None), ("empty", INT, None), ("componentName", STRING, None),
                  ("DMEPs", STRING_ARR, None), ("add", INT, None)]

RULE = ["ROADS", 5000, [[0, 3, [1, 2, 3, 255], 0]]]


def envelope(index, group_ids, control, component="TPIO.X"):
    return [13, 0, "MRC",
            ["p", [610.0, 3003.0], 4, "http://host/logo.gif", "a place"],
            ["line", [[610.0, 610.5, 611.0], [3003.0, 3003.5, 3003.0]], [255, 0, 0, 255], [RULE]],
            ["g", group_ids],
            [control, ["g", "line"], ["3"]],
            ["ModifyPaintRules", "line", [index, "ADD", RULE]],
            [[500, 10.0], [[610.0, 3003.0], [611.0, 3004.0]], ["p", "line"]],
            [[0, 0.0], [], ["g"]],
            [["p", "nobody"], 9, [610.2, 3003.2]],
            [component, "SET", [["ReopenDMaps", "a|b"]]],
            [control, ["3", "x7"], 0],
            [["g", "p"]],
            77]


SEEDS = {
    "every_command": (2, ENVELOPE, envelope(1, ["p", "line"], "SHOW")),
    "unnamed_waiting": (4, ENVELOPE, envelope(63, ["g", "line", "g"], "hide")),
    "circular_far_index": (6, ENVELOPE, envelope(2**31 - 1, ["g"], "ENABLE")),
    "panel_widget_shown": (2, ENVELOPE, envelope(3, ["p"], "SHOW", "BOX")),
    "dynamic_maps_opened": (2, DMEPS_ENVELOPE, [13, 0, "MRC", ["city_traffic", "", "city_pois"], 1]),
    "dynamic_maps_closed_traffic": (2, DMEPS_ENVELOPE, [13, 0, "MRC", ["TRAFFIC_city"], 0]),
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus",
                                                                   "MapCommandFuzzer")
    os.makedirs(folder, exist_ok=True)
    for name, (first, layout, record) in SEEDS.items():
        body = bytes([first]) + descriptor(layout) + values(layout, record)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(body)
        with open(os.path.join(folder, name + "_cut"), "wb") as f:
            f.write(body[: len(body) * 2 // 3])


if __name__ == "__main__":
    main()
