// A reusable walk over the objects of one map layer that meet inclusion rectangles and no exclusion rectangle.
#include "mapengine/VLKObjectCursor.h"

#include <climits>
#include <cstdint>

#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Rectangle.h"
#include "protocol/FieldCodecs.h"

namespace {

// Inclusive bounds on every side, in 64 bits so that boxes at the int range do not wrap.
bool overlaps(const Rectangle& r, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    return int64_t(r.x) <= x1 && x0 <= int64_t(r.x) + r.width && int64_t(r.y) <= y1 && y0 <= int64_t(r.y) + r.height;
}

}  // namespace

VLKObjectCursor::VLKObjectCursor(VLKPMap* map) : map(map) {}

VLKObjectCursor::~VLKObjectCursor() { delete[] rectangles; }

void VLKObjectCursor::init(VLKPLayer* newLayer, const Rectangle* newRectangles, int newCount, int newExcluded) {
    layer = newLayer;
    pending = nullptr;
    count = newRectangles && newCount > 0 ? newCount : 0;
    if (count > capacity) {
        delete[] rectangles;
        rectangles = new Rectangle[count];
        capacity = count;
    }
    for (int i = 0; i < count; ++i)
        rectangles[i] = newRectangles[i];
    excluded = newExcluded < 0 ? 0 : (newExcluded > count ? count : newExcluded);
    point = layer && layer->isPointLayer();
    visited = layer ? map->visitedBytes + layer->index : nullptr;
    countAll = map->countAllRecords;
    single = excluded == 0 && count == 1;
    if (single) {
        singleX0 = rectangles[0].x;
        singleY0 = rectangles[0].y;
        singleX1 = singleX0 + rectangles[0].width;
        singleY1 = singleY0 + rectangles[0].height;
    }
    query.init(layer ? map->store : nullptr, layer ? layer->index : -1, rectangles + excluded, count - excluded);
}

bool VLKObjectCursor::accepts(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
    for (int i = 0; i < excluded; ++i)
        if (overlaps(rectangles[i], x0, y0, x1, y1))
            return false;
    if (count == excluded)
        return true;
    for (int i = excluded; i < count; ++i)
        if (overlaps(rectangles[i], x0, y0, x1, y1))
            return true;
    return false;
}

void VLKObjectCursor::countVisited(int length) {
    // Saturates: a map drawn often between two benchmark rounds would run past the int range.
    int& count = *visited;
    count = count > INT_MAX - (length + 4) ? INT_MAX : count + length + 4;
}

void VLKObjectCursor::decodeHit(const unsigned char* block, int offset, int x, int y, int width, int height) {
    // As VLKPMap::decodeRecord, with the box already read and the start of the attributes left until asked for
    // (most objects a painter gets are drawn without reading an attribute).
    const unsigned char* r = block + offset;
    int id = readIntBE(r);
    work.layer = layer;
    work.data = block;
    work.id = id;
    work.x = x;
    work.y = y;
    work.width = width;
    work.height = height;
    if (point) {
        work.setAttributeOffset(offset + 12);
        return;
    }
    // Counts below 240 take one byte.
    unsigned first = r[20];
    int countSize = 1, pointCount = int(first) - 16;
    if (first <= 15) {
        countSize = compactIntLength(static_cast<unsigned char>(first));
        pointCount = readCompactInt(r, 20);
    }
    work.pointCount = pointCount;
    work.geometryOffset = offset + 20 + countSize;
    work.setAttributesAfterGeometry();
}

VLKObject* VLKObjectCursor::next() {
    if (pending) {
        VLKObject* p = pending;
        pending = nullptr;
        return p;
    }
    if (!layer)
        return nullptr;
    const unsigned char* block;
    int offset, length;
    while (query.next(block, offset, length)) {
        // The box is tested on the packed record: only a hit is decoded.
        const unsigned char* r = block + offset;
        int x = readIntBE(r + 4), y = readIntBE(r + 8);
        int width = point ? 0 : readIntBE(r + 12), height = point ? 0 : readIntBE(r + 16);
        int64_t x0 = x, y0 = y, x1 = x0 + width, y1 = y0 + height;
        bool accepted = single ? singleX0 <= x1 && x0 <= singleX1 && singleY0 <= y1 && y0 <= singleY1
                               : accepts(x0, y0, x1, y1);
        if (!accepted) {
            if (countAll)
                countVisited(length);
            continue;
        }
        decodeHit(block, offset, x, y, width, height);
        countVisited(length);
        return &work;
    }
    return nullptr;
}

VLKObject* VLKObjectCursor::peek() {
    if (!pending)
        pending = next();
    return pending;
}
