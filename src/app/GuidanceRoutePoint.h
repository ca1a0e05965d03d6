// One point of the route's line, with the maneuver whose leg it lies on.
#pragma once

struct GuidanceRoutePoint {
    // Minutes of arc.
    double latitude = 0.0;
    double longitude = 0.0;
    // -1 until the maneuvers are assigned.
    int maneuverIndex = -1;
};
