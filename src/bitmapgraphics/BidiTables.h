// The BiDi tables of Unicode 4.0 (generated into BidiTables.cpp): bidirectional types in 256-unit blocks,
// mirrored pairs sorted by the first unit, and the four presentation forms of each Arabic letter.
#pragma once

#include <cstdint>

namespace MDIG {

class BidiTables {
public:
    static const int BLOCK_COUNT;
    static const int MIRROR_COUNT;
    // Block number by the high byte of a code unit.
    static const uint8_t blockIndex[256];
    static const uint16_t types[][256];
    static const uint16_t mirrors[][2];
    // Isolated, initial, final, medial form of U+0600 + i, 0 where none.
    static const uint16_t arabicForms[256][4];
};

}
