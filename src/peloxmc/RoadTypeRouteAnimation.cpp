// RoadTypeRouteAnimation: the three-pass flight over a route object's path, with its segments' texts and progress.
#include "peloxmc/RoadTypeRouteAnimation.h"

#include "peloxmc/RouteObjectFlightPath.h"

// Flies a route object's path and passes on segment texts and progress only when they change. The
// last segment and percentage sent are remembered for this, and resetDescription forgets the
// segment alone.
RoadTypeRouteAnimation::RoadTypeRouteAnimation(RouteObjectFlightPath* path, VLKPMap* map,
                                               std::function<void(int)> progress)
    : TableRouteAnimation(path, map), routePath(path), progress(std::move(progress))
{
}

void RoadTypeRouteAnimation::describeStep(int step, String& text1, String& text2, String& text3)
{
    // routeIndex has entries only for steps inside the flight; other steps leave the caller's
    // texts untouched.
    if (step < 0 || step >= stepCount) return;
    const int segment = routePath->getSegment(routeIndex[step]);
    if (segment == lastSegment) return;
    routePath->describeSegment(segment, text1, text2, text3);
    lastSegment = segment;
}

void RoadTypeRouteAnimation::reportProgress(int percent)
{
    if (percent == lastProgress) return;
    lastProgress = percent;
    if (progress) progress(percent);
}
