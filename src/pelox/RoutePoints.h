// The points a route is drawn from, in map raster units: the face shared by the coordinates of a route's segments
// and the shape of a route.
#pragma once

#include <vector>

#include "mbase/Object.h"

class VLKPMap;

class RoutePoints : public Object {
public:
    RoutePoints() = default;

    // The number of points; -1 until the points are known (world coordinates wait for build).
    int count() const { return known ? static_cast<int>(xs.size()) : -1; }
    // -1 for an index outside 0 to count - 1.
    int x(int i) const { return inRange(i) ? xs[i] : -1; }
    int y(int i) const { return inRange(i) ? ys[i] : -1; }
    // Makes the points known, converting world coordinates through map's world-to-raster conversion; nothing
    // when they are known already, or when they need a map and map is null.
    virtual void build(VLKPMap* map) = 0;

protected:
    bool inRange(int i) const { return known && i >= 0 && i < static_cast<int>(xs.size()); }

    bool known = false;
    std::vector<int> xs;
    std::vector<int> ys;
};
