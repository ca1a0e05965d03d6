// SimpleRouteAnimation: a flight along bare route points that speeds up to a maximum and brakes near the end.
#pragma once

#include <vector>

#include "peloxmc/RouteAnimation.h"

// The camera looks where it is: camera and look-at positions are the same list.
class SimpleRouteAnimation : public RouteAnimation {
public:
    // The route's points in map raster units, copied.
    SimpleRouteAnimation(const int* xs, const int* ys, int count);

    // Fails without points, beyond MAX_STEPS steps and when stopped.
    int generateRouteAnimation() override;
    double getMaxViewHeight() const override { return maxViewHeight; }

    static constexpr double MAX_SPEED = 100.0;
    static constexpr double MIN_SPEED = 33.333333333333336;
    static constexpr double BRAKING_FRACTION = 0.05;

    int maxViewHeight = 1000;
    // Flies the points from the last to the first.
    bool reverse = false;

private:
    std::vector<int> xs;
    std::vector<int> ys;
};
