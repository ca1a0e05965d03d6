// Routes over the demo town's road graph: the fastest way by car, the shortest by car, the shortest on foot.
#pragma once

#include <string>
#include <vector>

#include "demo/DemoTown.h"

namespace demo {

enum class RouteMode { CAR, SHORTEST, PEDESTRIAN };

// One instruction: follow street for metres (taking seconds), entered with a turn of angle degrees (positive to
// the right; 0, 35, 90 or 180 either way; 0 for the first step).
struct RouteStep {
    std::u16string street;
    int angle = 0;
    int metres = 0;
    int seconds = 0;
    // Where the step starts.
    Point at;
    // The step's road nodes, its start included.
    std::vector<Point> points;
};

struct Route {
    bool found = false;
    std::vector<Point> points;
    std::vector<RouteStep> steps;
    int metres = 0;
    int seconds = 0;
};

class DemoRouter {
public:
    // A pedestrian walks at 5 km/h.
    static constexpr int WALK_KMH = 5;

    explicit DemoRouter(const DemoTown& town) : town(town) {}

    // The route between the road nodes nearest to from and to; found is false when they are not connected.
    Route route(Point from, Point to, RouteMode mode) const;

    // The turn between two headings given as vectors, quantised as RouteStep's angle.
    static int turnAngle(Point before, Point after);

private:
    const DemoTown& town;
};

} // namespace demo
