#!/usr/bin/env python3
"""Writes the seeds of TileAnswerFuzzer: multi-tile answers as the tile server sends them (headers without the
status line, then the body), each behind a control byte (piece size, fallback request, read error at the end)."""
import os

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "TileAnswerFuzzer")
os.makedirs(out, exist_ok=True)


def answer(headers, body, length=None):
    head = "".join(h + "\r\n" for h in headers)
    head += "Content-Length: %d\r\n\r\n" % (len(body) if length is None else length)
    return head.encode() + body


seeds = {
    "data_two_tiles": (0x03, answer(["X-tile0: x6y3z4i1o0l4p<>c<Sample Maps>", "X-tile1: x1y1z4i1o4l3"],
                                    b"AAAABBB")),
    "not_ready_and_none": (0x00, answer(["X-tile0: x6y3z4i2d3000", "x-tile1: x12y7z4i0"], b"")),
    "fallback_parents": (0x10, answer(["X-tile0: x3y1z3i1o0l2", "X-tile1: x1y0z2i1o2l2", "X-tile2: x0y0z1i1o4l2"],
                                      b"AABBCC")),
    "wrong_offset": (0x05, answer(["X-tile0: x6y3z4i1o0l3", "X-tile1: x1y1z4i1o9l2"], b"AAABB")),
    "cut_body": (0x21, answer(["X-tile0: x6y3z4i1o0l10"], b"AAAA", 10)),
    "huge_length": (0x02, answer(["X-tile0: x6y3z4i1o0l2147483647", "X-tile1: x1y1z4i1o0l99999999999"], b"A")),
    "over_cap_then_tile": (0x04, answer(["X-tile0: x6y3z4i1o0l5000", "X-tile1: x1y1z4i1o5000l3"],
                                        b"A" * 5000 + b"BBB")),
    "duplicates_and_gap": (0x07, answer(["X-tile0: x0y0z0i0", "X-tile0: x1y1z4i1o0l1", "X-tile2: x6y3z4i0"], b"Z")),
    "header_value_only": (0x00, b"x12y7z5i1o0l1830p<>c<Sample Maps>"),
}
for name, (control, body) in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([control]) + body)
