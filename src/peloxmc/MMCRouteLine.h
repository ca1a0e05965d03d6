// The route as a line on the map: its points in map units and their bounding rectangle, drawn by the route painter.
#pragma once

#include "mawt/Rectangle.h"
#include "peloxmc/MMCImageObject.h"

class RoutePoints;

class MMCRouteLine : public MMCImageObject {
public:
    static constexpr int CLASS_ID = 1205;

    // The points of route (known already), and their bounds.
    explicit MMCRouteLine(const RoutePoints& route);
    bool instanceof(int classId) const override { return classId == CLASS_ID || MMCImageObject::instanceof(classId); }

    // The smallest rectangle holding every point (width and height the spans between the extremes, at most the
    // int limit).
    Rectangle bounds;
};
