// SimpleRouteFlightPath: a route's bare points, flown by the simple flight that speeds up and brakes near the end.
#pragma once

#include "peloxmc/RouteFlightPath.h"

class SimpleRouteFlightPath : public RouteFlightPath {
public:
    using RouteFlightPath::RouteFlightPath;

    // A generated SimpleRouteAnimation over the points (the caller deletes it), or null without points.
    RouteAnimation* createAnimation(VLKPMap* map) override;
};
