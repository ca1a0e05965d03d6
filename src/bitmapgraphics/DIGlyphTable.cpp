// The glyph table of a bitmap font: 61 chains of glyph records from a shared pool, read without a lock.
#include "bitmapgraphics/DIGlyphTable.h"

namespace MDIG {

DIGlyph* DIGlyphTable::find(unsigned code) const
{
    for (DIGlyph* g = buckets[bucketOf(code)].load(std::memory_order_acquire); g;
         g = g->next.load(std::memory_order_acquire))
        if (g->code == code)
            return g;
    return nullptr;
}

void DIGlyphTable::link(DIGlyph* g)
{
    std::atomic<DIGlyph*>& head = buckets[bucketOf(g->code)];
    g->next.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
    head.store(g, std::memory_order_release);
}

void DIGlyphTable::clearChains()
{
    for (auto& head : buckets)
        head.store(nullptr, std::memory_order_release);
}

}
