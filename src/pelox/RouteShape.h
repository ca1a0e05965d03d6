// The shape of a route as a fetchRouteShape answer gives it, in map raster units.
#pragma once

#include "pelox/RoutePoints.h"

class MGeneric;

// Takes the answer over. "MapCoordinates" (ints, with points) are known at once; world "Coordinates" wait for
// build, which converts them through the open map.
class RouteShape : public RoutePoints {
public:
    // answer (owned, may be null) holds response.
    RouteShape(MGeneric* answer, const MGeneric* response);
    ~RouteShape() override;

    void build(VLKPMap* map) override;

private:
    MGeneric* answer;
    // The world "Coordinates" record, null when the shape came as map coordinates or not at all.
    const MGeneric* world = nullptr;
};
