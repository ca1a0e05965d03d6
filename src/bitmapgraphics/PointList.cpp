// A growable list of points as two parallel integer arrays in one heap block.
#include "bitmapgraphics/PointList.h"

#include <cstring>

// Keeps the x and y values in one allocation that xs owns and ys points into, so freeing xs frees
// both.
PointList::~PointList()
{
    delete[] xs;
}

void PointList::reserve(int n, bool keep)
{
    if (capacity >= n)
        return;
    int* block = new int[2 * (size_t)n];
    if (keep && count > 0) {
        std::memcpy(block, xs, sizeof(int) * (size_t)count);
        std::memcpy(block + n, ys, sizeof(int) * (size_t)count);
    }
    delete[] xs;
    xs = block;
    ys = block + n;
    capacity = n;
}

void PointList::reset()
{
    count = 0;
    reserve(16, false);
}

void PointList::add(int x, int y)
{
    // Grows by half, 16 to 24; from 0 or 1 that gains no room, so 16 are added.
    if (count == capacity)
        reserve(capacity * 3 / 2 > count ? capacity * 3 / 2 : count + 16, true);
    xs[count] = x;
    ys[count] = y;
    count++;
}
