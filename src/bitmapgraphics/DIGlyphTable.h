// The glyph table of a bitmap font: 61 chains of glyph records from a shared pool, read without a lock.
#pragma once

#include <atomic>

#include "bitmapgraphics/DIGlyph.h"
#include "mbase/Mutex.h"
#include "mbase/Object.h"

class ChunkAllocator;

namespace MDIG {

class DIGlyphTable : public Object {
public:
    static const int BUCKETS = 61;

    explicit DIGlyphTable(ChunkAllocator* pool) : pool(pool) {}
    ~DIGlyphTable() override = default;

    // Re-entrant; guards linking glyphs and the whole of reading and writing a glyph file.
    Mutex lock;
    // Not owned: glyph records stay in it until its owner frees it as a whole.
    ChunkAllocator* pool;
    // Chain heads; a glyph is complete before it is published at a head (release), lookups acquire.
    std::atomic<DIGlyph*> buckets[BUCKETS] = {};
    // Counted by the font renderer factory under its lock.
    int useCount = 0;

    static int bucketOf(unsigned code) { return (int)((code & 0xFFFF) % BUCKETS); }
    // The glyph of code in its chain, or null.
    DIGlyph* find(unsigned code) const;
    // Links g at the head of its chain (caller holds the lock).
    void link(DIGlyph* g);
    // Empties every chain; the records stay in the pool.
    void clearChains();
};

}
