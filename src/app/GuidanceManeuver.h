// One maneuver of the route being guided, with the flags that keep each of its prompts to one playing.
#pragma once

#include "mbase/String.h"

struct GuidanceManeuver {
    // Flags per distance band (three each: armed, crossed, played), then the heading check's, then the arrival's.
    static constexpr int FLAG_COUNT = 27;

    // Minutes of arc.
    double latitude = 0.0;
    double longitude = 0.0;
    // 0 straight on, 1 to 4 right, 5 and above left.
    int turn = 0;
    String text;
    // ROAD_KIND_JOIN_OR_LEAVE: this maneuver joins or leaves the road it names.
    int roadKind = 0;
    int mapX = 0;
    int mapY = 0;
    // All clear but the last, which stands while the arrival at this maneuver has not been announced.
    unsigned char promptFlags[FLAG_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
};
