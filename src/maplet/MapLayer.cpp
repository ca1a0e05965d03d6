// An object drawn on the map canvas above the map that the user can pick: its input and info faces and its outline.
#include "maplet/MapLayer.h"

#include <cstring>

#include "maplet/MapletClassIds.h"
#include "mbase/Memory.h"

MapLayer::MapLayer()
{
    id = -1;
}

MapLayer::~MapLayer()
{
    setPoints(nullptr, nullptr, 0);
}

bool MapLayer::instanceof(int classId) const { return classId == OID_MAPLAYER; }

void MapLayer::setPoints(const int* newXs, const int* newYs, int count)
{
    if (pointCount > 0) {
        mbaseFree(xs);
        mbaseFree(ys);
    }
    xs = nullptr;
    ys = nullptr;
    pointCount = 0;
    if (count <= 0)
        return;
    xs = static_cast<int*>(mbaseMallocArray(static_cast<size_t>(count), sizeof(int)));
    ys = static_cast<int*>(mbaseMallocArray(static_cast<size_t>(count), sizeof(int)));
    std::memcpy(xs, newXs, static_cast<size_t>(count) * sizeof(int));
    std::memcpy(ys, newYs, static_cast<size_t>(count) * sizeof(int));
    pointCount = count;
}
