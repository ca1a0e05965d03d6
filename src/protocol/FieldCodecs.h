// Small byte codecs shared by the protocol and the map engine: the compact integer code, sorted key tables, stores.
#pragma once

// Compact integer code of the values 0 to 16777215: below 240 one byte (value + 16); up to 3839 two bytes
// (value >> 8, value & 255); above, four bytes (15 and the value's low 24 bits, high byte first).
constexpr int COMPACT_INT_MAX = 0xFFFFFF;

// The value of the code at bytes + offset (inline: every object a painter gets is decoded through it).
inline int readCompactInt(const unsigned char* bytes, int offset) {
    const unsigned char* b = bytes + offset;
    if (b[0] > 15)
        return b[0] - 16;
    if (b[0] == 15)
        return (b[1] << 16) | (b[2] << 8) | b[3];
    return (b[0] << 8) | b[1];
}
// The size in bytes (1, 2 or 4) of the code that begins with firstByte; lets a reader check what remains.
inline int compactIntLength(unsigned char firstByte) { return firstByte > 15 ? 1 : firstByte == 15 ? 4 : 2; }
// Writes the code of value (0 to COMPACT_INT_MAX) and returns offset plus its size.
int writeCompactInt(unsigned char* bytes, int offset, int value);
// offset plus the size of value's code.
int compactIntSize(int offset, int value);

// table[0] is the number of pairs p, followed by p (key, value) pairs in ascending key order. Returns the index
// of key in table (an odd index), or minus the index where it would stand (-1 for an empty table).
int findSortedKey(const int* table, int key);

// Stores value at bytes + offset, high byte first.
inline void writeIntBE(unsigned char* bytes, int offset, int value) {
    unsigned v = static_cast<unsigned>(value);
    bytes[offset] = static_cast<unsigned char>(v >> 24);
    bytes[offset + 1] = static_cast<unsigned char>(v >> 16);
    bytes[offset + 2] = static_cast<unsigned char>(v >> 8);
    bytes[offset + 3] = static_cast<unsigned char>(v);
}

// The int stored at p, high byte first.
inline int readIntBE(const unsigned char* p) {
    return static_cast<int>((static_cast<unsigned>(p[0]) << 24) | (static_cast<unsigned>(p[1]) << 16) |
                            (static_cast<unsigned>(p[2]) << 8) | p[3]);
}
