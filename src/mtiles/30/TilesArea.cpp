// Tile areas: setting the rectangle keeps the count, positions map to columns and rows.
#include "mtiles/30/TilesArea.h"

#include <cstdint>

#include "mbase/Assert.h"
#include "mtiles/30/TileClassIds.h"

TilesArea::TilesArea(int x0, int y0, int width, int height, int zoom) {
    set(x0, y0, width, height, zoom);
}

bool TilesArea::instanceof(int classId) const {
    return classId == OID_TILESAREA;
}

void TilesArea::set(int newX0, int newY0, int w, int h, int z) {
    x0 = newX0;
    y0 = newY0;
    zoom = z;
    width = w;
    setHeight(h);
}

namespace {

// The product held in the int range: a direct cover of a wide area at a deep zoom has more positions than an int.
int positions(int width, int height) {
    int64_t n = static_cast<int64_t>(width) * height;
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int>(n);
}

} // namespace

void TilesArea::setWidth(int w) {
    width = w;
    count = positions(width, height);
}

void TilesArea::setHeight(int h) {
    height = h;
    count = positions(width, height);
}

int TilesArea::xAt(int index) const {
    int size = count;
    MASSERT(index >= 0);
    MASSERT(index < size);
    return x0 + index % width;
}

int TilesArea::yAt(int index) const {
    int size = count;
    MASSERT(index >= 0);
    MASSERT(index < size);
    return y0 + index / width;
}
