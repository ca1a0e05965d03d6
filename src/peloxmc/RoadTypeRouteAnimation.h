// RoadTypeRouteAnimation: the flight over a computed route, its speeds and view heights following the road types,
// with the street names of the segment being flown.
#pragma once

#include <functional>

#include "peloxmc/TableRouteAnimation.h"

class RouteObjectFlightPath;

class RoadTypeRouteAnimation : public TableRouteAnimation {
public:
    // path (not owned) outlives the animation; map as for TableRouteAnimation; progress (may be empty) hears each
    // new percentage.
    RoadTypeRouteAnimation(RouteObjectFlightPath* path, VLKPMap* map, std::function<void(int)> progress);

    // The texts of the segment the step heads for; nothing changes while that segment was the last described.
    void describeStep(int step, String& text1, String& text2, String& text3) override;
    void resetDescription() override { lastSegment = -1; }
    void reportProgress(int percent) override;

private:
    RouteObjectFlightPath* routePath;
    std::function<void(int)> progress;
    int lastSegment = -1;
    int lastProgress = -1;
};
