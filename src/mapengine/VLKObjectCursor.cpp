// A reusable walk over the objects of one map layer that meet inclusion rectangles and no exclusion rectangle.
#include "mapengine/VLKObjectCursor.h"

#include <cstdint>

#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Rectangle.h"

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
    // Where every record read counts, every candidate is read.
    query.init(layer ? map->store : nullptr, layer ? layer->index : -1, rectangles + excluded, count - excluded,
               countAll);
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
