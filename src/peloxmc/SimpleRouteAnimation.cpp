// SimpleRouteAnimation: camera steps along the polyline, then rising and falling view heights.
#include "peloxmc/SimpleRouteAnimation.h"

#include <algorithm>
#include <cmath>

#include "mbase/Log.h"
#include "mbase/String.h"

// Turns copied route points into one camera position and view height per flight step. Generation
// walks towards each point in turn, collecting positions in local lists because their number is
// known only at the end. The inherited lists are sized and filled after that, so a stopped or
// overlong run returns 1 before reaching them.
SimpleRouteAnimation::SimpleRouteAnimation(const int* xs, const int* ys, int count)
    : xs(xs, xs + std::max(count, 0)), ys(ys, ys + std::max(count, 0))
{
}

int SimpleRouteAnimation::generateRouteAnimation()
{
    const int n = static_cast<int>(xs.size());
    if (n < 1) return 1;
    if (reverse) {
        std::reverse(xs.begin(), xs.end());
        std::reverse(ys.begin(), ys.end());
    }
    double total = 0.0;
    for (int i = 1; i < n; ++i) total += std::hypot(double(xs[i]) - xs[i - 1], double(ys[i]) - ys[i - 1]);

    std::vector<int> stepX{xs[0]};
    std::vector<int> stepY{ys[0]};
    int cx = xs[0];
    int cy = ys[0];
    double speed = 1.0;
    double flown = 0.0;
    bool braking = false;
    for (int i = 1; i < n;) {
        if (stopped())
            return 1;
        if (static_cast<int>(stepX.size()) >= MAX_STEPS) {
            Log::getLog()->log(String(u"M3DRouteControl::generateRouteAnimation steps > ") + MAX_STEPS, 4);
            return 1;
        }
        if (flown >= (1 - BRAKING_FRACTION) * total) braking = true;
        // Passes that only skip a point change the speed too. Climbing adds 1 a pass, so the first
        // uses 2; braking goes 100, 95, 90.25 down to MIN_SPEED.
        speed = braking ? std::max(0.95 * speed, MIN_SPEED) : std::min(speed + 0.01 * MAX_SPEED, MAX_SPEED);
        const double tx = double(xs[i]) - cx;
        const double ty = double(ys[i]) - cy;
        const double distance = std::hypot(tx, ty);
        // A point within one step counts as reached without a move, which also keeps a zero
        // distance out of the divisions below.
        if (distance <= speed) {
            ++i;
            continue;
        }
        const int nx = static_cast<int>(std::floor(cx + tx / distance * speed + 0.5));
        const int ny = static_cast<int>(std::floor(cy + ty / distance * speed + 0.5));
        flown += std::hypot(double(nx) - cx, double(ny) - cy);
        cx = nx;
        cy = ny;
        stepX.push_back(cx);
        stepY.push_back(cy);
    }

    const int steps = static_cast<int>(stepX.size());
    resize(steps);
    cameraX = stepX;
    cameraY = stepY;
    lookAtX = stepX;
    lookAtY = stepY;
    // Rise by 150 while far from the end, fall by 250 over the last steps, never below 500.
    viewHeights[0] = 500;
    for (int k = 1; k < steps; ++k) {
        const int previous = viewHeights[k - 1];
        if ((maxViewHeight - 500) / 250 < steps - k)
            viewHeights[k] = previous < maxViewHeight ? previous + 150 : maxViewHeight;
        else
            viewHeights[k] = std::max(previous - 250, 500);
    }
    // With a maximum of 1000, seven steps come out as 500, 650, 800, 950, 1100, 850, 600, so the
    // end is set explicitly.
    viewHeights[steps - 1] = 500;
    return 0;
}
