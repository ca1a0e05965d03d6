// Per-graphics cache of glyphs' decoded ink and of coverage grids by character, sub-pixel position and direction.
#pragma once

#include <cstdint>
#include <vector>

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

// The ink of one glyph as runs of ink columns per row, decoded from its row code once for all the grids made from
// it: a label draws the same few characters at a new position and direction each time.
struct DIGlyphRuns {
    const DIGlyph* glyph;
    DIGlyphRuns* next;
    int rows;

    // Row r's runs are the (first, end) column pairs from pair rowStarts()[r] up to rowStarts()[r + 1].
    int32_t* rowStarts() { return reinterpret_cast<int32_t*>(this + 1); }
    const int32_t* rowStarts() const { return reinterpret_cast<const int32_t*>(this + 1); }
    uint16_t* pairs() { return reinterpret_cast<uint16_t*>(rowStarts() + rows + 1); }
    const uint16_t* pairs() const { return reinterpret_cast<const uint16_t*>(rowStarts() + rows + 1); }
};

struct DIGlyphCache {
    static const int RUN_BUCKETS = 61;
    // Glyphs decoded before the runs are emptied, which bounds their memory for texts of many characters.
    static const int MAX_RUNS = 256;

    DIGlyphCache() : arena(2048), runArena(2048) {}
    ChunkAllocator arena;
    DIGlyphCacheTable* table = nullptr;
    // The decoded glyphs outlive the grids, which are emptied every BUCKETS positions; they go with the renderer.
    ChunkAllocator runArena;
    DIGlyphRuns* runBuckets[RUN_BUCKETS] = {};
    int runCount = 0;
    // A glyph's runs while it is decoded.
    std::vector<int32_t> decodedStarts;
    std::vector<uint16_t> decodedPairs;
};

}
