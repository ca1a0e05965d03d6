#!/usr/bin/env python3
"""Writes the seed inputs of ServiceAnswerFuzzer into fuzz/corpus/ServiceAnswerFuzzer: bodies of generic answers
(frame 10043 without its command id) as the map service sends them: authentication answers, service envelopes with
a version check response, and a map command."""
import os

from service_bytes import i16, i32, packed

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "ServiceAnswerFuzzer")
BYTE, INT, DOUBLE, STRING, RECORD = 1, 4, 5, 6, 0


def descriptor(fields):
    """fields: (name, type, sub-fields or None)."""
    out = i16(len(fields))
    for name, typ, sub in fields:
        out += i16(typ) + packed(name)
        if typ in (RECORD, 128):
            out += descriptor(sub or [])
    return out


def answer(name, found, fields, values):
    return (packed(name) + i32(-1) + i32(0) + descriptor([("NB", 2, None)]) + bytes([1 if found else 0])
            + descriptor(fields) + values)


def authentication(status, count):
    fields = [("", BYTE, None)] + [("", STRING, None)] * 4 + [("", DOUBLE, None)] * 4 + [("", STRING, None)] * 7
    values = bytes([status & 0xFF]) + packed("skin") + packed("") + packed("city_test") + packed("x")
    values += packed("600.") + packed("3000.") + packed("4.096") + packed("4.096")
    values += packed("") * 6 + packed("(c) maps")
    # Only the first count fields: cut the values by re-encoding.
    kept = fields[:count]
    parts = [bytes([status & 0xFF]), packed("skin"), packed(""), packed("city_test"), packed("x"), packed("600."),
             packed("3000."), packed("4.096"), packed("4.096")] + [packed("")] * 6 + [packed("(c) maps")]
    return answer("agent/peloxagent", True, kept, b"".join(parts[:count]))


def envelope(response_name, response_fields, response_values, found=True):
    fields = [(n, STRING, None) for n in ("CustomerID", "ClientID", "RequestID", "AuthenticationKey", "service",
                                          "method")]
    fields.append((response_name, RECORD, response_fields))
    values = b"".join(packed(t) for t in ("M", "S", "", "", "PeloxAuthenticationService",
                                           "checkPeloxMobileClientVersion"))
    return answer("agent", found, fields, values + response_values)


SEEDS = {
    "auth_accepted": authentication(1, 16),
    "auth_inactive": authentication(-2, 5),
    "auth_short": authentication(1, 3),
    "check_current": envelope("response", [("ErrorCode", INT, None), ("UpdateAvailable", INT, None)],
                              i32(0) + i32(0)),
    "check_optional": envelope("Response", [("ErrorCode", INT, None), ("UpdateAvailable", INT, None),
                                            ("Optional", INT, None), ("UpdateMessage", STRING, None)],
                               i32(0) + i32(1) + i32(1) + packed("faster")),
    "check_wrong_types": envelope("response", [("ErrorCode", STRING, None), ("UpdateMessage", INT, None)],
                                  packed("0") + i32(5)),
    "not_found": envelope("response", [], b"", found=False),
    "map_command": answer("agent", True, [("answerCode", BYTE, None), ("empty", INT, None),
                                          ("componentName", STRING, None), ("cmd", RECORD, [("n", INT, None)])],
                          bytes([13]) + i32(0) + packed("MRC") + i32(1)),
}
SEEDS["all"] = b"".join(SEEDS.values())

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
