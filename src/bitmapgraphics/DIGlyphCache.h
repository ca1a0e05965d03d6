// Per-graphics cache of glyph coverage grids by character, sub-pixel position and direction, in an arena.
#pragma once

#include <cstdint>

#include "mbase/ChunkAllocator.h"

namespace MDIG {

struct DIGlyph;

struct DIGlyphCacheEntry {
    uint16_t code;
    // 1.15 fraction of x in the low half, of y in the high half.
    uint32_t positionKey;
    // 1.15 step along x in the low half, the signed 1.15 step along y in the high half.
    uint32_t stepKey;
    DIGlyphCacheEntry* next;
    // The glyph record the grid was made from: a font read again, or a file naming one character twice, gives
    // other records (of other sizes) for the same code, whose grids must not be mixed up.
    const DIGlyph* glyph;
    int pitch;
    int rows;
    // The 5:6:5 blend weight of each cell (0 outside the rows' spans), made when the grid is first drawn in 16
    // bits; null until then.
    uint8_t* weights16;

    uint32_t* cells() { return reinterpret_cast<uint32_t*>(this + 1); }
    // Behind the cells, per row: the first column with any coverage and the one after the last (both 0 for an
    // empty row), so that drawing visits only the inked part of each row.
    uint16_t* spans() { return reinterpret_cast<uint16_t*>(cells() + (size_t)pitch * rows); }
};

struct DIGlyphCacheTable {
    static const int BUCKETS = 67;
    int count;
    DIGlyphCacheEntry* buckets[BUCKETS];
    int scratchCapacity;
    int32_t* scratch;
};

struct DIGlyphCache {
    DIGlyphCache() : arena(2048) {}
    ChunkAllocator arena;
    DIGlyphCacheTable* table = nullptr;
};

}
