// A walk over the records of one layer of an object store whose cells meet any of a set of rectangles.
#include "mapengine/ObjectQuery.h"

#include <cstdint>

#include "mawt/Rectangle.h"

void ObjectQuery::init(ObjectStore* newStore, int newLayer, const Rectangle* newRectangles, int newCount) {
    store = newStore;
    layer = newLayer;
    rectangles = newCount > 0 ? newRectangles : nullptr;
    count = rectangles ? newCount : 0;
    block = nullptr;
    position = end = 0;
    depth = -1;
    if (!store || !store->root || layer < 0 || layer >= store->layerCount)
        return;
    enter(store->root, 0, 0, 0);
}

unsigned ObjectQuery::cellsMet(int d, int x, int y) const {
    if (!rectangles)
        return 0xFFFF;
    int shift = store->bits - 2 * (d + 1);
    unsigned cells = 0;
    for (int i = count - 1; i >= 0; --i) {
        const Rectangle& r = rectangles[i];
        // Loose cells: a rectangle also meets the cell one to its left and one above.
        int64_t x0 = ((int64_t(r.x) - x) >> shift) - 1, x1 = (int64_t(r.x) + r.width - x) >> shift;
        int64_t y0 = ((int64_t(r.y) - y) >> shift) - 1, y1 = (int64_t(r.y) + r.height - y) >> shift;
        x0 = x0 < 0 ? 0 : x0;
        y0 = y0 < 0 ? 0 : y0;
        x1 = x1 > 3 ? 3 : x1;
        y1 = y1 > 3 ? 3 : y1;
        if (x0 > x1 || y0 > y1)
            continue;
        unsigned row = ((2u << x1) - 1) & ~((1u << x0) - 1);
        for (int64_t cy = y0; cy <= y1; ++cy)
            cells |= row << (4 * cy);
    }
    return cells;
}

void ObjectQuery::enter(ObjectStore::Node* node, int d, int x, int y) {
    depth = d;
    nodes[d] = node;
    originX[d] = x;
    originY[d] = y;
    block = ObjectStore::nodeBlocks(node)[store->slotOf(d, layer)];
    position = 0;
    end = block ? ObjectStore::blockLength(block) : 0;
    // Children exist below maxDepth, for layers that reach the next level.
    unsigned cells = 0;
    if (d < store->maxDepth && d < store->depths[layer]) {
        cells = ObjectStore::childMask(node);
        if (cells)
            cells &= cellsMet(d, x, y);
        const unsigned char* bits = store->nodeBits(node, d);
        for (unsigned rest = cells; rest; rest &= rest - 1) {
            int cell = __builtin_ctz(rest);
            if (!ObjectStore::testBit(bits, store->childBit(d, layer, cell)))
                cells &= ~(1u << cell);
            else
                // The walk reaches these children soon: their loads overlap instead of following one another.
                __builtin_prefetch(*store->childSlot(node, d, cell));
        }
    }
    pending[d] = cells;
}

bool ObjectQuery::advance() {
    while (depth >= 0) {
        int d = depth;
        if (!pending[d]) {
            --depth;
            continue;
        }
        int cell = __builtin_ctz(pending[d]);
        pending[d] &= pending[d] - 1;
        ObjectStore::Node* child = *store->childSlot(nodes[d], d, cell);
        if (!child)
            continue;
        int shift = store->bits - 2 * (d + 1);
        enter(child, d + 1, originX[d] + ((cell & 3) << shift), originY[d] + ((cell >> 2) << shift));
        return true;
    }
    return false;
}

bool ObjectQuery::nextBlock() {
    do {
        block = nullptr;
        position = end = 0;
        if (!advance())
            return false;
    } while (position + 4 > end);
    return true;
}
