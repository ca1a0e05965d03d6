"""The map service's wire pieces shared by the seed scripts: big-endian integers and its packed strings."""
import struct


def i16(v):
    return struct.pack(">h", v)


def i32(v):
    return struct.pack(">i", v)


def packed(text):
    """A string as the service sends it: length byte, then every character escaped (15, high, low nibble)."""
    codes = []
    for ch in text:
        c = ord(ch)
        codes += [15, c >> 4, c & 15]
    if len(codes) % 2:
        codes.append(0)
    return bytes([len(text)]) + bytes((codes[i] << 4) | codes[i + 1] for i in range(0, len(codes), 2))
