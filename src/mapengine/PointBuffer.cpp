// The point buffer's one block of x and y values.
#include "mapengine/PointBuffer.h"

#include <cstring>

#include "mbase/Memory.h"

// y points into the block that x starts, so freeing x releases both arrays.
PointBuffer::~PointBuffer() {
    mbaseFree(x);
}

void PointBuffer::ensureCapacity(int n, bool keep) {
    if (n <= capacity)
        return;
    int* block = static_cast<int*>(mbaseMallocArray(2 * static_cast<size_t>(n), sizeof(int)));
    if (keep && x) {
        // The y half starts at n instead of the old capacity, so each half needs its own copy.
        std::memcpy(block, x, sizeof(int) * static_cast<size_t>(capacity));
        std::memcpy(block + n, y, sizeof(int) * static_cast<size_t>(capacity));
    }
    mbaseFree(x);
    x = block;
    y = block + n;
    capacity = n;
}
