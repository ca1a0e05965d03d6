// RouteAnimation: per-step arrays and the smoothed heading of the camera path.
#include "peloxmc/RouteAnimation.h"

#include <algorithm>
#include <cmath>

// Sizes a flight's per-step arrays and reads view heights and smoothed headings from them. resize
// sets stepCount and the array lengths together, and the getters trust that bound when they index.
const double RouteAnimation::PI = static_cast<double>(3.14159265358979323846f);

int RouteAnimation::getViewHeight(int step) const
{
    if (step < 0 || step >= stepCount) return 0;
    return viewHeights[step];
}

double RouteAnimation::getHeading(int step) const
{
    if (stepCount < 1) return 0.0;
    const int window = 3;
    const int k = std::min(std::max(step, 0), stepCount - 1);
    const int from = std::max(k - window, 0);
    const int to = std::min(k + window, stepCount);
    double sx = 0.0;
    double sy = 0.0;
    for (int j = from; j < to - 1; ++j) {
        const double dx = static_cast<double>(cameraX[j]) - cameraX[j + 1];
        const double dy = static_cast<double>(cameraY[j]) - cameraY[j + 1];
        const double length = std::sqrt(dx * dx + dy * dy);
        // A camera standing still has no direction, and dividing by 0 would turn the sums into
        // NaN.
        if (length == 0.0) continue;
        // For step 10 of 100, j runs from 7 to 11 with the roots of 6, 10, 12, 12 and 10 as
        // weights.
        const double weight = std::sqrt(static_cast<double>(j - from + 1) * (to - j));
        sx += dx / length * weight;
        sy += dy / length * weight;
    }
    if (sx == 0.0) return sy >= 0.0 ? 0.0 : PI;
    if (sy == 0.0) return sx > 0.0 ? PI / 2 : 3 * PI / 2;
    const double heading = std::atan2(sx, sy);
    return heading < 0.0 ? heading + 2 * PI : heading;
}

void RouteAnimation::resize(int count)
{
    stepCount = count;
    for (std::vector<int>* a : {&lookAtX, &lookAtY, &cameraX, &cameraY, &remainingMetres, &viewHeights})
        a->assign(count, 0);
}
