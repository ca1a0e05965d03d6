#!/usr/bin/env python3
# Reads a tile cache file (".plx") by its documented layout and prints its parts, one per line, in hexadecimal:
# the texts (each ended by a byte 0, all of them ended by a byte 1; the first is the p text, the second the
# credit), then a line "data" and the data bytes after the byte 1.
import sys

with open(sys.argv[1], "rb") as f:
    content = f.read()

end = content.index(b"\x01")
head, data = content[:end], content[end + 1:]
texts = head.split(b"\x00")
# The last piece is what follows the last byte 0: empty in a well-formed file.
if texts[-1] != b"":
    sys.exit("text not ended by a byte 0")
for text in texts[:-1]:
    print("text " + text.hex())
print("data " + data.hex())
