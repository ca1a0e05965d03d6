// MyRouteObject: filled from the routing answer once, then handed to the 3-D route control.
#include "peloxmc/MyRouteObject.h"

#include <memory>

#include "mbase/Log.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RouteSegments.h"

MyRouteObject::MyRouteObject() : PELOXRouteObject(nullptr, nullptr, String(u"")) {}

void MyRouteObject::buildFromAnswer(const RouteAnswer* answer)
{
    if (!answer || !answer->getSegments()) return;
    const RouteSegments& segments = *answer->getSegments();
    const int n = segments.count();
    if (n == 0) {
        Log::getLog()->log(String(u"Answer from WebService: segmentsSize==0"), 4);
        return;
    }
    segmentTotal = n;
    distanceRanges.resize(2 * n);
    for (int i = 0; i < n; ++i) {
        instructions.push_back(segments.instruction(i));
        texts6.push_back(segments.text6(i));
        texts4.push_back(segments.text4(i));
        texts8.push_back(segments.text8(i));
        texts7.emplace_back();
        pointCounts.push_back(segments.pointCount(i));
        durations.push_back(String() + segments.duration(i));
        // The segments' running sums, which stop at the int limits however long the service says they are.
        distanceRanges[2 * i] = i > 0 ? segments.totalLength(i - 1) : 0;
        distanceRanges[2 * i + 1] = segments.totalLength(i);
    }
    // Coordinates are read as they are: never built (count -1) means no points.
    const RouteCoordinates* coordinates = answer->getCoordinates();
    const int count = coordinates ? coordinates->count() : -1;
    if (count > 0) {
        std::unique_ptr<int[]> xs(new int[count]);
        std::unique_ptr<int[]> ys(new int[count]);
        for (int i = 0; i < count; ++i) {
            xs[i] = coordinates->x(i);
            ys[i] = coordinates->y(i);
        }
        placePoints(xs.get(), ys.get(), count);
    }
    visible = true;
}
