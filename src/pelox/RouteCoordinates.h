// The points of all segments of a route answer, in order, in map raster units.
#pragma once

#include "pelox/RoutePoints.h"

class MGeneric;

// Over the route record (not owned). Segment 0 decides once between integer "MapCoordinates" (taken as they are)
// and world "Coordinates" (converted through the open map); a segment without that field adds no points.
class RouteCoordinates : public RoutePoints {
public:
    explicit RouteCoordinates(const MGeneric* route);

    void build(VLKPMap* map) override;

private:
    const MGeneric* route;
};
