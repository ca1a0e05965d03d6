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
    depth = 0;
    nodes[0] = store->root;
    originX[0] = originY[0] = 0;
    nextCell[0] = 0;
    block = store->nodeBlocks(store->root)[store->slotOf(0, layer)];
    end = block ? ObjectStore::blockLength(block) : 0;
}

bool ObjectQuery::meets(int x, int y, int shift, int cx, int cy) const {
    if (!rectangles)
        return true;
    for (int i = count - 1; i >= 0; --i) {
        const Rectangle& r = rectangles[i];
        int64_t left = ((int64_t(r.x) - x) >> shift) - 1;
        int64_t right = (int64_t(r.x) + r.width - x) >> shift;
        int64_t top = ((int64_t(r.y) - y) >> shift) - 1;
        int64_t bottom = (int64_t(r.y) + r.height - y) >> shift;
        if (left <= cx && cx <= right && top <= cy && cy <= bottom)
            return true;
    }
    return false;
}

bool ObjectQuery::advance() {
    while (depth >= 0) {
        int d = depth;
        ObjectStore::Node* node = nodes[d];
        // Children exist below maxDepth for layers that reach the next level.
        if (d < store->maxDepth && d < store->depths[layer]) {
            ObjectStore::Node** children = store->nodeChildren(node, d);
            const unsigned char* bits = store->nodeBits(node, d);
            int shift = store->bits - 2 * (d + 1);
            while (nextCell[d] < 16) {
                int cell = nextCell[d]++;
                int cx = cell & 3, cy = cell >> 2;
                if (!children[cell] || !ObjectStore::testBit(bits, store->childBit(d, layer, cell)) ||
                    !meets(originX[d], originY[d], shift, cx, cy))
                    continue;
                ObjectStore::Node* child = children[cell];
                nodes[d + 1] = child;
                originX[d + 1] = originX[d] + (cx << shift);
                originY[d + 1] = originY[d] + (cy << shift);
                nextCell[d + 1] = 0;
                depth = d + 1;
                block = store->nodeBlocks(child)[store->slotOf(d + 1, layer)];
                position = 0;
                end = block ? ObjectStore::blockLength(block) : 0;
                return true;
            }
        }
        --depth;
    }
    return false;
}

bool ObjectQuery::next(const unsigned char*& outBlock, int& offset, int& length) {
    for (;;) {
        if (position + 4 <= end) {
            const unsigned char* p = block + position;
            length = static_cast<int>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
            outBlock = block;
            offset = position + 4;
            position += 4 + length;
            return true;
        }
        block = nullptr;
        position = end = 0;
        if (!advance())
            return false;
    }
}
