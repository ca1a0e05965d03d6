// TableRouteAnimation: the three-pass flight over a path: camera steps, their route points and remaining metres,
// then the look-at points running ahead of the camera.
#pragma once

#include <vector>

#include "peloxmc/RouteAnimation.h"

class RouteFlightPath;
class VLKPMap;

class TableRouteAnimation : public RouteAnimation {
public:
    // path (not owned) outlives the generation; map (not owned, may be null) measures metres, raster units without.
    TableRouteAnimation(RouteFlightPath* path, VLKPMap* map);

    // Fails (logged) for a zero route length, fewer than two steps or more than MAX_STEPS; fails when stopped.
    int generateRouteAnimation() override;

    // The route point each camera step heads for.
    std::vector<int> routeIndex;

private:
    // The camera simulation; onStep (x, y, target index) is called for each camera step until it answers false.
    // False when the generation was stopped.
    template <class F> bool simulate(int passBase, int passSpan, F onStep);
    double metres(int x1, int y1, int x2, int y2) const;
    double speedOf(int point);

    RouteFlightPath* path;
    VLKPMap* map;
};
