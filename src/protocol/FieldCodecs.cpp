// Compact integers, the sorted key search and the big-endian store.
#include "protocol/FieldCodecs.h"

#include "mbase/Assert.h"

// Writes integers so that the first byte tells the length: 16 to 255 for one byte, 0 to 14 for
// two, 15 for four; also binary-searches tables whose keys sit at odd indices.
int writeCompactInt(unsigned char* bytes, int offset, int value) {
    MASSERT(value >= 0 && value <= COMPACT_INT_MAX);
    unsigned char* b = bytes + offset;
    if (value < 240) {
        b[0] = static_cast<unsigned char>(value + 16);
        return offset + 1;
    }
    if (value <= 3839) {
        // 3839 is 14 * 256 + 255, so this byte stays below 15.
        b[0] = static_cast<unsigned char>(value >> 8);
        b[1] = static_cast<unsigned char>(value);
        return offset + 2;
    }
    b[0] = 15;
    b[1] = static_cast<unsigned char>(value >> 16);
    b[2] = static_cast<unsigned char>(value >> 8);
    b[3] = static_cast<unsigned char>(value);
    return offset + 4;
}

int compactIntSize(int offset, int value) {
    return offset + (value < 240 ? 1 : value <= 3839 ? 2 : 4);
}

int findSortedKey(const int* table, int key) {
    int lo = 1;
    int hi = 2 * table[0] - 1;
    while (lo <= hi) {
        // Or-ing 1 moves an even midpoint to the key slot after it.
        int probe = ((lo + hi) / 2) | 1;
        int probed = table[probe];
        if (key == probed)
            return probe;
        if (key > probed)
            lo = probe + 2;
        else
            hi = probe - 2;
    }
    return -lo;
}
