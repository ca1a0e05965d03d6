// RouteFlightPath: route length of the points a flight follows.
#include "peloxmc/RouteFlightPath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mbase/Log.h"
#include "mbase/String.h"

// Copies a flight's points and measures their polyline. A negative count is taken as 0, so nothing
// is then read from the arrays.
RouteFlightPath::RouteFlightPath(const int* xs, const int* ys, int count)
    : xs(xs, xs + std::max(count, 0)), ys(ys, ys + std::max(count, 0))
{
}

double RouteFlightPath::getRouteLength()
{
    const int n = getPointCount();
    double length = 0.0;
    for (int i = 1; i < n; ++i) {
        // Differences are taken as doubles because int could overflow; one oversized step gives up
        // the whole length.
        const double dx = double(xs[i]) - xs[i - 1];
        const double dy = double(ys[i]) - ys[i - 1];
        if (std::abs(dx) > 65536 || std::abs(dy) > 65536) {
            Log::getLog()->log(String(u"getRouteLength: distance too large."), 4);
            return 0.0;
        }
        length += std::sqrt(dx * dx + dy * dy);
    }
    return length;
}
